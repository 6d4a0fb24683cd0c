#pragma once
// Where the zip program is: `zippath` + `zipexe` of the run-wide state, the program's own
// ZAPZIP.EXE in the program folder when nothing else is set, or a file the user chose.

#include <QString>
#include <QStringView>

namespace voltrell::common {
struct RunState;
}

namespace voltrell::backup {

inline constexpr char16_t kOwnZipProgram[] = u"ZAPZIP.EXE";

// zippath + zipexe names an existing file.
bool zipProgramPresent(const common::RunState& state);
// The program to run: zippath + zipexe, in the spelling found in that folder.
QString zipProgram(const common::RunState& state);
// When the program folder holds ZAPZIP.EXE: zippath = whereami, zipexe = "ZAPZIP.EXE", true.
bool adoptOwnZipProgram(common::RunState& state);

// A chosen file split as the window shows it: its folder up to the last separator or ":",
// and the rest.
struct ZipProgramFile {
  QString path;
  QString exe;
};
ZipProgramFile splitProgramFile(QStringView chosen);

}  // namespace voltrell::backup

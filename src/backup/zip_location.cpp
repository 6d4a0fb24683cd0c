/*
 * Joins the folder and file name held in the run-wide state into one program path, tests it on
 * disk, and splits a chosen path back into such a pair.
 */
#include "backup/zip_location.h"

#include "common/file_names.h"
#include "common/path_helpers.h"
#include "common/run_state.h"

namespace voltrell::backup {

QString zipProgram(const common::RunState& state) {
  return common::pathInFolder(state.zippath, state.zipexe);
}

bool zipProgramPresent(const common::RunState& state) {
  return !state.zipexe.isEmpty() && common::MYFILE(zipProgram(state));
}

bool adoptOwnZipProgram(common::RunState& state) {
  const QString own = QString::fromUtf16(kOwnZipProgram);
  // The state changes only when the file is found.
  if (!common::MYFILE(state.whereami + own)) return false;
  state.zippath = state.whereami;
  state.zipexe = own;
  return true;
}

ZipProgramFile splitProgramFile(QStringView chosen) {
  const QString folder = common::MYFULLPATH(chosen);
  // "C:\ZIP\A.EXE" gives "C:\ZIP\" and "A.EXE".
  return {folder, chosen.mid(folder.size()).toString()};
}

}  // namespace voltrell::backup

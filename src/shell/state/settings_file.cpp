/*
 * Carries part of the run state to and from a ten-line text file, where a value is known only by
 * its line position. Reading decodes the bytes, cuts them into exactly ten lines and assigns those
 * by index; writing lists the same fields in the same order and replaces the file through
 * QSaveFile. The two procedures that ask the user something change the state first and then save
 * through UPDATE_INIFILE, so the file follows the state. Failures differ by direction: a file that
 * cannot be opened for reading gives a notice and false, a failed write throws.
 */
#include "shell/state/settings_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "common/path_helpers.h"
#include "common/run_state.h"
#include "common/text_lines.h"
#include "engine/codepage.h"
#include "engine/error.h"

namespace voltrell::shell {

namespace {

constexpr int kLineCount = 10;
constexpr int kLineLength = 255;

QString fromFileBytes(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  // One invalid sequence anywhere sends the whole file through the Windows 1252 conversion, so a
  // file is never decoded half one way and half the other.
  if (!utf8.hasError()) return text;
  return QString::fromStdString(
      engine::toUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                     engine::CodePage::Windows1252));
}

// A value with a line break in it would shift every later line of the file.
QString asOneLine(QString value) { return value.replace(u'\r', u' ').replace(u'\n', u' '); }

// Line 4: a stored name stays when an installed printer's name begins with it (an empty
// name always stays); otherwise the default printer; with no printer at all, no name.
QString checkedPrinter(const QString& stored, const QStringList& installed) {
  if (installed.isEmpty()) return {};
  if (stored.isEmpty()) return stored;
  for (const QString& name : installed) {
    // The stored text is returned, not the full installed name: stored "HP Laser" stays "HP Laser"
    // when "HP LaserJet 4" is installed. The comparison respects letter case.
    if (name.startsWith(stored)) return stored;
  }
  return QStringLiteral("DEFAULT");
}

[[noreturn]] void throwWriteFailure(const QString& path, const QString& why) {
  throw engine::EngineError(engine::ErrorKind::Io, engine::ErrorNumber::WriteFailed,
                            "Cannot write the settings file " + path.toStdString(),
                            why.toStdString());
}

}  // namespace

QByteArray settingsFileBytes(const common::RunState& state) {
  // This order is the file format and must match the indexes in READ_INIFILE. The first line is
  // the fixed word; the datalocation in force goes to the sixth, which is read back into
  // lastlocation.
  const QStringList values = {QStringLiteral("MULTIPLE"),
                              state.export_path,
                              state.import_path,
                              state.printername,
                              state.graph_path,
                              state.datalocation,
                              state.base_path,
                              state.zippath,
                              state.zipexe,
                              state.lastproject};
  QStringList lines;
  for (const QString& value : values) lines.append(asOneLine(value));
  return lines.join(QStringLiteral("\r\n")).toUtf8();
}

QStringList settingsFileLines(const QByteArray& bytes) {
  const QString text = fromFileBytes(bytes);
  QStringList lines;
  // Lines after the tenth are ignored and longer ones cut to 255 characters; the loop below fills
  // a short file with empty lines, so callers can index 0 to 9 without checking.
  for (const QStringView line : common::splitAtLineBreaks(text).mid(0, kLineCount)) {
    lines.append(line.left(kLineLength).toString());
  }
  while (lines.size() < kLineCount) lines.append(QString());
  return lines;
}

bool READ_INIFILE(common::RunState& state, const InstalledPrinters& installedPrinters,
                  const ErrorNotice& notice) {
  // Set before the file is looked for, so it also holds on both false returns.
  state.datalocation = QStringLiteral("MULTIPLE");
  if (!QFile::exists(state.inifile)) return false;
  QFile file(state.inifile);
  if (!file.open(QIODevice::ReadOnly)) {
    notice(QStringLiteral("Unable to create or read CONFIG file"), QStringLiteral("Error"));
    return false;
  }
  const QStringList lines = settingsFileLines(file.readAll());
  file.close();

  state.datalocation = lines[0];
  state.export_path = lines[1];
  state.import_path = lines[2];
  state.printername = checkedPrinter(lines[3], installedPrinters());
  state.graph_path = lines[4];
  state.lastlocation = lines[5];
  // A blank line falls back to a folder under the program folder: whereami "/opt/app/" gives
  // "/opt/app/QuenbyDATA" plus the separator. Otherwise the line is used untrimmed.
  state.base_path = lines[6].trimmed().isEmpty()
                        ? state.whereami + QStringLiteral("QuenbyDATA") + common::pathSeparator()
                        : lines[6];
  state.zippath = lines[7];
  // The whole line is replaced, so anything after the old program name is dropped too.
  state.zipexe =
      lines[8].startsWith(QStringLiteral("PKZIP25.EXE")) ? QStringLiteral("ZAPZIP.EXE") : lines[8];
  state.lastproject = lines[9];
  return true;
}

bool UPDATE_INIFILE(const common::RunState& state) {
  QSaveFile file(state.inifile);
  if (!file.open(QIODevice::WriteOnly)) throwWriteFailure(state.inifile, file.errorString());
  const QByteArray bytes = settingsFileBytes(state);
  // A short write counts as a failure. Throwing before commit() discards the temporary file, which
  // is what keeps the old settings intact.
  if (file.write(bytes) != bytes.size()) throwWriteFailure(state.inifile, file.errorString());
  if (!file.commit()) throwWriteFailure(state.inifile, file.errorString());
  return true;
}

bool GET_DATALOCATION(common::RunState& state, const DatabasePicker& picker) {
  picker(state);
  if (state.datalocation.isEmpty()) return false;
  return UPDATE_INIFILE(state);
}

bool SETPRINTER(common::RunState& state, const PrinterChooser& chooser) {
  // On cancel neither printername nor the file is touched.
  if (const std::optional<QString> chosen = chooser()) {
    state.printername = *chosen;
    UPDATE_INIFILE(state);
  }
  return true;
}

}  // namespace voltrell::shell

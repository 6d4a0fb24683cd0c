#pragma once
// The workstation's settings file `inifile`: ten positional lines separated by CR LF, none
// after the tenth, each value written as held (trailing blanks kept). Written in UTF-8 by
// replacing the file whole (a new file beside it, flushed, renamed into place); read as
// UTF-8, or as Windows 1252 when it is not valid UTF-8 (a file an older program wrote).

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace voltrell::common {
struct RunState;
}

namespace voltrell::shell {

// The names of the installed printers; asked only when a settings file is read.
using InstalledPrinters = std::function<QStringList()>;
// Shows an error notice (OK button) with its text and title.
using ErrorNotice = std::function<void(const QString& text, const QString& title)>;
// Shows the printer chooser; the printer picked becomes the current printer and its name
// is returned, nothing when the user cancels.
using PrinterChooser = std::function<std::optional<QString>()>;
// Shows the database picker, which sets datalocation ("" when the user left it).
using DatabasePicker = std::function<void(common::RunState&)>;

// Sets datalocation to "MULTIPLE", then reads the file into the state. False when there is
// no file (the state keeps its values) or it cannot be opened (after the notice).
bool READ_INIFILE(common::RunState& state, const InstalledPrinters& installedPrinters,
                  const ErrorNotice& notice);
// Writes the file from the state; true. A failure throws engine::EngineError (kind Io)
// naming the file, and leaves the old file as it was.
bool UPDATE_INIFILE(const common::RunState& state);
// Runs the picker; false when it left datalocation empty, else writes the file and is true.
bool GET_DATALOCATION(common::RunState& state, const DatabasePicker& picker);
// Lets the user choose a printer; a chosen one becomes printername and the file is
// written. True either way.
bool SETPRINTER(common::RunState& state, const PrinterChooser& chooser);

// The settings file as bytes and back; UPDATE_INIFILE and READ_INIFILE use these.
QByteArray settingsFileBytes(const common::RunState& state);
QStringList settingsFileLines(const QByteArray& bytes);  // always ten lines

}  // namespace voltrell::shell

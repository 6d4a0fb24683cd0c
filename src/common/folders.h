#pragma once
// The folders outside the data folders, each returned with a closing separator. Only the
// paths are worked out here; ensurePrivateFolder creates and checks the temp folder.

#include <QString>

namespace voltrell::common {

// The workstation folder: $VOLTRELL_HOME, else $XDG_DATA_HOME/Voltrell/, else
// ~/.local/share/Voltrell/. Not created here.
QString workstationFolder();
bool workstationFolderFromEnvironment();  // whether $VOLTRELL_HOME chose it
QString documentsFolder();                // the user's documents folder
QString homeFolder();
// $WINDIR with a closing separator, or "" when WINDIR is not set.
QString windowsFolder();
// $XDG_RUNTIME_DIR/Voltrell/ when that is set, else <system temp>/Voltrell-<uid>/.
QString privateTempFolder();

// Creates `path` with mode 0700 when missing. An existing one must be a real folder (not a
// symbolic link) owned by the user; its mode is narrowed to 0700. Returns "" on success,
// else why the folder must not be used.
QString ensurePrivateFolder(const QString& path);

}  // namespace voltrell::common

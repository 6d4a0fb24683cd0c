#pragma once
// Moves a settings file left in the Windows folder by an older installation to the program
// folder, where it is read from then on.

namespace voltrell::common {
struct RunState;
}

namespace voltrell::shell {

// Sets inifile to whereami + systemname + ".INI". When windir holds a file of that name
// (letter case ignored) that is not the same file, its content replaces the one in the
// program folder and the old file is deleted; true then. The old file is deleted only once
// the new one is in place; a failure throws engine::EngineError (kind Io).
bool migrateSettingsFile(common::RunState& state);

}  // namespace voltrell::shell

/*
 * Fixed names are joined onto the start folders here as plain text: fromEnvironment() fetches the
 * folders, and atStart() combines them with the clock and the defaults already set in RunState's
 * members.
 */
#include "common/run_state.h"

#include <QDir>

#include "common/clock.h"
#include "common/folders.h"
#include "common/path_helpers.h"

namespace voltrell::common {

StartFolders StartFolders::fromEnvironment() {
  StartFolders folders;
  folders.workstation = workstationFolder();
  folders.workstationFromEnvironment = workstationFolderFromEnvironment();
  folders.documents = documentsFolder();
  folders.home = homeFolder();
  folders.windows = windowsFolder();
  folders.temp = privateTempFolder();
  return folders;
}

// The names take 12 characters, so 12 blanks follow.
QString defaultNonWorkingDays() { return QStringLiteral("MON,SAT,SUN,").leftJustified(24); }

RunState RunState::atStart(const StartFolders& folders, const Clock& clock) {
  RunState state;
  const QChar separator = pathSeparator();
  state.whereami = folders.workstation;
  state.windir = folders.windows;
  // whereami has to be set before this line and doclocation. No separator is added because the
  // folders end in one: "C:/V/" gives "C:/V/Voltrell.INI", the stem being systemname's default.
  state.inifile = state.whereami + state.systemname + QStringLiteral(".INI");
  state.tempdir = folders.temp;
  state.doclocation = state.whereami + QStringLiteral("WorkStation") + separator;
  // Users look for their registers among their documents; a workstation folder named by
  // $VOLTRELL_HOME (tests, portable installs) keeps them beside the program.
  state.base_path = (folders.workstationFromEnvironment ? state.whereami : folders.documents) +
                    QStringLiteral("VoltrellData") + separator;
  state.export_path = folders.home;
  state.import_path = folders.home;
  state.graph_path = QDir::rootPath();
  state.date = clock.today();
  state.inhibitdays = defaultNonWorkingDays();
  state.lastclickt = clock.tenthsSinceMidnight();
  return state;
}

}  // namespace voltrell::common

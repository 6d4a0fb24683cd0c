#include "shell/main_loop.h"

#include <QDir>
#include <QFile>

#include "common/file_names.h"
#include "common/fileerr.h"
#include "common/folders.h"
#include "common/path_helpers.h"
#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/services/messages.h"
#include "store/data_folder.h"

namespace voltrell::shell {
namespace {

const QString kMultiple = QStringLiteral("MULTIPLE");

// The lock test: false when the folder is locked (after the message).
bool passLockTest(const common::RunState& state, const store::DataFolder& folder,
                  const MainLoopSteps& steps) {
  if (!folder.hasLockFile()) return true;
  bool present = true;
  common::FILEERR([&] { present = steps.lockFilePresent(folder); });
  if (!present) return true;
  forms::showMessage(QStringLiteral("System Is Locked - Try Later"),
                     state.datalocation + QStringLiteral("LOCKED.DCT exists"),
                     forms::MessageIcon::Exclamation, forms::MessageButtons::OkCancel);
  forms::requestEnd();
  return false;
}

// The recovery of an interrupted restore: false when the folder cannot be opened (after the
// message).
bool passRestoreRecovery(const common::RunState& state, const store::DataFolder& folder,
                         const MainLoopSteps& steps) {
  const QString why = steps.recoverRestore(folder);
  if (why.isEmpty()) return true;
  forms::showMessage(
      QStringLiteral("The Database Left By An Interrupted Restore Cannot Be Put Back") +
          state.crlf + why,
      QStringLiteral("Interrupted Restore"), forms::MessageIcon::Exclamation);
  forms::requestEnd();
  return false;
}

// Housekeeping before the main menu opens, whose failures are ignored.
void tidyFolders(common::RunState& state) {
  common::FILEERR([&] {
    if (const auto old = common::existingName(state.whereami, QStringLiteral("PKZIP25.EXE"))) {
      QFile::remove(state.whereami + *old);
    }
  });
  common::FILEERR([&] {
    QDir().mkpath(state.whereami + QStringLiteral("DEFAULTS") + common::pathSeparator());
  });
  common::FILEERR([&] {
    // A temp folder that another user could control (a link, someone else's folder) is not
    // used: working copies then go to a private folder under the workstation folder.
    if (common::ensurePrivateFolder(state.tempdir).isEmpty()) return;
    state.tempdir = state.whereami + QStringLiteral("Temp") + common::pathSeparator();
    common::ensurePrivateFolder(state.tempdir);
  });
  common::FILEERR([&] { QDir().mkpath(state.doclocation); });
}

}  // namespace

void runMainLoop(common::RunState& state, const MainLoopSteps& steps) {
  // Each step runs under its own name, so that the general error message names the step
  // that failed and the line where it is called.
  while (!forms::endRequested()) {
    bool picked = false;
    if (!forms::runStep(QStringLiteral("GET_DATALOCATION"),
                        [&] { picked = GET_DATALOCATION(state, steps.pickDatabase); })) {
      break;
    }
    if (!picked) {
      forms::requestEnd();
      break;
    }
    store::DataFolder folder(state.datalocation);
    if (!passRestoreRecovery(state, folder, steps)) return;
    // The picked folder becomes the current folder; no table is reached through it.
    QDir::setCurrent(state.datalocation);
    if (!passLockTest(state, folder, steps)) return;
    // A folder without the container or without some of the tables (a creation that was
    // interrupted) is offered table creation, which makes what is missing. It is looked at
    // again only after table creation, which may not have completed it.
    bool complete = false;
    if (!forms::runStep(QStringLiteral("CHECK_TABLES"), [&] {
          steps.checkTables(state, folder);
          complete = !forms::endRequested() && steps.databaseComplete(folder);
        })) {
      break;
    }
    if (!complete) {
      bool create = false;
      if (!forms::runStep(QStringLiteral("DATAMAKE"), [&] { create = steps.askToCreate(state); })) {
        break;
      }
      if (create) {
        if (!forms::runStep(QStringLiteral("MAKETABL"),
                            [&] { steps.createTables(state, folder); })) {
          break;
        }
        complete = steps.databaseComplete(folder);
      } else {
        state.datalocation = kMultiple;
      }
    }
    if (state.datalocation != kMultiple && complete) {
      state.base_path = common::MYPATHABOVE(state.datalocation);
      if (!forms::runStep(QStringLiteral("UPDATE_INIFILE"), [&] { UPDATE_INIFILE(state); })) break;
      if (!forms::runStep(QStringLiteral("UPDATE_STRU"),
                          [&] { steps.checkStructure(state, folder); })) {
        break;
      }
      tidyFolders(state);
      if (!forms::runStep(QStringLiteral("MENUMAIN"), [&] { steps.mainMenu(state, folder); }))
        break;
      state.datalocation = kMultiple;
    }
    state.project.clear();
  }
}

}  // namespace voltrell::shell

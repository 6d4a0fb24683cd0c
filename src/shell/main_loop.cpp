#include "shell/main_loop.h"

#include <QDir>
#include <QFile>

#include "common/file_names.h"
#include "common/fileerr.h"
#include "common/folders.h"
#include "common/path_helpers.h"
#include "common/run_state.h"
#include "forms/end_of_program.h"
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
  while (!forms::endRequested()) {
    if (!GET_DATALOCATION(state, steps.pickDatabase)) {
      forms::requestEnd();
      break;
    }
    if (forms::endRequested()) break;
    // The picked folder becomes the current folder; no table is reached through it.
    QDir::setCurrent(state.datalocation);
    store::DataFolder folder(state.datalocation);
    if (!passLockTest(state, folder, steps)) return;

    // The folder is looked at again only after table creation, which may not have made one.
    bool container = folder.hasContainer();
    if (!container) {
      const bool create = steps.askToCreate(state);
      if (forms::endRequested()) break;
      if (create) {
        steps.createTables(state, folder);
        if (forms::endRequested()) break;
        container = folder.hasContainer();
      } else {
        state.datalocation = kMultiple;
      }
    }
    if (state.datalocation != kMultiple && container) {
      state.base_path = common::MYPATHABOVE(state.datalocation);
      UPDATE_INIFILE(state);
      steps.checkStructure(state, folder);
      if (forms::endRequested()) break;
      tidyFolders(state);
      steps.mainMenu(state, folder);
      if (forms::endRequested()) break;
      state.datalocation = kMultiple;
    }
    state.project.clear();
  }
}

}  // namespace voltrell::shell

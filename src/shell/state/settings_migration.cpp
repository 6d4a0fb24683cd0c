/*
 * Works out where the settings file belongs and, if a separate one lies in the Windows folder,
 * moves it there by copy and delete. The bytes are copied undecoded, so their encoding is left for
 * the reader to settle. A false return means there was nothing to move, not that something failed.
 */
#include "shell/state/settings_migration.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/file_names.h"
#include "common/run_state.h"
#include "engine/error.h"

namespace voltrell::shell {

namespace {

[[noreturn]] void throwMoveFailure(const QString& from, const QString& to, const QString& why) {
  throw engine::EngineError(
      engine::ErrorKind::Io, engine::ErrorNumber::WriteFailed,
      "Cannot move the settings file " + from.toStdString() + " to " + to.toStdString(),
      why.toStdString());
}

}  // namespace

bool migrateSettingsFile(common::RunState& state) {
  const QString name = state.systemname + QStringLiteral(".INI");
  // Assigned before the early returns, because later reads and writes need the path even when
  // nothing is moved.
  state.inifile = state.whereami + name;
  if (state.windir.isEmpty()) return false;
  // The name as found is used for the old path, since its letter case may differ from the name
  // built here.
  const std::optional<QString> oldName = common::existingName(state.windir, name);
  if (!oldName) return false;
  const QString oldPath = state.windir + *oldName;
  const QFileInfo oldInfo(oldPath);
  if (!oldInfo.isFile()) return false;
  // Both folders may lead to the same file, and deleting the old one would then delete the only
  // copy. A target that does not exist yet has an empty canonical path, so it compares as
  // different.
  if (oldInfo.canonicalFilePath() == QFileInfo(state.inifile).canonicalFilePath()) return false;

  QFile old(oldPath);
  if (!old.open(QIODevice::ReadOnly)) throwMoveFailure(oldPath, state.inifile, old.errorString());
  const QByteArray content = old.readAll();
  old.close();

  QSaveFile moved(state.inifile);
  if (!moved.open(QIODevice::WriteOnly) || moved.write(content) != content.size() ||
      !moved.commit()) {
    throwMoveFailure(oldPath, state.inifile, moved.errorString());
  }
  // The new file is already committed here, so a failure leaves both files in place.
  if (!QFile::remove(oldPath)) {
    throwMoveFailure(oldPath, state.inifile, QStringLiteral("the old file cannot be deleted"));
  }
  return true;
}

}  // namespace voltrell::shell

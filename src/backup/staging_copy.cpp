#include "backup/staging_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <optional>

#include "engine/error.h"
#include "engine/table.h"
#include "store/lock_file.h"

namespace voltrell::backup {
namespace {

// The companions of a table file: memo and index (.FPT/.CDX, or .DCT/.DCX of a container).
QStringList companionSuffixes(const QString& suffix) {
  if (suffix == QStringLiteral("DBF")) return {QStringLiteral("FPT"), QStringLiteral("CDX")};
  if (suffix == QStringLiteral("DBC")) return {QStringLiteral("DCT"), QStringLiteral("DCX")};
  return {};
}

void copyFile(const QString& from, const QString& to) {
  QFile::remove(to);
  QFile source(from);
  if (!source.copy(to)) {
    throw engine::EngineError(engine::ErrorKind::Io, engine::ErrorNumber::WriteFailed,
                              "Cannot copy " + from.toStdString(),
                              to.toStdString() + ": " + source.errorString().toStdString());
  }
}

// Opens the table shared for its lock; nothing when it cannot be read (a damaged table is
// copied as it is). Being in use elsewhere propagates.
std::unique_ptr<engine::Table> openForCopy(const QString& path) {
  try {
    return engine::Table::open(path.toStdString());
  } catch (const engine::EngineError& e) {
    if (e.kind() == engine::ErrorKind::Locked) throw;
    return nullptr;
  }
}

}  // namespace

void copyDataFolder(const QString& dataFolder, const QString& staging, const QStringList& skipped,
                    const std::function<void(const QString& file)>& copying) {
  const QDir folder(dataFolder);
  QSet<QString> left;  // upper-case names still to copy
  QHash<QString, QString> spelling;
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (file.isSymLink() || !file.isFile()) continue;
    const QString upper = file.fileName().toUpper();
    left.insert(upper);
    spelling.insert(upper, file.fileName());
  }
  left.remove(QString::fromLatin1(store::kLockFileName));
  // The engine's before-image files (NAME.DBF.undo) hold nothing once their table is at rest:
  // each table is copied under its lock, after its opening put back what a dead writer left.
  for (const QString& upper : QStringList(left.begin(), left.end())) {
    if (upper.endsWith(QStringLiteral(".UNDO"))) left.remove(upper);
  }
  for (const QString& name : skipped) left.remove(name.toUpper());

  const auto copyNamed = [&](const QString& upper) {
    if (!left.remove(upper)) return;
    const QString name = spelling.value(upper);
    copying(name);
    copyFile(folder.filePath(name), QDir(staging).filePath(name));
  };
  const QStringList names(left.begin(), left.end());
  for (const QString& upper : names) {
    const QString suffix = QFileInfo(upper).suffix();
    const QStringList companions = companionSuffixes(suffix);
    if (companions.isEmpty() || !left.contains(upper)) continue;
    const std::unique_ptr<engine::Table> table =
        openForCopy(folder.filePath(spelling.value(upper)));
    std::optional<engine::TableLock> lock;
    if (table) lock.emplace(*table);
    const QString stem = upper.left(upper.size() - suffix.size());
    copyNamed(upper);
    for (const QString& companion : companions) copyNamed(stem + companion);
  }
  for (const QString& upper : QStringList(left.begin(), left.end())) copyNamed(upper);
}

}  // namespace voltrell::backup

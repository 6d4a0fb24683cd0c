/*
 * Gathers the lock, the container and the tables into one object, in that order, and gives it out
 * only when all are held. An early return or exception destroys the partly filled object, which
 * closes what was opened and releases the lock.
 */
#include "store/exclusive_database.h"

#include <QStringList>

#include "engine/error.h"
#include "store/data_folder.h"

namespace voltrell::store {
namespace {

// Whether an opening failed because another user has the file open or locked.
bool inUseElsewhere(const engine::EngineError& error) {
  return error.kind() == engine::ErrorKind::Locked ||
         error.number() == static_cast<int>(engine::ErrorNumber::FileInUse) ||
         error.number() == static_cast<int>(engine::ErrorNumber::RecordInUse);
}

}  // namespace

ExclusiveDatabase::~ExclusiveDatabase() = default;

std::unique_ptr<ExclusiveDatabase> ExclusiveDatabase::take(const DataFolder& folder, Refusal* why) {
  std::unique_ptr<ExclusiveDatabase> held(new ExclusiveDatabase);
  held->lock_ = folder.takeLock();
  if (!held->lock_) {
    if (why != nullptr) *why = Refusal::Locked;
    return nullptr;
  }
  try {
    held->container_ = folder.openContainer(engine::OpenMode::Exclusive);
    QStringList seen;
    for (const engine::ContainerTable& entry : held->container_->tables()) {
      const QString name = QString::fromStdString(entry.name).trimmed();
      // Names repeated in another letter case, such as POPPJ and poppj, count as one: a second
      // exclusive opening would collide with the one already held.
      if (seen.contains(name, Qt::CaseInsensitive) || !folder.hasTable(name.toStdString())) {
        continue;
      }
      seen << name;
      held->tables_.push_back({name, folder.open(name.toStdString(), engine::OpenMode::Exclusive)});
    }
  } catch (const engine::EngineError& error) {
    // Only contention becomes a refusal; other engine errors reach the caller as exceptions.
    if (!inUseElsewhere(error)) throw;
    if (why != nullptr) *why = Refusal::InUse;
    return nullptr;
  }
  return held;
}

}  // namespace voltrell::store

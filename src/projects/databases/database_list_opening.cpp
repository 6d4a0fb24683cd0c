/*
 * Brings the database list from whatever is on disk to an open, ordered cursor. The steps depend
 * on their order: the folder must exist before the files are made, and the exclusive tidying must
 * finish before the shared opening. A missing folder or an unopenable container gives a null
 * result and a reason, while a failed tidying is passed over.
 */
#include <QDir>
#include <QFileInfo>

#include "common/file_names.h"
#include "common/fileerr.h"
#include "engine/error.h"
#include "projects/databases/database_list.h"
#include "store/conversions.h"

namespace voltrell::projects {
namespace {

using engine::Container;
using engine::OpenMode;
using engine::Table;

// Creation and rebuilding share this one specification, so the tag that open() later selects by
// name is the same either way.
const engine::TagSpec& descTag() {
  static const engine::TagSpec tag{DTAFILES, fields::DESC, "", false, false};
  return tag;
}

void createList(const QString& containerPath, const QString& tablePath) {
  auto container = Container::create(store::nativePath(containerPath));
  auto table = Table::create(store::nativePath(tablePath),
                             {{fields::DESC, engine::FieldType::Character, kDescWidth},
                              {fields::PATH, engine::FieldType::Character, kPathWidth}});
  table->createTag(descTag());
  container->registerTable(*table, DTAFILES);  // not under the file stem
}

// Removes deleted entries and rebuilds the tag, when no other user has the table open.
void tidyWhenAlone(const QString& tablePath) {
  std::unique_ptr<Table> table;
  common::FILEERR(
      [&] { table = Table::open(store::nativePath(tablePath), {.mode = OpenMode::Exclusive}); });
  // A table in use elsewhere stays as it is, deleted entries included, and the list still opens.
  // When the table was obtained, its exclusive handle is released as this function returns.
  if (!table) return;
  table->pack();
  table->createTag(descTag());
}

}  // namespace

std::unique_ptr<DatabaseList> DatabaseList::open(const QString& doclocation, const QString& stem,
                                                 ListFailure& failure) {
  failure = ListFailure::None;
  if (!QFileInfo(doclocation).isDir()) common::FILEERR([&] { QDir().mkpath(doclocation); });
  // The folder is tested again, so the outcome rests on what exists rather than on what the
  // creation step reported.
  if (!QFileInfo(doclocation).isDir()) {
    failure = ListFailure::LocationMissing;
    return nullptr;
  }
  const QString containerPath = common::pathInFolder(doclocation, stem + QStringLiteral(".DBC"));
  const QString tablePath = common::pathInFolder(doclocation, stem + QStringLiteral(".DBF"));
  // Only the container is looked for; createList's own handles are released before the container
  // is opened below.
  if (!QFileInfo::exists(containerPath)) createList(containerPath, tablePath);

  std::unique_ptr<Container> container;
  common::FILEERR([&] { container = Container::open(store::nativePath(containerPath)); });
  if (!container) {
    failure = ListFailure::Locked;
    return nullptr;
  }
  tidyWhenAlone(tablePath);
  // Unlike the container, the table is opened without a guard, so a failure here reaches the
  // caller as an exception.
  auto table = Table::open(store::nativePath(tablePath));
  table->setOrder(DTAFILES);
  table->goTop();
  // The constructor is private, which rules out std::make_unique.
  return std::unique_ptr<DatabaseList>(new DatabaseList(std::move(container), std::move(table)));
}

}  // namespace voltrell::projects

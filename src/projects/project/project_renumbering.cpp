/*
 * Takes a database through a change of number in separate steps: check, rewrite of the tables,
 * proposed path, offer, move and correction of the list. The steps do not call each other and
 * share no state, so the caller keeps their order. The list is to be corrected only after a
 * successful move, because that step does not look whether the new folder exists.
 */
#include "projects/project/project_renumbering.h"

#include <QDir>
#include <QFileInfo>

#include "common/path_helpers.h"
#include "common/text_match.h"
#include "projects/databases/database_list.h"
#include "store/data_folder.h"
#include "store/exclusive_database.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::projects {
namespace {

// Stops at one character, so a root folder that is only a separator keeps it.
QString withoutClosingSeparator(QString path) {
  while (path.size() > 1 && path.endsWith(common::pathSeparator())) path.chop(1);
  return path;
}

void renumberTable(engine::Table& table, const QString& newNumber) {
  if (!table.hasField(store::fields::PROJECTNO)) return;
  const engine::Field& field = table.field(store::fields::PROJECTNO);
  if (field.type != engine::FieldType::Character) return;
  // Filled or cut to this table's own field length, which need not be the 10 characters of a
  // cleaned number.
  const std::string number =
      store::tableBytes(table, newNumber.leftJustified(field.length, QLatin1Char(' '), true));
  // Goes by record number with no order set, so that changing a value an index may be built on
  // cannot shift the records under the loop. Deleted records are rewritten too.
  table.setOrder("");
  const std::uint32_t count = table.recordCount();
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    table.go(recno);
    table.replace(store::fields::PROJECTNO, number);
  }
}

}  // namespace

RenumberCheck checkRenumbering(const QString& current, const QString& newNumber,
                               const store::DataFolder& folder) {
  if (newNumber.trimmed().isEmpty()) return RenumberCheck::NumberMissing;
  // Trailing blanks do not count: "SITE1" equals "SITE1" filled to 10 characters.
  if (common::withoutTrailingBlanks(newNumber) == common::withoutTrailingBlanks(current)) {
    return RenumberCheck::SameNumber;
  }
  if (!folder.hasContainer()) return RenumberCheck::NoDatabase;
  return RenumberCheck::Ready;
}

void renumberTables(store::ExclusiveDatabase& held, const QString& newNumber,
                    const std::function<void(const QString& status)>& progress) {
  for (store::ExclusiveDatabase::HeldTable& each : held.tables()) {
    progress(QStringLiteral("Changing Database Number:") + each.name);
    renumberTable(*each.table, newNumber);
  }
}

std::optional<QString> proposedDataLocation(const QString& datalocation, const QString& oldNumber,
                                            const QString& newNumber) {
  const QString oldShort = common::withoutTrailingBlanks(oldNumber).toString();
  const QString newShort = common::withoutTrailingBlanks(newNumber).toString();
  // The empty case must be caught first: an empty text occurs in every path, and replacing it
  // would put the new number between all the characters.
  if (oldShort.isEmpty() || !datalocation.contains(oldShort)) return std::nullopt;
  if (datalocation.toUpper().contains(newShort)) return std::nullopt;
  return QString(datalocation).replace(oldShort, newShort);
}

bool moveOffered(const QString& datalocation, const QString& proposed) {
  // A plain file at the proposed path also prevents the offer, while the present location must be
  // a folder.
  return !QFileInfo::exists(withoutClosingSeparator(proposed)) &&
         QFileInfo(withoutClosingSeparator(datalocation)).isDir();
}

bool renameFolder(const QString& from, const QString& to) { return QDir().rename(from, to); }

MoveOutcome moveDataFolder(const QString& from, const QString& to, const FolderRename& rename) {
  // The current folder of the process stays changed afterwards, also when the rename fails.
  QDir::setCurrent(common::MYVOLNAME(from));
  if (!rename(withoutClosingSeparator(from), withoutClosingSeparator(to))) {
    return MoveOutcome::RenameFailed;
  }
  return store::DataFolder(to).hasContainer() ? MoveOutcome::Moved
                                              : MoveOutcome::MovedWithoutDatabase;
}

bool correctDatabaseList(const QString& doclocation, const QString& dtafile, const QString& from,
                         const QString& to) {
  ListFailure failure = ListFailure::None;
  const std::unique_ptr<DatabaseList> list = DatabaseList::open(doclocation, dtafile, failure);
  if (!list) return false;
  bool allStored = true;
  engine::Table& entries = list->table();
  for (entries.goTop(); !entries.eof(); entries.skip()) {
    const QString path = common::closedDataPath(list->path());
    // `from` must end with its separator: "/data/SITE1/" then does not match an entry in
    // "/data/SITE10/".
    if (!path.startsWith(from)) continue;
    // The part below `from` is kept: in a move from "/data/SITE1/" to "/data/SITE2/",
    // "/data/SITE1/OLD/" becomes "/data/SITE2/OLD/".
    const QString moved = to + path.mid(from.size());
    if (list->canStorePath(moved)) {
      list->storePath(moved);
    } else {
      // The loop goes on, so one path that does not fit does not keep the later entries from being
      // corrected.
      allStored = false;
    }
  }
  return allStored;
}

}  // namespace voltrell::projects

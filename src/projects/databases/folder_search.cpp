/*
 * Finds databases in the direct subfolders of a folder and enters the new ones in the list. The
 * first pass collects name, path and title of each candidate that proves to be a database; the
 * second filters these against the list and appends them. Both passes fill the same counts, which
 * the summary then turns into text, so they must run in that order on one counts object.
 */
#include "projects/databases/folder_search.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "common/file_names.h"
#include "common/fileerr.h"
#include "common/path_helpers.h"
#include "engine/codepage.h"
#include "projects/databases/database_list.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::projects {
namespace {

bool isCharacterField(const engine::Table& table, const char* name) {
  return table.hasField(name) && table.field(name).type == engine::FieldType::Character;
}

// The trimmed PROJTITLE of the folder's project header ("" when it has no record), or
// nothing when the folder is not a database.
std::optional<QString> projectTitle(const store::DataFolder& folder) {
  // No value means "not a database", whereas an empty title is a database without a usable title
  // and is still added.
  if (!folder.hasContainer() || !folder.hasTable(store::POPPJ)) return std::nullopt;
  std::optional<QString> title;
  common::FILEERR([&] {
    auto table = folder.openReadOnly(store::POPPJ);
    if (!isCharacterField(*table, store::fields::PROJECTNO) ||
        !isCharacterField(*table, store::fields::PROJTITLE)) {
      // Leaving here keeps title without a value, as does a failure while opening or reading the
      // table.
      return;
    }
    table->goTop();
    const std::string text =
        table->eof() ? std::string() : store::trimmed(table->text(store::fields::PROJTITLE));
    // The title is decoded with the code page of its own table, which may differ from the list's.
    title =
        QString::fromStdString(engine::toUtf8(text, engine::codePageOfMark(table->codePageMark())));
  });
  return title;
}

QString descriptionFor(const DatabaseList& list, const QString& title, const QString& name) {
  const QString desc = title.left(kDescWidth);
  // The title is tested after being cut to 60, so an unstorable character beyond that point does
  // not rule it out.
  if (!desc.trimmed().isEmpty() && list.toListText(desc)) return desc;
  return name.toUpper().left(kDescWidth);
}

}  // namespace

FolderSearchOutcome findDatabases(const QString& folder, const SearchStatus& status,
                                  FolderSearchCounts& counts, std::vector<FoundDatabase>& found) {
  counts = {};
  found.clear();
  if (!QFileInfo(folder).isDir()) return FolderSearchOutcome::FolderMissing;
  QStringList names;
  for (const QString& name :
       QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted)) {
    if (common::matchesWildcard(QStringLiteral("*."), name)) names << name;
  }
  // This count still includes plain files and the two dot entries; the latter are subtracted in
  // the summary through skipped.
  counts.possibilities = static_cast<int>(names.size());
  if (names.isEmpty()) return FolderSearchOutcome::NothingFound;
  status(QStringLiteral("Found ") + QStringLiteral("%1").arg(counts.possibilities, 10) +
         QStringLiteral(" Possibilities..."));

  for (const QString& name : names) {
    if (name == u"." || name == u"..") {
      ++counts.skipped;
      continue;
    }
    const QString path = folder + name + common::pathSeparator();
    // A plain file such as README is passed over here but stays among the possibilities, so the
    // summary counts it as a folder without data.
    if (!QFileInfo(path).isDir()) continue;
    if (const std::optional<QString> title = projectTitle(store::DataFolder(path))) {
      found.push_back({name, path, *title});
    }
  }
  return FolderSearchOutcome::Done;
}

void addFoundDatabases(DatabaseList& list, const std::vector<FoundDatabase>& found,
                       const SearchStatus& status, FolderSearchCounts& counts) {
  for (const FoundDatabase& database : found) {
    if (!list.canStorePath(database.path)) continue;
    // The closing separator keeps "C:\DATA\ONE\" from matching an entry for "C:\DATA\ONE2\". An
    // entry for a folder deeper inside it does match.
    if (list.hasPathStartingWith(database.path)) {
      ++counts.alreadyListed;
      continue;
    }
    const QString desc = descriptionFor(list, database.title, database.name);
    // The fallback folder name may be unstorable too, and append would then throw and end the
    // whole run.
    if (!list.toListText(desc)) continue;
    status(QStringLiteral("Adding ") + desc.trimmed());
    list.append(desc, database.path);
    ++counts.added;
  }
}

QString folderSearchSummary(const FolderSearchCounts& counts, const QString& crlf) {
  // With 12 possibilities, 2 skipped, 3 added and 1 already listed, real is 10 and the last line
  // reports 10 - 3 - 1 = 6. Candidates passed over without a count of their own end up in that
  // remainder.
  const int real = counts.possibilities - counts.skipped;
  return QStringLiteral("Located :%1 'Real' Possibilities.").arg(real) + crlf +
         QStringLiteral("ADDED :%1 Database(s) to the list.").arg(counts.added) + crlf +
         QStringLiteral("%1 Database(s) were found, but already existed in the list.")
             .arg(counts.alreadyListed) +
         crlf +
         QStringLiteral("%1 Folder(s) without any data to add.")
             .arg(real - counts.added - counts.alreadyListed);
}

}  // namespace voltrell::projects

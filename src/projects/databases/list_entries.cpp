/*
 * Adds one entry to the database list or rewrites one in place, handing the description and path
 * to the list only after the checks pass. An edit works on the list's current record, so it moves
 * to `recno` before comparing and again before reporting success.
 */
#include "projects/databases/list_entries.h"

#include "common/text_match.h"
#include "projects/databases/database_list.h"
#include "projects/databases/entry_rules.h"

namespace voltrell::projects {

NewEntryOutcome appendNewEntry(DatabaseList& list, const QString& basePath, const QString& desc,
                               const QString& path) {
  if (path == basePath) return NewEntryOutcome::AbbreviationMissing;
  if (list.hasDescription(desc)) return NewEntryOutcome::DescriptionHeld;
  if (list.hasPathStartingWith(path)) return NewEntryOutcome::PathListed;
  if (!list.canStorePath(path)) return NewEntryOutcome::PathTooLong;
  list.append(desc, path);
  return NewEntryOutcome::Appended;
}

EditedEntryOutcome saveEditedEntry(DatabaseList& list, std::uint32_t recno, const QString& desc,
                                   const QString& path) {
  if (desc.startsWith(kPlaceholder)) return EditedEntryOutcome::PlaceholderDescription;
  if (isFloppyPath(path)) return EditedEntryOutcome::FloppyPath;
  list.goTo(recno);
  // The search for a held description runs only when it was changed: an unchanged one would be
  // found in the entry itself and refuse a save of the path alone.
  if (common::withoutTrailingBlanks(desc) != list.desc()) {
    if (list.hasDescription(desc)) return EditedEntryOutcome::DescriptionHeld;
    list.store(desc, path);
  } else {
    list.storePath(path);
  }
  list.goTo(recno);
  return EditedEntryOutcome::Saved;
}

}  // namespace voltrell::projects

#pragma once
// Adding and changing entries of the database list as the picker and the new-database window
// do: each procedure makes the window's checks first and returns the first one that refuses,
// writing nothing then; the window maps the outcome to its message and focus.

#include <QString>
#include <cstdint>

namespace voltrell::projects {

class DatabaseList;

enum class NewEntryOutcome {
  Appended,             // the entry was appended and is current
  AbbreviationMissing,  // the path is the base folder itself
  DescriptionHeld,      // an entry has that description
  PathListed,           // an entry's path begins with the path
  PathTooLong,          // the list cannot hold the path
};

// The entry of a new database in a sub-folder of `basePath` (the new-database window's
// first choice).
NewEntryOutcome appendNewEntry(DatabaseList& list, const QString& basePath, const QString& desc,
                               const QString& path);

enum class EditedEntryOutcome {
  Saved,                   // written; the edited entry is current
  PlaceholderDescription,  // the description still begins with the placeholder
  FloppyPath,              // the path names drive A: or B:
  DescriptionHeld,         // the changed description is another entry's; the edited one is current
};

// Save of the picker's edit mode on the entry `recno`: the description and the path, or the
// path alone when the description is unchanged.
EditedEntryOutcome saveEditedEntry(DatabaseList& list, std::uint32_t recno, const QString& desc,
                                   const QString& path);

}  // namespace voltrell::projects

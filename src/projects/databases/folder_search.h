#pragma once
// The folder search of the new-database window: adds to the database list every database
// directly below a folder that the list does not hold yet. A database is a folder holding
// the container Voltrell.DBC and a POPPJ table with character fields PROJECTNO and
// PROJTITLE; its entry takes PROJTITLE of the first record as description (the folder name,
// in upper case, when that is blank or cannot be stored) and the folder with its closing
// separator as path.

#include <QString>
#include <functional>
#include <vector>

namespace voltrell::projects {

class DatabaseList;

struct FolderSearchCounts {
  int possibilities = 0;  // N: the folder's entries whose names have no extension
  int skipped = 0;        // "." and ".."
  int added = 0;
  int alreadyListed = 0;  // databases whose path an entry's path begins with
  friend bool operator==(const FolderSearchCounts&, const FolderSearchCounts&) = default;
};

enum class FolderSearchOutcome { Done, FolderMissing, NothingFound };

// Shows a progress text in the window's status line.
using SearchStatus = std::function<void(const QString& text)>;

// A database below the searched folder: its folder name, path and trimmed PROJTITLE.
struct FoundDatabase {
  QString name, path, title;
};

// The search in two parts, so that the slow first one can run as long work: the first reads
// the folders and touches no list (it sets possibilities and skipped), the second adds what
// it found to the list. `folder` ends with a separator. A candidate that cannot be read, whose
// header cannot be opened, or whose path the list cannot store counts as a folder without data.
FolderSearchOutcome findDatabases(const QString& folder, const SearchStatus& status,
                                  FolderSearchCounts& counts, std::vector<FoundDatabase>& found);
void addFoundDatabases(DatabaseList& list, const std::vector<FoundDatabase>& found,
                       const SearchStatus& status, FolderSearchCounts& counts);

// The four lines of the summary box, numbers without blanks, joined by crlf.
QString folderSearchSummary(const FolderSearchCounts& counts, const QString& crlf);

}  // namespace voltrell::projects

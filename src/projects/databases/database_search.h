#pragma once
// The search of the find window: walks the database list in DTAFILES order for the first
// entry whose description matches the text under WORKS_OUT's option (1 starts, 2 ends,
// 3 contains; case ignored; an empty text matches every entry).

#include <QString>
#include <functional>

namespace voltrell::projects {

class DatabaseList;

enum class SearchStart {
  First,    // from the first entry
  Current,  // from the current entry, or the next one when the current one matches
};

// Called with the number of entries tested so far, before each test.
using SearchProgress = std::function<void(int tested)>;

// Found: the matching entry is current and true is returned. Not found: the entry current
// before (or none) is current again and false is returned. Without a current entry,
// SearchStart::Current starts at the first entry.
bool searchList(DatabaseList& list, int option, const QString& text, SearchStart start,
                const SearchProgress& progress = {});

}  // namespace voltrell::projects

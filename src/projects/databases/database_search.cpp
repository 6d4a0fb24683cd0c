/*
 * Moves the list's own cursor forward from the chosen start until a description matches, and puts
 * it back if none does.
 */
#include "projects/databases/database_search.h"

#include "common/text_match.h"
#include "projects/databases/database_list.h"

namespace voltrell::projects {

bool searchList(DatabaseList& list, int option, const QString& text, SearchStart start,
                const SearchProgress& progress) {
  engine::Table& table = list.table();
  const std::uint32_t remembered = list.atEntry() ? list.recno() : 0;
  auto matches = [&] { return common::WORKS_OUT(option, text, list.desc()); };

  if (start == SearchStart::First || !list.atEntry()) {
    table.goTop();
  } else if (matches()) {
    // Stepping off a matching entry lets a repeated search advance. The search does not wrap round
    // to the top.
    table.skip();
  }
  int tested = 0;
  for (; !table.eof(); table.skip()) {
    if (progress) progress(++tested);
    if (matches()) return true;
  }
  list.goTo(remembered);
  return false;
}

}  // namespace voltrell::projects

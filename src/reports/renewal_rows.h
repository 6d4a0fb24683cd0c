#pragma once
// The rows of the renewal report: the records of the report's TMPEVENT whose next-test date
// RENEW lies in [from, to), ordered by that date, then appliance number, then record number.
// Only this small index is held; a page reads its own rows from the table by record number.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/date.h"
#include "engine/table.h"

namespace voltrell::reports {

// An empty bound is open. With both empty every row counts, also one without a next-test
// date; with a bound set, a row without one is not due in the range.
struct RenewalRange {
  engine::Date from, to;
  bool contains(engine::Date renew) const;
};

struct RenewalRow {
  engine::Date renew;
  std::array<char, 10> assetNo{};
  std::uint32_t recno = 0;
  friend auto operator<=>(const RenewalRow&, const RenewalRow&) = default;
};

// Walks `rows` in record order (deleted records skipped). Engine failures propagate.
std::vector<RenewalRow> renewalRows(engine::Table& rows, const RenewalRange& range);

}  // namespace voltrell::reports

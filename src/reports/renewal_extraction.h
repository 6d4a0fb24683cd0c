#pragma once
// The renewal report's extraction: the latest test of every appliance of POPASSET, scrapped
// ones included, that matches the comments and reference filters, copied (every field, the
// comments as stored, FLAG set) into a fresh TMPEVENT in the temp folder, at most one row per
// appliance number and test date. The rows are appended in batches without a tag and
// TMPEVENT's descending tag is built once at the end; the table is closed on return. Engine
// failures propagate.

#include <QString>
#include <functional>
#include <string>

#include "common/text_match.h"

namespace voltrell::engine {
class Table;
}

namespace voltrell::reports {

// A filter text (leading and trailing blanks are ignored; empty selects everything) and its
// option, common::kStarts, kEnds or kContains. Comments match their readable text without
// the line breaks at its end; "Starts" on the reference skips its leading blanks.
struct RenewalFilters {
  QString comments;
  int commentsOption = common::kContains;
  QString refno;
  int refnoOption = common::kContains;
};

// Stands `events` (POPEVENT), in POPEVNT1 order, on the latest test of the appliance numbered
// `code` (10 characters): the last of its run in that order. False, at the end of the table,
// when the appliance has no test.
bool SETLASTEVENT(engine::Table& events, const std::string& code);

// Walks `assets` from its first record in its current order; `stopRequested`, when given, is
// asked before each appliance and ends the walk, keeping the rows collected so far. Returns
// the number of rows in TMPEVENT.
int extractLatestTests(const QString& tempdir, engine::Table& assets, engine::Table& events,
                       const RenewalFilters& filters,
                       const std::function<bool()>& stopRequested = {});

}  // namespace voltrell::reports

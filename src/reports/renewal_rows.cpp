/*
 * Makes one pass over the report's table and keeps a sorted index entry for the undeleted records
 * that RenewalRange accepts.
 */
#include "reports/renewal_rows.h"

#include <algorithm>
#include <string>

#include "store/schema.h"

namespace voltrell::reports {

bool RenewalRange::contains(engine::Date renew) const {
  if (from.isEmpty() && to.isEmpty()) return true;
  if (renew.isEmpty()) return false;
  // Half-open: from 1 May to 8 May takes 7 May and leaves 8 May out.
  return (from.isEmpty() || renew >= from) && (to.isEmpty() || renew < to);
}

std::vector<RenewalRow> renewalRows(engine::Table& rows, const RenewalRange& range) {
  std::vector<RenewalRow> found;
  rows.setOrder("");
  for (rows.goTop(); !rows.eof(); rows.skip()) {
    if (rows.deleted()) continue;
    const engine::Date renew = rows.date(store::fields::RENEW);
    if (!range.contains(renew)) continue;
    RenewalRow row{renew, {}, rows.recno()};
    const std::string number = rows.text(store::fields::ASSETNO);
    // A number over ten characters is cut; a shorter one leaves zero characters behind it.
    std::copy_n(number.begin(), std::min(number.size(), row.assetNo.size()), row.assetNo.begin());
    found.push_back(row);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace voltrell::reports

/*
 * Reads field values as text through the store and strips blanks for printing.
 */
#include "reports/report_fields.h"

#include "common/memo_text.h"
#include "store/field_text.h"

namespace voltrell::reports {

QString shownText(const engine::Table& table, std::string_view field) {
  return store::fieldText(table, field).trimmed();
}

QString readableComments(const engine::Table& table, std::string_view field) {
  // Converted before trimming, so blanks that the conversion leaves at the end go too; leading
  // ones stay.
  QString text = common::UNCODETEXT(store::fieldText(table, field));
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

}  // namespace voltrell::reports

#pragma once
// Dates as date boxes show and read them: dd/mm/yyyy (British) or mm/dd/yyyy (American),
// four-digit years, the empty date shown blank. Two-digit years roll over at 60: 60-99 are
// 1960-1999, 00-59 are 2000-2059. The order in force is run-wide and starts British.

#include <QString>
#include <QStringView>
#include <optional>

#include "engine/date.h"

namespace voltrell::common {

enum class DateOrder { British, American };

DateOrder dateOrderInForce();
void setDateOrderInForce(DateOrder order);

// "05/03/2024" for 5 March 2024 in British order; "" for the empty date.
QString formatDate(engine::Date date, DateOrder order);
QString formatDate(engine::Date date);  // in the order in force

// Reads day, month and year separated by "/", "-" or "."; blanks around the numbers are
// allowed. A text of nothing but blanks and separators is the empty date. Nothing when the
// text is not a date (wrong shape, impossible day).
std::optional<engine::Date> parseDate(QStringView text, DateOrder order);
std::optional<engine::Date> parseDate(QStringView text);  // in the order in force

}  // namespace voltrell::common

/*
 * Turns dates into box text and back, with the day and month placed by a DateOrder. The overloads
 * without an order read the shared order in force at each call, so text written under one order
 * must be read before the order changes, or day and month may swap. Parsing cuts the text at
 * separators, settles the blank case, reads three numbers and leaves the calendar check to
 * Date::fromYmd.
 */
#include "common/date_text.h"

#include <QList>

namespace voltrell::common {

namespace {

constexpr int kCenturyRollover = 60;

DateOrder orderInForce = DateOrder::British;

bool isSeparator(QChar c) { return c == u'/' || c == u'-' || c == u'.'; }

// A whole number of at most four digits (blanks around it ignored) and its digit count;
// -1 when the part is no such number.
std::pair<int, qsizetype> readNumber(QStringView part) {
  // The digit count goes back with the value because the value alone loses leading zeros, and
  // fullYear has to tell "24" from "0024".
  const QStringView digits = part.trimmed();
  if (digits.isEmpty() || digits.size() > 4) return {-1, 0};
  int value = 0;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return {-1, 0};
    value = value * 10 + (c.unicode() - u'0');
  }
  return {value, digits.size()};
}

int fullYear(int year, qsizetype digits) {
  // Three or four digits are taken literally, so "0024" is the year 24 while "24" becomes 2024.
  if (digits > 2) return year;
  return year < kCenturyRollover ? 2000 + year : 1900 + year;
}

}  // namespace

DateOrder dateOrderInForce() { return orderInForce; }
void setDateOrderInForce(DateOrder order) { orderInForce = order; }

QString formatDate(engine::Date date, DateOrder order) {
  if (date.isEmpty()) return {};
  const int first = order == DateOrder::British ? date.day() : date.month();
  const int second = order == DateOrder::British ? date.month() : date.day();
  return QStringLiteral("%1/%2/%3")
      .arg(first, 2, 10, QLatin1Char('0'))
      .arg(second, 2, 10, QLatin1Char('0'))
      .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString formatDate(engine::Date date) { return formatDate(date, orderInForce); }

std::optional<engine::Date> parseDate(QStringView text, DateOrder order) {
  QList<QStringView> parts;
  qsizetype start = 0;
  // The loop runs one step past the last character so that the end of the text closes the final
  // part: "5/3/24" gives "5", "3" and "24".
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i])) {
      parts.append(text.mid(start, i - start));
      start = i + 1;
    }
  }
  // Blankness is decided before the parts are counted, so an empty box and a bare "/" both give
  // the empty date instead of failing.
  bool blank = true;
  for (const QStringView part : parts) blank = blank && part.trimmed().isEmpty();
  if (blank) return engine::Date();
  if (parts.size() != 3) return std::nullopt;

  const auto [first, firstDigits] = readNumber(parts[0]);
  const auto [second, secondDigits] = readNumber(parts[1]);
  const auto [year, yearDigits] = readNumber(parts[2]);
  // The two-digit limit on the first two parts also refuses year-first text such as "2024-03-05".
  if (first < 0 || second < 0 || year < 0 || firstDigits > 2 || secondDigits > 2) {
    return std::nullopt;
  }
  // "5/3/24" is 5 March 2024 in British order and 3 May 2024 in American order.
  const int day = order == DateOrder::British ? first : second;
  const int month = order == DateOrder::British ? second : first;
  return engine::Date::fromYmd(fullYear(year, yearDigits), month, day);
}

std::optional<engine::Date> parseDate(QStringView text) { return parseDate(text, orderInForce); }

}  // namespace voltrell::common

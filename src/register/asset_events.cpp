/*
 * Walks one appliance's tests and gives the summary text, the check for tests and the latest
 * reference. The three share forEachTest, which moves the table from test to test, so their
 * callbacks read the record it stands on at that moment and must not move it themselves.
 */
#include "register/asset_events.h"

#include "common/date_text.h"
#include "register/register_orders.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {
namespace {

constexpr int kTesterWidth = 20;
constexpr int kDateWidth = 10;

QString dateColumn(engine::Date date) {
  return common::formatDate(date).leftJustified(kDateWidth, QLatin1Char(' '), true);
}

// Visits the appliance's run of tests in POPEVNT1 order, oldest first.
template <class Visit>
void forEachTest(engine::Table& events, const std::string& code, Visit&& visit) {
  const TablePlace place(events);
  events.setOrder(store::POPEVNT1);
  if (events.seek(code)) {
    // The order keeps tests of one number together, so the first different ASSETNO ends the run.
    while (!events.eof() && events.text(store::fields::ASSETNO) == code) {
      visit();
      events.skip(1);
    }
  }
  place.restore();
}

}  // namespace

QString GETASSETEVENTS(engine::Table& events, const std::string& code) {
  QString lines;
  forEachTest(events, code, [&] {
    const QString tester = store::fieldText(events, store::fields::WORKER)
                               .leftJustified(kTesterWidth, QLatin1Char(' '), true);
    lines.prepend(dateColumn(events.date(store::fields::EDATE)) + QLatin1Char(' ') + tester +
                  QLatin1Char(' ') + dateColumn(events.date(store::fields::RENEW)) +
                  QStringLiteral("\r\n"));
  });
  if (lines.isEmpty()) return lines;
  // The titles follow the column widths: the tester starts at 10 + 1 = 11 and the next test at 11
  // + 20 + 1 = 32.
  return QStringLiteral("Date       Tested by            Next Test\r\n") + lines;
}

bool hasTests(engine::Table& events, const std::string& code) {
  bool found = false;
  forEachTest(events, code, [&] { found = true; });
  return found;
}

std::string latestTestRefno(engine::Table& events, const std::string& code) {
  // Each visit overwrites the value, so the last test's reference remains.
  std::string refno(10, ' ');
  forEachTest(events, code, [&] { refno = events.text(store::fields::REFNO); });
  return refno;
}

}  // namespace voltrell::registers

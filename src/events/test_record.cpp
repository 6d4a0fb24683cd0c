/*
 * Moves the values of one test between memory and a table record. Reading rests on resultsOf,
 * which takes the results and the tester; storedTest adds the remaining fields to it, and
 * lastTestResults applies it to the bottom record. For writing, testFields builds the list of
 * field values, and the functions after it look up the appliance's test of a date, then replace or
 * append. They build that list before touching the table's order or position. The checks of a save
 * are a separate step that none of them runs.
 */
#include "events/test_record.h"

#include <stdexcept>

#include "common/memo_text.h"
#include "common/table_place.h"
#include "engine/table.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::events {
namespace {

using engine::Table;
namespace fields = store::fields;

bool blank(const QString& text) { return text.trimmed().isEmpty(); }

// Fits text to exactly `width` characters: shorter text gets blanks behind it and longer text is
// cut, which the last argument of leftJustified asks for.
std::string padded(const Table& table, const QString& text, int width) {
  return store::tableBytes(table, text.leftJustified(width, QLatin1Char(' '), true));
}

}  // namespace

TestValues lastTestResults(Table& events) {
  const common::TablePlace place(events);
  // The empty order name selects storage order, so the bottom is the record added last and not the
  // one with the greatest key.
  events.setOrder("");
  events.goBottom();
  const TestValues values = resultsOf(events);
  place.restore();
  return values;
}

TestValues resultsOf(const Table& tests) {
  TestValues values;
  if (tests.eof() || tests.bof()) return values;
  values.visualTest = store::fieldText(tests, fields::VISUALTEST);
  values.earthBond = store::fieldText(tests, fields::EARTHBOND);
  values.continuity = store::fieldText(tests, fields::CONTINUITY);
  values.insulation = store::fieldText(tests, fields::INSULATION);
  values.operation = store::fieldText(tests, fields::OPERATION);
  values.other = store::fieldText(tests, fields::OTHER);
  values.worker = store::fieldText(tests, fields::WORKER);
  return values;
}

TestValues storedTest(const Table& tests) {
  TestValues values = resultsOf(tests);
  if (tests.eof() || tests.bof()) {
    // A new TestValues starts with kDefaultPeriod, so without this line a table standing on no
    // record would give a period of 6.
    values.period = 0;
    return values;
  }
  values.refno = store::fieldText(tests, fields::REFNO);
  values.edate = tests.date(fields::EDATE);
  values.period = static_cast<int>(tests.number(fields::PERIOD));
  values.renew = tests.date(fields::RENEW);
  values.comments = common::UNCODETEXT(store::fieldText(tests, fields::COMMENTS));
  return values;
}

TestRefusal checkTestSave(const QString& description, const TestValues& values) {
  if (blank(description)) return TestRefusal::DescriptionMissing;
  // Without a test date the appliance is being saved without a test, so the description alone is
  // required.
  if (values.edate.isEmpty()) return TestRefusal::None;
  // The order here decides which refusal is reported: with both the worker and the insulation
  // result blank, the answer is WorkerMissing. OTHER is not in the list and may stay blank.
  const std::pair<const QString*, TestRefusal> required[] = {
      {&values.worker, TestRefusal::WorkerMissing},
      {&values.visualTest, TestRefusal::VisualTestMissing},
      {&values.earthBond, TestRefusal::EarthBondMissing},
      {&values.continuity, TestRefusal::ContinuityMissing},
      {&values.insulation, TestRefusal::InsulationMissing},
      {&values.operation, TestRefusal::OperationMissing},
  };
  for (const auto& [text, refusal] : required) {
    if (blank(*text)) return refusal;
  }
  return TestRefusal::None;
}

QString refusalText(TestRefusal refusal) {
  switch (refusal) {
    case TestRefusal::None:
      return {};
    case TestRefusal::DescriptionMissing:
      return QStringLiteral("You must complete the description of the Appliance");
    case TestRefusal::WorkerMissing:
      return QStringLiteral("You must complete the Name of the person conducting the test");
    case TestRefusal::VisualTestMissing:
      return QStringLiteral("You must complete the result of the visual test");
    case TestRefusal::EarthBondMissing:
      return QStringLiteral("You must complete the result of the Earth Bond test");
    case TestRefusal::ContinuityMissing:
      return QStringLiteral("You must complete the result of the P.N Fuse Continuity test");
    case TestRefusal::InsulationMissing:
      return QStringLiteral("You must complete the result of the Insulation test");
    case TestRefusal::OperationMissing:
      return QStringLiteral("You must complete the result of the Load / Operation test");
  }
  return {};
}

std::vector<std::pair<std::string, engine::Value>> testFields(const Table& events,
                                                              const QString& assetNo,
                                                              const TestValues& values) {
  return {
      {fields::ASSETNO, padded(events, assetNo, 10)},
      {fields::REFNO, padded(events, values.refno, 10)},
      {fields::VISUALTEST, padded(events, values.visualTest, kResultWidth)},
      {fields::EARTHBOND, padded(events, values.earthBond, kResultWidth)},
      {fields::CONTINUITY, padded(events, values.continuity, kResultWidth)},
      {fields::INSULATION, padded(events, values.insulation, kResultWidth)},
      {fields::OPERATION, padded(events, values.operation, kResultWidth)},
      {fields::OTHER, padded(events, values.other, kResultWidth)},
      {fields::WORKER, padded(events, values.worker, kResultWidth)},
      {fields::EDATE, values.edate},
      {fields::PERIOD, static_cast<double>(values.period)},
      {fields::RENEW, values.renew},
      {fields::COMMENTS, store::tableBytes(events, common::ENCODETEXT(values.comments))},
  };
}

namespace {

// Makes current the appliance's test of that date, if there is one, in POPEVNT1 order.
bool seekTestOfDate(Table& events, const QString& assetNo, engine::Date edate) {
  // Thrown before the order is changed, so the table still has its own order when the exception
  // leaves.
  if (edate.isEmpty()) throw std::invalid_argument("a test is saved with its date");
  events.setOrder(store::POPEVNT1);
  // The number is padded to its ten characters so that the date starts at a fixed place in the
  // key: appliance "12" is sought as "12", eight blanks and then the date.
  return events.seek(padded(events, assetNo, 10) + edate.dtos());
}

// Puts back the order the table had, keeping the current record.
void keepRecordIn(Table& events, const std::string& order) {
  // The record number is read before the order changes and gone to afterwards, so the result does
  // not depend on where setOrder leaves the table.
  const std::uint32_t recno = events.recno();
  events.setOrder(order);
  events.go(recno);
}

}  // namespace

bool saveTestOfDate(Table& events, const QString& assetNo, const TestValues& values) {
  const auto record = testFields(events, assetNo, values);
  const std::string order = events.order();
  const bool found = seekTestOfDate(events, assetNo, values.edate);
  if (found) {
    events.replace(record);
  } else {
    events.append(record);
  }
  keepRecordIn(events, order);
  return found;
}

bool addTestOfDate(Table& events, const QString& assetNo, const TestValues& values) {
  const auto record = testFields(events, assetNo, values);
  const std::string order = events.order();
  const common::TablePlace place(events);
  // The lock object lives until the function returns, so the seek and the append fall under the
  // same lock.
  const engine::AppendLock lock(events);
  if (seekTestOfDate(events, assetNo, values.edate)) {
    // A refusal puts back both order and record; after a successful append only the order is put
    // back, because the new record has to stay current.
    place.restore();
    return false;
  }
  events.append(record);
  keepRecordIn(events, order);
  return true;
}

TestRewrite rewriteTestOfDate(Table& events, const QString& assetNo, engine::Date openingDate,
                              const TestValues& values) {
  const auto record = testFields(events, assetNo, values);
  const std::string order = events.order();
  const common::TablePlace place(events);
  const engine::AppendLock lock(events);
  // With an unchanged date this look is skipped, since it would find the very test being rewritten
  // and refuse it as taken.
  if (values.edate != openingDate && seekTestOfDate(events, assetNo, values.edate)) {
    place.restore();
    return TestRewrite::DateTaken;
  }
  // An empty opening date is tested first because seekTestOfDate would throw on it. The seek also
  // has a second job: it leaves the table on the record that replace() overwrites, so it must come
  // after the look for the new date.
  if (openingDate.isEmpty() || !seekTestOfDate(events, assetNo, openingDate)) {
    place.restore();
    return TestRewrite::TestMissing;
  }
  events.replace(record);
  keepRecordIn(events, order);
  return TestRewrite::Rewritten;
}

}  // namespace voltrell::events

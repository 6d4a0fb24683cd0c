/*
 * Reads, finds, numbers and writes appliance records in an asset table passed in by the caller. An
 * appliance is identified by its serial number and maker together: findAppliance() seeks that
 * pair, and saveAppliance() uses the answer to choose between replacing a record and appending
 * one. readAppliance() and updateAppliance() work on the current record, so the caller has to
 * position the table first.
 */
#include "register/appliance_record.h"

#include <string>
#include <utility>
#include <vector>

#include "common/leading_number.h"
#include "common/memo_text.h"
#include "common/table_place.h"
#include "engine/table.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::registers {
namespace {

using engine::Table;
using engine::Value;
namespace fields = store::fields;

// Pads short text and cuts long text to one fixed width. If the width were 5, "AB" would become
// "AB" plus three blanks and "ABCDEFG" would become "ABCDE".
std::string paddedBytes(const Table& assets, const QString& text) {
  return store::tableBytes(assets, text.leftJustified(kApplianceTextWidth, QLatin1Char(' '), true));
}

// Padding both parts keeps the boundary between them fixed: without it, "AB" with "C" and "A" with
// "BC" would give the same key.
std::string serialAndMaker(const Table& assets, const QString& serialNo, const QString& manufact) {
  return paddedBytes(assets, serialNo) + paddedBytes(assets, manufact);
}

// Every field the add and edit windows write, REFNO and CODE aside.
std::vector<std::pair<std::string, Value>> detailValues(const Table& assets,
                                                        const ApplianceDetails& details) {
  // The comments are encoded instead of padded; readAppliance() reverses this with UNCODETEXT.
  return {
      {fields::DESCRIP, paddedBytes(assets, details.descrip)},
      {fields::SERIALNO, paddedBytes(assets, details.serialNo)},
      {fields::MANUFACT, paddedBytes(assets, details.manufact)},
      {fields::SUPPLIER, paddedBytes(assets, details.supplier)},
      {fields::ACQUIRED, details.acquired},
      {fields::SCRAPPED, details.scrapped},
      {fields::INSULATION, paddedBytes(assets, details.insulation)},
      {fields::VOLTAGE, paddedBytes(assets, details.voltage)},
      {fields::RATING, paddedBytes(assets, details.rating)},
      {fields::COMMENTS, store::tableBytes(assets, common::ENCODETEXT(details.comments))},
  };
}

}  // namespace

ApplianceDetails readAppliance(const Table& assets) {
  if (assets.eof()) return {};
  return {
      .serialNo = store::fieldText(assets, fields::SERIALNO),
      .manufact = store::fieldText(assets, fields::MANUFACT),
      .descrip = store::fieldText(assets, fields::DESCRIP),
      .supplier = store::fieldText(assets, fields::SUPPLIER),
      .acquired = assets.date(fields::ACQUIRED),
      .scrapped = assets.date(fields::SCRAPPED),
      .insulation = store::fieldText(assets, fields::INSULATION),
      .voltage = store::fieldText(assets, fields::VOLTAGE),
      .rating = store::fieldText(assets, fields::RATING),
      .comments = common::UNCODETEXT(store::fieldText(assets, fields::COMMENTS)),
  };
}

// Moves the table: a hit leaves it on the record found, a miss leaves it past the last record. The
// caller's order is restored either way.
bool findAppliance(Table& assets, const QString& serialNo, const QString& manufact) {
  const std::string order = assets.order();
  assets.setOrder(store::POPASS3);
  const bool found = assets.seek(serialAndMaker(assets, serialNo, manufact));
  // Noted before the order is switched back, so that go() can return to the same record under the
  // caller's order.
  const std::uint32_t recno = assets.recno();
  assets.setOrder(order);
  if (found) {
    assets.go(recno);
  } else {
    assets.goBottom();
    // In an empty table goBottom() already ends at eof, so there is nothing to skip.
    if (!assets.eof()) assets.skip();
  }
  return found;
}

// Adds one to the number at the start of the last CODE in POPASS1 order, then returns the table to
// its place. A last code of 41 gives 42, and an empty table gives 1. Right alignment makes text
// order agree with numeric order; unpadded, "9" would sort after "10".
QString GETNEXTASSETNO(Table& assets) {
  const common::TablePlace place(assets);
  assets.setOrder(store::POPASS1);
  assets.goBottom();
  const std::int64_t highest = assets.eof() ? 0 : common::leadingNumber(assets.text(fields::CODE));
  place.restore();
  return QString::number(highest + 1).rightJustified(kApplianceNumberWidth, QLatin1Char(' '));
}

SavedAppliance saveAppliance(Table& assets, const ApplianceDetails& details, const QString& refno) {
  auto values = detailValues(assets, details);
  values.emplace_back(fields::REFNO,
                      store::tableBytes(assets, refno.leftJustified(kApplianceNumberWidth,
                                                                    QLatin1Char(' '), true)));
  // Taken before the search and held until the return, so the search, the numbering and the append
  // happen under one lock. Locking later would leave a gap in which another save could pick the
  // same number.
  const engine::AppendLock lock(assets);
  if (findAppliance(assets, details.serialNo, details.manufact)) {
    // A known appliance keeps its CODE while its details and REFNO are overwritten; the false
    // reports that no record was added.
    assets.replace(values);
    return {store::fieldText(assets, fields::CODE), false};
  }
  const QString code = GETNEXTASSETNO(assets);
  values.emplace_back(fields::CODE, code.toStdString());
  assets.append(values);
  return {code, true};
}

// Text made up of blanks counts as missing. One refusal is reported at a time, the serial number
// first.
EditRefusal checkEdit(const ApplianceDetails& details) {
  if (details.serialNo.trimmed().isEmpty()) return EditRefusal::SerialNumberMissing;
  if (details.descrip.trimmed().isEmpty()) return EditRefusal::DescriptionMissing;
  return EditRefusal::None;
}

// Overwrites the current record without searching; REFNO and CODE are not among the values, so
// they stay as they are.
void updateAppliance(Table& assets, const ApplianceDetails& details) {
  assets.replace(detailValues(assets, details));
}

}  // namespace voltrell::registers

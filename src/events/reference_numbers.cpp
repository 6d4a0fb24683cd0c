/*
 * Works out register reference numbers as right-aligned text, one by reading the greatest through
 * an index and one from typed text.
 */
#include "events/reference_numbers.h"

#include "common/leading_number.h"
#include "common/table_place.h"
#include "engine/table.h"
#include "store/schema.h"

namespace voltrell::events {

QString GETNEXTREFNO(engine::Table& assets) {
  const common::TablePlace place(assets);
  assets.setOrder(store::POPASS4);
  assets.goBottom();
  std::int64_t greatest = 0;
  if (!assets.eof()) greatest = common::leadingNumber(assets.text(store::fields::REFNO));
  place.restore();
  // With 41 as the greatest, "0042" gets six blanks before it; 9999 gives "10000", already past
  // the zero padding.
  return QString::number(greatest + 1)
      .rightJustified(4, QLatin1Char('0'))
      .rightJustified(kReferenceWidth, QLatin1Char(' '));
}

QString alignedReference(const QString& typed) {
  return typed.trimmed().left(kReferenceWidth).rightJustified(kReferenceWidth, QLatin1Char(' '));
}

}  // namespace voltrell::events

#pragma once
// Typed values of one field read straight from a record's bytes, as key expressions see
// them: character fields padded, numbers parsed from their text; a NULL field gives the value
// of its stored bytes.

#include <string>

#include "engine/field.h"
#include "engine/value.h"

namespace voltrell::engine::cdx {

// Whether key expressions can use a field of this type.
bool indexableField(const Field& field);
// Character, date, logical, number (double), integer (int64) or datetime value of the field.
Value readField(const RecordView& record, const Field& field);

}  // namespace voltrell::engine::cdx

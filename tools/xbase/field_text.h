#pragma once
// Field values as text in the xbase tool's CSV conventions (UTF-8): character values with
// their trailing blanks removed, dates YYYY-MM-DD, datetimes YYYY-MM-DD HH:MM:SS.mmm,
// logicals T/F, numbers with the field's decimals, memo text, binary values as hex;
// the empty date, NULL and an empty memo are empty text.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/codepage.h"
#include "engine/field.h"
#include "engine/table.h"
#include "engine/value.h"

namespace voltrell::xbase {

class FieldTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value of `field` in the table's current record.
std::string fieldText(const engine::Table& table, const engine::Field& field,
                      engine::CodePage page);

// The value to store for `text`, or nothing for empty text (the field keeps its blank value).
// Throws FieldTextError saying why a value does not fit the field or its code page.
std::optional<engine::Value> parseFieldText(std::string_view text, const engine::Field& field,
                                            engine::CodePage page);

// "C(10)", "N(8,2)", "D" ... as the field list of `xbase create` writes a field.
std::string fieldTypeText(const engine::Field& field);

}  // namespace voltrell::xbase

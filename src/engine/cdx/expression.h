#pragma once
// Key and FOR expressions: compiled once from the text stored in a tag, then evaluated on
// record bytes. Knows field names (any case), + and - , comparisons, .AND./.OR./.NOT., and
// UPPER, LOWER, DTOS, STR, SUBSTR, LEFT, RIGHT, ALLTRIM, LTRIM, RTRIM, TRIM, DELETED; UPPER and
// LOWER map letters by the table's code page. Text it cannot compile throws EngineError
// BadExpression naming the expression.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codepage.h"
#include "engine/field.h"
#include "engine/value.h"

namespace voltrell::engine::cdx {

enum class KeyType { Character, Number, Date, Logical, Integer, DateTime };

class Expression {
 public:
  struct Node;
  static Expression compile(std::string_view text, const std::vector<Field>& fields,
                            const LetterCase& letters);
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  const std::string& text() const { return text_; }
  KeyType type() const;
  // Key length a new tag gets: the character width, 8 for numbers, dates and datetimes, 4 for
  // a bare integer field, 1 for logicals.
  int keyLength() const;
  // Whether a tag of this key length holds the expression's keys: keyLength(), or 8 for a
  // bare integer field (the width another engine gives such a tag).
  bool fitsKeyLength(int keyLength) const;
  Value evaluate(const RecordView& record) const;
  bool test(const RecordView& record) const;  // logical result; throws unless logical
  // The fields whose stored bytes the result holds unchanged, each with its offset in the
  // result: character fields, and date fields under DTOS, among the leading terms of a
  // concatenation whose widths never vary (fields, DTOS, STR, and UPPER, LOWER, LEFT, RIGHT,
  // SUBSTR of such terms).
  struct StoredField {
    const Field* field;
    std::size_t offset;
  };
  const std::vector<StoredField>& storedFields() const { return stored_; }
  // The key bytes of a record for a tag of keyLength: the result encoded (encodeKeyValue),
  // copied straight from the record when the result is nothing but fields as stored.
  std::string key(const RecordView& record, int keyLength) const;

 private:
  Expression(std::string text, std::unique_ptr<Node> root);
  std::string text_;
  std::unique_ptr<Node> root_;
  std::vector<StoredField> stored_;
  bool storedOnly_ = false;  // the result is its stored fields end to end
};

// The key bytes of `value` for a tag of `type` and keyLength (character values padded with
// blanks or cut; integers by width: 4 bytes flipped, 8 bytes as a number).
std::string encodeKeyValue(const Value& value, KeyType type, int keyLength);

}  // namespace voltrell::engine::cdx

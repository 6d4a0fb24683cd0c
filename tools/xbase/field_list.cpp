/*
 * Turns the text of a field list into field specifications in one left-to-right pass. Scanner
 * supplies words, numbers and punctuation, and parseFieldList asks for them in grammar order and
 * checks each field completely before it takes the next. The first fault ends the parse with an
 * exception, so a partial list is not returned.
 */
#include "field_list.h"

#include <cctype>
#include <optional>
#include <set>
#include <string>

namespace voltrell::xbase {
namespace {

using engine::FieldSpec;
using engine::FieldType;

// A cursor over the text that skips blanks before each token. It holds only a view, so the text
// must outlive it.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skipBlanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool atEnd() {
    skipBlanks();
    return at_ >= text_.size();
  }
  bool accept(char c) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Returns an empty string, and consumes nothing but blanks, when the next character cannot
  // belong to a word. Upper case here makes names and type letters independent of how they were
  // typed.
  std::string word() {
    skipBlanks();
    std::string out;
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_++])));
    }
    return out;
  }
  int number(const std::string& item) {
    const std::string digits = word();
    // At most three digits keeps std::stoi within range. As a whole word is read, "5X" is refused
    // rather than taken as 5.
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      throw FieldListError("field " + item + ": width must be a number");
    }
    return std::stoi(digits);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool validName(const std::string& name) {
  return !name.empty() && name.size() <= 10 && std::isalpha(static_cast<unsigned char>(name[0]));
}

std::optional<FieldType> typeOf(const std::string& letter) {
  static const std::string letters = "CNFDLMGIYBT";
  if (letter.size() != 1 || letters.find(letter[0]) == std::string::npos) return std::nullopt;
  // The enumerator values are the type letters themselves, so the cast is valid only after the
  // look-up above.
  return static_cast<FieldType>(letter[0]);
}

void checkWidth(FieldSpec& field) {
  const std::string& name = field.name;
  if (field.type == FieldType::Character && (field.length < 1 || field.length > 254)) {
    throw FieldListError("field " + name + ": character width must be 1 to 254");
  }
  if (field.type == FieldType::Numeric || field.type == FieldType::Float) {
    if (field.length < 1 || field.length > 20) {
      throw FieldListError("field " + name + ": numeric width must be 1 to 20");
    }
    // Two places are kept for the decimal point and one digit before it: N(5,3) passes, as 3 is
    // not more than 5 - 2, but N(5,4) is refused.
    if (field.decimals > 0 && field.decimals > field.length - 2) {
      throw FieldListError("field " + name + ": too many decimals for width " +
                           std::to_string(field.length));
    }
  }
}

}  // namespace

std::vector<FieldSpec> parseFieldList(std::string_view text) {
  Scanner in(text);
  std::vector<FieldSpec> fields;
  std::set<std::string> names;
  // The body runs before any comma is looked for, so an empty list or a trailing comma fails on
  // the missing name.
  do {
    FieldSpec field;
    field.name = in.word();
    if (!validName(field.name)) {
      throw FieldListError(
          "field " + std::to_string(fields.size() + 1) +
          ": a name of 1 to 10 letters, digits or _ starting with a letter is needed");
    }
    const std::string letter = in.word();
    const std::optional<FieldType> type = typeOf(letter);
    if (letter.empty()) throw FieldListError("field " + field.name + ": type letter expected");
    if (!type) throw FieldListError("field " + field.name + ": unknown type \"" + letter + "\"");
    field.type = *type;
    const bool sized = letter == "C" || letter == "N" || letter == "F";
    if (in.accept('(')) {
      if (!sized)
        throw FieldListError("field " + field.name + ": type " + letter + " takes no width");
      field.length = in.number(field.name);
      // For a C field the comma is left unread, so "C(10,2)" ends in the "')' expected" error
      // below.
      if (letter != "C" && in.accept(',')) field.decimals = in.number(field.name);
      if (!in.accept(')')) throw FieldListError("field " + field.name + ": ')' expected");
    } else if (sized) {
      throw FieldListError("field " + field.name + ": type " + letter + " needs a width, e.g. " +
                           letter + "(10)");
    }
    checkWidth(field);
    // Names are already upper case, so "code" and "CODE" count as the same field.
    if (!names.insert(field.name).second) {
      throw FieldListError("field " + field.name + " is given twice");
    }
    fields.push_back(field);
  } while (in.accept(','));
  // Leftover text means a missing comma, as in "A D B D", where the loop stops before the second
  // name.
  if (!in.atEnd()) {
    throw FieldListError("after field " + fields.back().name + ": ',' expected");
  }
  return fields;
}

}  // namespace voltrell::xbase

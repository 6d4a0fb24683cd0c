/*
 * Compiles key and FOR expressions into a tree of typed nodes, evaluates them for a record and
 * encodes the result as fixed-length key bytes. The parser settles types and text widths while
 * building the nodes, so evaluation can take the operand types for granted. The Expression
 * constructor then looks for terms whose bytes stand in the record as they do in the key, which
 * lets key() copy them instead of evaluating. Nodes point at the caller's fields and letter table,
 * so both must outlive the Expression and the field vector must not be reallocated.
 */
#include "engine/cdx/expression.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/cdx/field_reader.h"
#include "engine/cdx/key_encoding.h"
#include "engine/error.h"
#include "engine/text_case.h"

namespace voltrell::engine::cdx {

namespace {

// A new operation needs a case in Node::eval. If it yields text, fixedWidth needs one too, or it
// counts as varying in width and ends the search for stored fields.
enum class Op {
  Field,
  Literal,
  Deleted,
  Concat,
  Add,
  Subtract,
  Multiply,
  Divide,
  Negate,
  Equal,
  ExactEqual,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  And,
  Or,
  Not,
  Upper,
  Lower,
  Dtos,
  Str,
  Substr,
  Left,
  Right,
  AllTrim,
  LTrim,
  RTrim
};

// A value that holds no number counts as 0. Integers beyond 2^53 lose their lowest digits here.
double asNumber(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return 0;
}

std::string formatStr(double value, int length, int decimals) {
  double scale = std::pow(10.0, decimals);
  // Rounding first sends halves away from zero, where printing alone would usually round an exact
  // half to even: 2.5 with no decimals gives 3, not 2.
  double rounded = std::round(value * scale) / scale;
  char text[400];
  std::snprintf(text, sizeof text, "%*.*f", length, decimals, rounded);
  std::string out(text);
  // A number that does not fit becomes asterisks: 12345 at length 3 gives "***". A text cut off by
  // the buffer still has 399 characters, more than the longest allowed length of 255, so it ends
  // here as well.
  if (static_cast<int>(out.size()) > length)
    return std::string(static_cast<std::size_t>(length), '*');
  return out;
}

}  // namespace

struct Expression::Node {
  // The type is settled when the node is made and does not depend on the record.
  Op op = Op::Literal;
  KeyType type = KeyType::Character;
  int width = 0;  // character results: the static width
  // Points into the field vector given to compile; the node does not own it.
  const Field* field = nullptr;
  Value literal;
  std::vector<std::unique_ptr<Node>> args;
  std::vector<int> numbers;             // constant arguments of STR, SUBSTR, LEFT, RIGHT
  const LetterCase* letters = nullptr;  // UPPER and LOWER: the table's code page

  Value eval(const RecordView& record) const;
};

namespace {

using NodePtr = std::unique_ptr<Expression::Node>;

// Names are held in upper case, text constants without their delimiters, and dotted words such as
// .AND. with their dots.
struct Token {
  enum Kind { End, Name, Number, String, Symbol } kind = End;
  std::string text;
};

// Recursive descent with one token of look-ahead: token_ is the next token not yet used. Each
// level calls the one that binds tighter, from OR through AND, NOT, comparison, sum and product to
// the unary minus. A + B = C .AND. D therefore groups as ((A + B) = C) .AND. D.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<Field>& fields, const LetterCase& letters)
      : text_(text), fields_(fields), letters_(letters) {
    // Loads the first token, so a malformed start already throws from the constructor.
    advance();
  }

  NodePtr parse() {
    NodePtr root = parseOr();
    // Leftover tokens are an error. Comparisons do not chain, so A = B = C stops here at the
    // second "=".
    if (token_.kind != Token::End) fail("unexpected \"" + token_.text + "\"");
    return root;
  }

 private:
  // Marked as not returning, which lets the parse functions end with a call to it instead of a
  // return value.
  [[noreturn]] void fail(const std::string& why) const {
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::BadExpression,
                      "Cannot use the key expression \"" + std::string(text_) + "\": " + why);
  }

  void advance() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    // At the end of the text the token stays End, and further calls leave it so.
    token_ = Token{};
    if (pos_ >= text_.size()) return;
    char c = text_[pos_];
    auto isName = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t start = pos_;
      while (pos_ < text_.size() && isName(text_[pos_])) ++pos_;
      // Upper case makes keywords, functions and fields independent of case. Field names are
      // compared as they are, so they must be in upper case to be found.
      token_ = {Token::Name, toUpper(text_.substr(start, pos_ - start))};
      return;
    }
    // Tested before the dotted words, so that .5 is read as a number and .T. as a logical
    // constant.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && pos_ + 1 < text_.size() &&
         std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
      std::size_t start = pos_;
      while (pos_ < text_.size() &&
             (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
        ++pos_;
      }
      token_ = {Token::Number, std::string(text_.substr(start, pos_ - start))};
      return;
    }
    if (c == '\'' || c == '"' || c == '[') {
      // There is no escape sign; a text that holds one kind of quote has to use another delimiter,
      // as in [it's].
      char close = c == '[' ? ']' : c;
      std::size_t end = text_.find(close, pos_ + 1);
      if (end == std::string_view::npos) fail("a text constant is not closed");
      token_ = {Token::String, std::string(text_.substr(pos_ + 1, end - pos_ - 1))};
      pos_ = end + 1;
      return;
    }
    if (c == '.') {  // .T. .F. .AND. .OR. .NOT.
      std::size_t end = text_.find('.', pos_ + 1);
      if (end != std::string_view::npos) {
        std::string word = toUpper(text_.substr(pos_ + 1, end - pos_ - 1));
        if (word == "T" || word == "F" || word == "Y" || word == "N" || word == "AND" ||
            word == "OR" || word == "NOT") {
          token_ = {Token::Symbol, "." + word + "."};
          pos_ = end + 1;
          return;
        }
      }
      fail("unexpected \".\"");
    }
    // Two-character operators come first; otherwise "<=" would be split into "<" and "=".
    for (std::string_view two : {"==", "<>", "!=", "<=", ">="}) {
      if (text_.substr(pos_, 2) == two) {
        token_ = {Token::Symbol, std::string(two)};
        pos_ += 2;
        return;
      }
    }
    if (std::string_view("+-*/(),!#=<>$").find(c) != std::string_view::npos) {
      token_ = {Token::Symbol, std::string(1, c)};
      ++pos_;
      return;
    }
    fail(std::string("unexpected character '") + c + "'");
  }

  bool accept(std::string_view symbol) {
    // Text constants are left out on purpose: the constant 'OR' must not be taken for the
    // operator. Names are let in so that AND, OR and NOT work without dots.
    if ((token_.kind == Token::Symbol || token_.kind == Token::Name) && token_.text == symbol) {
      advance();
      return true;
    }
    return false;
  }

  void expect(std::string_view symbol) {
    if (!accept(symbol)) fail("expected \"" + std::string(symbol) + "\"");
  }

  static NodePtr make(Op op, KeyType type, std::vector<NodePtr> args, int width = 0) {
    auto node = std::make_unique<Expression::Node>();
    node->op = op;
    node->type = type;
    node->width = width;
    node->args = std::move(args);
    return node;
  }

  // Pushes the nodes one by one because a braced list would have to copy them, and a unique_ptr
  // cannot be copied.
  template <class... Nodes>
  static std::vector<NodePtr> operands(Nodes... nodes) {
    std::vector<NodePtr> args;
    (args.push_back(std::move(nodes)), ...);
    return args;
  }

  void require(const NodePtr& node, std::initializer_list<KeyType> types, const char* what) {
    for (KeyType t : types) {
      if (node->type == t) return;
    }
    fail(std::string(what));
  }

  // Integer and Number may be mixed wherever a number is wanted.
  static bool numeric(const NodePtr& n) {
    return n->type == KeyType::Number || n->type == KeyType::Integer;
  }

  NodePtr parseOr() {
    NodePtr left = parseAnd();
    // The loop groups from the left. Types are checked only once an operator is found, so a lone
    // text or number passes through unchanged.
    while (accept(".OR.") || accept("OR")) {
      NodePtr right = parseAnd();
      require(left, {KeyType::Logical}, ".OR. needs logical values");
      require(right, {KeyType::Logical}, ".OR. needs logical values");
      left = make(Op::Or, KeyType::Logical, operands(std::move(left), std::move(right)));
    }
    return left;
  }

  NodePtr parseAnd() {
    NodePtr left = parseNot();
    while (accept(".AND.") || accept("AND")) {
      NodePtr right = parseNot();
      require(left, {KeyType::Logical}, ".AND. needs logical values");
      require(right, {KeyType::Logical}, ".AND. needs logical values");
      left = make(Op::And, KeyType::Logical, operands(std::move(left), std::move(right)));
    }
    return left;
  }

  NodePtr parseNot() {
    if (accept("!") || accept(".NOT.") || accept("NOT")) {
      // Calling itself allows repeated NOTs. Because the level below is the comparison, NOT A = B
      // negates the whole comparison.
      NodePtr inner = parseNot();
      require(inner, {KeyType::Logical}, "NOT needs a logical value");
      return make(Op::Not, KeyType::Logical, operands(std::move(inner)));
    }
    return parseComparison();
  }

  NodePtr parseComparison() {
    NodePtr left = parseSum();
    static const std::pair<const char*, Op> ops[] = {
        {"==", Op::ExactEqual},   {"=", Op::Equal},    {"<>", Op::NotEqual},
        {"!=", Op::NotEqual},     {"#", Op::NotEqual}, {"<=", Op::LessEqual},
        {">=", Op::GreaterEqual}, {"<", Op::Less},     {">", Op::Greater}};
    for (const auto& [symbol, op] : ops) {
      if (!accept(symbol)) continue;
      NodePtr right = parseSum();
      // compareValues relies on this check: it takes the kind of the right value from the left
      // one. Date and DateTime count as different types here.
      bool same = left->type == right->type || (numeric(left) && numeric(right));
      if (!same) fail("a comparison needs values of one type");
      return make(op, KeyType::Logical, operands(std::move(left), std::move(right)));
    }
    return left;
  }

  NodePtr parseSum() {
    NodePtr left = parseProduct();
    while (true) {
      bool plus = accept("+");
      if (!plus && !accept("-")) return left;
      NodePtr right = parseProduct();
      // Types and widths are read before the operands are moved into args, since left and right
      // are empty after that.
      KeyType leftType = left->type;
      bool rightNumeric = numeric(right);
      int width = left->width + right->width;
      bool bothText = leftType == KeyType::Character && right->type == KeyType::Character;
      bool bothNumbers = numeric(left) && rightNumeric;
      std::vector<NodePtr> args = operands(std::move(left), std::move(right));
      if (plus && bothText) {
        // The widths add up, so texts of 10 and 5 give a key part of 15.
        left = make(Op::Concat, KeyType::Character, std::move(args), width);
      } else if (bothNumbers) {
        left = make(plus ? Op::Add : Op::Subtract, KeyType::Number, std::move(args));
      } else if (leftType == KeyType::Date && rightNumeric) {
        // The date has to stand on the left and the result is again a date. A number plus a date,
        // or one date minus another, is refused.
        left = make(plus ? Op::Add : Op::Subtract, KeyType::Date, std::move(args));
      } else {
        fail(plus ? "+ needs two texts, two numbers or a date and a number"
                  : "- needs two numbers or a date and a number");
      }
    }
  }

  NodePtr parseProduct() {
    NodePtr left = parseUnary();
    while (true) {
      bool times = accept("*");
      if (!times && !accept("/")) return left;
      NodePtr right = parseUnary();
      if (!numeric(left) || !numeric(right)) fail("* and / need numbers");
      // The result is a Number even for two Integers, so its key takes 8 bytes instead of 4.
      left = make(times ? Op::Multiply : Op::Divide, KeyType::Number,
                  operands(std::move(left), std::move(right)));
    }
  }

  NodePtr parseUnary() {
    if (accept("-")) {
      NodePtr inner = parseUnary();
      if (!numeric(inner)) fail("- needs a number");
      // A negated constant is no longer a Literal node, so constantInt refuses -1 as not constant.
      return make(Op::Negate, KeyType::Number, operands(std::move(inner)));
    }
    return parsePrimary();
  }

  // Lengths must be known at compile time because the static width of a text is made from them.
  // The value 2.0 is accepted; 2.5 and 256 are not.
  int constantInt(const NodePtr& node) {
    if (node->op != Op::Literal || !numeric(node)) fail("lengths must be whole constants");
    double v = asNumber(node->literal);
    if (v < 0 || v > 255 || v != std::floor(v)) fail("a length is out of range");
    return static_cast<int>(v);
  }

  // Called with the opening parenthesis already used. Arguments are complete expressions, and each
  // function checks their number before it touches them.
  NodePtr parseFunction(const std::string& name) {
    std::vector<NodePtr> args;
    if (!accept(")")) {
      do {
        args.push_back(parseOr());
      } while (accept(","));
      expect(")");
    }
    auto count = [&](std::size_t low, std::size_t high) {
      if (args.size() < low || args.size() > high)
        fail(name + "() has the wrong number of arguments");
    };
    if (name == "DELETED") {
      count(0, 0);
      return make(Op::Deleted, KeyType::Logical, {});
    }
    if (name == "UPPER" || name == "LOWER" || name == "ALLTRIM" || name == "LTRIM" ||
        name == "RTRIM" || name == "TRIM") {
      count(1, 1);
      require(args[0], {KeyType::Character}, "the function needs a text");
      Op op = name == "UPPER"     ? Op::Upper
              : name == "LOWER"   ? Op::Lower
              : name == "ALLTRIM" ? Op::AllTrim
              : name == "LTRIM"   ? Op::LTrim
                                  : Op::RTrim;
      // The width is read before args is moved away. For the trimming functions it is an upper
      // limit, not the exact length.
      int width = args[0]->width;
      NodePtr node = make(op, KeyType::Character, std::move(args), width);
      node->letters = &letters_;
      return node;
    }
    if (name == "DTOS") {
      count(1, 1);
      require(args[0], {KeyType::Date, KeyType::DateTime}, "DTOS() needs a date");
      return make(Op::Dtos, KeyType::Character, std::move(args), 8);
    }
    if (name == "STR") {
      count(1, 3);
      if (!numeric(args[0])) fail("STR() needs a number");
      int length = args.size() > 1 ? constantInt(args[1]) : 10;
      int decimals = args.size() > 2 ? constantInt(args[2]) : 0;
      if (length < 1) fail("STR() needs a length of at least 1");
      // The constants now live in numbers, so their nodes are dropped and only the value to format
      // stays.
      args.resize(1);
      auto node = make(Op::Str, KeyType::Character, std::move(args), length);
      node->numbers = {length, decimals};
      return node;
    }
    if (name == "SUBSTR") {
      count(2, 3);
      require(args[0], {KeyType::Character}, "SUBSTR() needs a text");
      int start = constantInt(args[1]);
      if (start < 1) fail("SUBSTR() starts at 1");
      // Counts the characters from start to the end of the text. For a width of 10, start 8 leaves
      // 3, so a requested length of 5 becomes 3; start 12 would leave -1 and is raised to 0.
      int available = std::max(0, args[0]->width - start + 1);
      int length = args.size() > 2 ? std::min(constantInt(args[2]), available) : available;
      args.resize(1);
      auto node = make(Op::Substr, KeyType::Character, std::move(args), length);
      node->numbers = {start, length};
      return node;
    }
    if (name == "LEFT" || name == "RIGHT") {
      count(2, 2);
      require(args[0], {KeyType::Character}, "the function needs a text");
      // Limited to the argument's width, so the static width does not promise more text than there
      // can be.
      int length = std::min(constantInt(args[1]), args[0]->width);
      args.resize(1);
      auto node =
          make(name == "LEFT" ? Op::Left : Op::Right, KeyType::Character, std::move(args), length);
      node->numbers = {length};
      return node;
    }
    fail("the function " + name + "() is not known");
  }

  NodePtr parsePrimary() {
    // A copy is needed because advance overwrites token_.
    Token t = token_;
    if (t.kind == Token::End) fail("the expression ends too early");
    if (t.kind == Token::Number) {
      advance();
      auto node = make(Op::Literal, KeyType::Number, {});
      node->literal = std::strtod(t.text.c_str(), nullptr);
      return node;
    }
    if (t.kind == Token::String) {
      advance();
      auto node = make(Op::Literal, KeyType::Character, {}, static_cast<int>(t.text.size()));
      node->literal = t.text;
      return node;
    }
    if (t.kind == Token::Symbol) {
      if (accept("(")) {
        NodePtr inner = parseOr();
        expect(")");
        // Parentheses leave no node behind, so a constant in parentheses still counts as a
        // constant.
        return inner;
      }
      if (t.text == ".T." || t.text == ".F." || t.text == ".Y." || t.text == ".N.") {
        advance();
        auto node = make(Op::Literal, KeyType::Logical, {});
        node->literal = t.text == ".T." || t.text == ".Y.";
        return node;
      }
      fail("unexpected \"" + t.text + "\"");
    }
    advance();
    // A name followed by a parenthesis is taken as a function even if a field bears the same name.
    if (accept("(")) return parseFunction(t.text);
    for (const Field& f : fields_) {
      // The first field with the name is taken; the column of null flags cannot be named in an
      // expression.
      if (f.name != t.text || f.type == FieldType::NullFlags) continue;
      if (!indexableField(f)) fail("the field " + f.name + " cannot be part of a key");
      KeyType type = KeyType::Character;
      int width = 0;
      switch (f.type) {
        case FieldType::Character:
        case FieldType::Varchar:
          width = f.length;
          break;
        case FieldType::Date:
          type = KeyType::Date;
          break;
        case FieldType::Logical:
          type = KeyType::Logical;
          break;
        case FieldType::Integer:
          type = KeyType::Integer;
          break;
        case FieldType::DateTime:
          type = KeyType::DateTime;
          break;
        default:
          // The field types not listed above that may be indexed are treated as numbers.
          type = KeyType::Number;
          break;
      }
      auto node = make(Op::Field, type, {}, width);
      node->field = &f;
      return node;
    }
    fail("no field is called " + t.text);
  }

  std::string_view text_;
  const std::vector<Field>& fields_;
  const LetterCase& letters_;
  std::size_t pos_ = 0;
  Token token_;
};

// Only blanks are removed, not tabs or other white space. A text of blanks becomes empty.
std::string trimLeft(std::string s) {
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

std::string trimRight(std::string s) {
  auto end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Returns -1, 0 or 1. Apart from numbers, both values must hold the same kind, or std::get throws.
int compareValues(const Value& a, const Value& b, bool exact) {
  if (const auto* sa = std::get_if<std::string>(&a)) {
    std::string left = *sa;
    std::string right = std::get<std::string>(b);
    if (!exact) {
      // Without exact, the left text is compared only up to the length of the right one: 'Smith' =
      // 'Sm' is true and 'Sm' = 'Smith' is false. The ordering operators follow the same rule, so
      // 'Smith' > 'Sm' is false.
      if (right.size() < left.size()) left.resize(right.size());
    } else {
      // For == the lengths count, but trailing blanks do not, so a padded field equals the bare
      // text.
      left = trimRight(left);
      right = trimRight(right);
    }
    return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
  }
  if (const auto* da = std::get_if<Date>(&a)) {
    Date db = std::get<Date>(b);
    return *da < db ? -1 : (*da == db ? 0 : 1);
  }
  if (const auto* ba = std::get_if<bool>(&a)) {
    bool bb = std::get<bool>(b);
    return *ba == bb ? 0 : (*ba ? 1 : -1);
  }
  if (const auto* ta = std::get_if<DateTime>(&a)) {
    const auto& tb = std::get<DateTime>(b);
    if (ta->date != tb.date) return ta->date < tb.date ? -1 : 1;
    return ta->milliseconds < tb.milliseconds ? -1 : (ta->milliseconds == tb.milliseconds ? 0 : 1);
  }
  double x = asNumber(a);
  double y = asNumber(b);
  return x < y ? -1 : (x == y ? 0 : 1);
}

}  // namespace

Value Expression::Node::eval(const RecordView& record) const {
  // These helpers evaluate an operand only when called, and again at each call, so a value needed
  // twice is kept in a local.
  auto text = [&](std::size_t i) { return std::get<std::string>(args[i]->eval(record)); };
  auto number = [&](std::size_t i) { return asNumber(args[i]->eval(record)); };
  auto logical = [&](std::size_t i) { return std::get<bool>(args[i]->eval(record)); };
  switch (op) {
    case Op::Field:
      return readField(record, *field);
    case Op::Literal:
      return literal;
    case Op::Deleted:
      return record.deleted();
    case Op::Concat:
      return text(0) + text(1);
    case Op::Add:
    case Op::Subtract: {
      double sign = op == Op::Add ? 1 : -1;
      if (type == KeyType::Date) {
        Date d = std::get<Date>(args[0]->eval(record));
        // The cast drops the fraction towards zero, so adding 1.9 to a date moves it by one day.
        return d.addDays(static_cast<std::int64_t>(sign * number(1)));
      }
      return number(0) + sign * number(1);
    }
    case Op::Multiply:
      return number(0) * number(1);
    case Op::Divide: {
      double divisor = number(1);
      // Division by zero gives 0, so such a record still gets a key.
      return divisor == 0 ? 0.0 : number(0) / divisor;
    }
    case Op::Negate:
      return -number(0);
    case Op::Equal:
    case Op::ExactEqual:
    case Op::NotEqual:
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual: {
      int c = compareValues(args[0]->eval(record), args[1]->eval(record), op == Op::ExactEqual);
      switch (op) {
        case Op::Equal:
        case Op::ExactEqual:
          return c == 0;
        case Op::NotEqual:
          return c != 0;
        case Op::Less:
          return c < 0;
        case Op::LessEqual:
          return c <= 0;
        case Op::Greater:
          return c > 0;
        default:
          return c >= 0;
      }
    }
    case Op::And:
      // The right side is not evaluated when the left one decides the result; Or works the same
      // way.
      return logical(0) && logical(1);
    case Op::Or:
      return logical(0) || logical(1);
    case Op::Not:
      return !logical(0);
    case Op::Upper:
      return letters->upper(text(0));
    case Op::Lower:
      return letters->lower(text(0));
    case Op::Dtos: {
      Value v = args[0]->eval(record);
      // Only the date part of a DateTime enters the text, so all times of one day give the same
      // key part.
      if (const auto* t = std::get_if<DateTime>(&v)) return t->date.dtos();
      return std::get<Date>(v).dtos();
    }
    case Op::Str:
      return formatStr(number(0), numbers[0], numbers[1]);
    case Op::Substr: {
      std::string s = text(0);
      auto start = static_cast<std::size_t>(numbers[0] - 1);
      // The text may be shorter than its static width, for instance after ALLTRIM, and substr
      // throws for a start beyond the end. SUBSTR(ALLTRIM(NAME), 8) on "Bob" therefore gives an
      // empty text.
      return start >= s.size() ? std::string()
                               : s.substr(start, static_cast<std::size_t>(numbers[1]));
    }
    case Op::Left:
      return text(0).substr(0, static_cast<std::size_t>(numbers[0]));
    case Op::Right: {
      std::string s = text(0);
      // Counted from the end of the text as it is for this record, which may be shorter than the
      // static width.
      auto n = std::min(s.size(), static_cast<std::size_t>(numbers[0]));
      return s.substr(s.size() - n);
    }
    case Op::AllTrim:
      return trimRight(trimLeft(text(0)));
    case Op::LTrim:
      return trimLeft(text(0));
    case Op::RTrim:
      return trimRight(text(0));
  }
  // Each operation has returned by now; the function only needs a final value.
  return literal;
}

namespace {

// The field a term yields as stored: a character field, or a date field under DTOS (a date
// is stored as its DTOS text).
const Field* storedField(const Expression::Node& node) {
  const Expression::Node& inner = node.op == Op::Dtos ? *node.args[0] : node;
  // A nullable field is refused because its own bytes do not tell whether the value is null.
  if (inner.op != Op::Field || inner.field->isNullable()) return nullptr;
  // DTOS over a DateTime field fails this type test and is evaluated instead.
  const FieldType wanted = node.op == Op::Dtos ? FieldType::Date : FieldType::Character;
  return inner.field->type == wanted ? inner.field : nullptr;
}

// Whether a character result always has exactly its static width.
bool fixedWidth(const Expression::Node& node) {
  switch (node.op) {
    case Op::Field:
      // A Varchar is not fixed, as its value may be shorter than the field.
      return node.field->type == FieldType::Character;
    case Op::Literal:
      return node.type == KeyType::Character;
    case Op::Dtos:
    case Op::Str:
      return true;
    case Op::Upper:
    case Op::Lower:
    case Op::Left:
    case Op::Right:
    case Op::Substr:
      // With a fixed argument the length is exact, because parseFunction has already limited it to
      // the characters available.
      return fixedWidth(*node.args[0]);
    case Op::Concat:
      return fixedWidth(*node.args[0]) && fixedWidth(*node.args[1]);
    default:
      // The trimming functions give a length that changes with the record.
      return false;
  }
}

void concatTerms(const Expression::Node& node, std::vector<const Expression::Node*>& out) {
  // Flattens nested concatenations from left to right, so (A + B) + C gives A, B, C in key order.
  if (node.op != Op::Concat) return out.push_back(&node);
  concatTerms(*node.args[0], out);
  concatTerms(*node.args[1], out);
}

}  // namespace

Expression::Expression(std::string text, std::unique_ptr<Node> root)
    : text_(std::move(text)), root_(std::move(root)) {
  std::vector<const Node*> terms;
  if (root_->type == KeyType::Character) concatTerms(*root_, terms);
  std::size_t offset = 0;
  // Stays true only if each term is a stored field; a key that is not text has no terms and starts
  // as false.
  storedOnly_ = !terms.empty();
  for (const Node* term : terms) {
    const Field* field = storedField(*term);
    // The offset holds because the terms before this one are of fixed width. For CITY (10) +
    // UPPER(NAME) (20) + DTOS(BORN), CITY is noted at 0 and BORN at 30, though the middle term
    // makes storedOnly_ false.
    if (field) stored_.push_back({field, offset});
    storedOnly_ = storedOnly_ && field != nullptr;
    // Past a term of varying width no offset is known. Such a term is not a stored field either,
    // so storedOnly_ is already false when the loop stops early.
    if (!fixedWidth(*term)) break;
    offset += static_cast<std::size_t>(term->width);
  }
}
// Defaulted here, where Node is a complete type, because unique_ptr needs that to delete it.
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::compile(std::string_view text, const std::vector<Field>& fields,
                               const LetterCase& letters) {
  // The parser only views the text, which is enough since it ends with this call; the Expression
  // gets its own copy.
  Parser parser(text, fields, letters);
  return Expression(std::string(text), parser.parse());
}

KeyType Expression::type() const { return root_->type; }

int Expression::keyLength() const {
  switch (root_->type) {
    case KeyType::Character:
      return root_->width;
    case KeyType::Logical:
      return 1;
    case KeyType::Integer:
      // A plain integer field takes 4 bytes.
      return root_->op == Op::Field ? 4 : 8;
    default:
      return 8;
  }
}

bool Expression::fitsKeyLength(int length) const {
  // An integer key may also be 8 bytes long; encodeKeyValue then writes it in the form of a
  // Number.
  return length == keyLength() || (root_->type == KeyType::Integer && length == 8);
}

Value Expression::evaluate(const RecordView& record) const { return root_->eval(record); }

bool Expression::test(const RecordView& record) const {
  if (root_->type != KeyType::Logical) {
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::BadExpression,
                      "The FOR expression \"" + text_ + "\" is not a logical expression");
  }
  return std::get<bool>(root_->eval(record));
}

std::string Expression::key(const RecordView& record, int keyLength) const {
  // The copied fields have to fill the key exactly. If the tag's key length differs from the
  // width, the value must be padded or cut by encodeKeyValue.
  if (storedOnly_ && root_->width == keyLength) {
    std::string out(static_cast<std::size_t>(keyLength), ' ');
    bool copied = true;
    for (const StoredField& stored : stored_) {
      const Field& f = *stored.field;
      const auto length = static_cast<std::size_t>(f.length);
      if (f.offset + length > record.bytes.size()) {
        copied = false;  // a short record: its fields read as blanks
        break;
      }
      const auto* bytes = reinterpret_cast<const char*>(record.bytes.data() + f.offset);
      if (f.type == FieldType::Date) {
        // DTOS gives the stored text only for a valid or empty date.
        const std::string_view text(bytes, length);
        const auto date = Date::fromDtos(text);
        // The bytes are copied only if DTOS would give back the same text. A stored text that is
        // not a date is compared with eight blanks, differs from them and goes to the full
        // evaluation.
        if ((date ? date->dtos() : std::string(8, ' ')) != text) {
          copied = false;
          break;
        }
      }
      std::memcpy(out.data() + stored.offset, bytes, length);
    }
    // After a failure the partly filled key is dropped and the whole key is evaluated, so both
    // ways give the same bytes.
    if (copied) return out;
  }
  return encodeKeyValue(evaluate(record), type(), keyLength);
}

// Serves record keys as well as search values from CdxTag::encodeKey, so the value may not fit the
// key's type. It then falls back to an empty text, false, an empty date or 0 instead of throwing.
std::string encodeKeyValue(const Value& value, KeyType type, int keyLength) {
  const auto length = static_cast<std::size_t>(keyLength);
  switch (type) {
    case KeyType::Character: {
      std::string s =
          std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : std::string();
      // Pads or cuts to the key length: at length 5, "AB" gets three blanks and "ABCDEFG" becomes
      // "ABCDE".
      s.resize(length, ' ');
      return s;
    }
    case KeyType::Logical: {
      bool b = std::holds_alternative<bool>(value) && std::get<bool>(value);
      return std::string(length, b ? 'T' : 'F');
    }
    case KeyType::Date:
      // A DateTime searched in a date key loses its time of day.
      if (const auto* t = std::get_if<DateTime>(&value)) return dateKey(t->date);
      return dateKey(std::holds_alternative<Date>(value) ? std::get<Date>(value) : Date{});
    case KeyType::DateTime:
      // A plain date stands for the start of its day, with 0 milliseconds.
      if (const auto* d = std::get_if<Date>(&value)) return dateTimeKey(DateTime{*d, 0});
      return dateTimeKey(std::holds_alternative<DateTime>(value) ? std::get<DateTime>(value)
                                                                 : DateTime{});
    case KeyType::Integer:
      if (keyLength == 4) {
        // Whole numbers go in directly, without passing through double. Other values are rounded
        // to the nearest integer, halves away from zero, so 2.5 is encoded as 3.
        if (const auto* i = std::get_if<std::int64_t>(&value)) return integerKey(*i);
        return integerKey(static_cast<std::int64_t>(std::llround(asNumber(value))));
      }
      return numberKey(asNumber(value));
    case KeyType::Number:
      return numberKey(asNumber(value));
  }
  return std::string(length, ' ');
}

}  // namespace voltrell::engine::cdx

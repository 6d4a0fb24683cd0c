#include "engine/cdx/tag_keys.h"

#include <algorithm>

#include "engine/cdx/cdx_format.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

char padFor(const Expression& key) { return key.type() == KeyType::Character ? ' ' : '\0'; }

}  // namespace

PreparedTag prepareTag(const TagSpec& spec, const std::vector<Field>& fields) {
  PreparedTag p;
  p.name = spec.name;
  auto key = std::make_shared<Expression>(Expression::compile(spec.expression, fields));
  int keyLength = key->keyLength();
  if (keyLength < 1 || keyLength > kMaxKeyLength) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::BadExpression,
                      "The key expression \"" + spec.expression + "\" gives keys of " +
                          std::to_string(keyLength) + " bytes; a key holds 1 to 240");
  }
  if (!spec.forClause.empty()) {
    auto filter = std::make_shared<Expression>(Expression::compile(spec.forClause, fields));
    if (filter->type() != KeyType::Logical) {
      throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::BadExpression,
                        "The FOR expression \"" + spec.forClause + "\" is not logical");
    }
    p.filter = filter;
  }
  p.header.keyLength = keyLength;
  p.header.options = static_cast<std::uint8_t>(option::kCompact | option::kCompound |
                                               (spec.unique ? option::kUnique : 0) |
                                               (spec.forClause.empty() ? 0 : option::kForClause));
  p.header.descending = spec.descending;
  p.header.expression = spec.expression;
  p.header.forClause = spec.forClause;
  p.pad = padFor(*key);
  p.key = key;
  return p;
}

PreparedTag prepareExisting(const CdxTag& tag, const std::vector<Field>& fields) {
  PreparedTag p;
  p.name = tag.info().name;
  p.header = tag.header();
  if (!tag.evaluable()) return p;
  p.key = std::make_shared<Expression>(Expression::compile(p.header.expression, fields));
  if (!p.header.forClause.empty()) {
    p.filter = std::make_shared<Expression>(Expression::compile(p.header.forClause, fields));
  }
  p.pad = padFor(*p.key);
  return p;
}

std::vector<std::vector<Entry>> collectAllKeys(const std::vector<PreparedTag>& tags,
                                               const RecordSource& records,
                                               std::uint32_t& count) {
  std::vector<std::vector<Entry>> keys(tags.size());
  RecordView view;
  count = 0;
  for (std::uint32_t recno = 1; records(recno, view); ++recno) {
    count = recno;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      const PreparedTag& t = tags[i];
      if (!t.key || (t.filter && !t.filter->test(view))) continue;
      keys[i].push_back(
          Entry{encodeKeyValue(t.key->evaluate(view), t.key->type(), t.header.keyLength), recno, 0});
    }
  }
  for (std::size_t i = 0; i < tags.size(); ++i) {
    auto& list = keys[i];
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    if ((tags[i].header.options & option::kUnique) != 0) {
      list.erase(std::unique(list.begin(), list.end(),
                             [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                 list.end());
    }
  }
  return keys;
}

}  // namespace voltrell::engine::cdx

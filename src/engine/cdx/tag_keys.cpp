#include "engine/cdx/tag_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/cdx/cdx_format.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

char padFor(const Expression& key) { return key.type() == KeyType::Character ? ' ' : '\0'; }

// Unsigned byte order of n bytes, eight at a time as big-endian numbers.
int compareBytes(const char* a, const char* b, std::size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y ? -1 : 1;
  }
  for (; n > 0; ++a, ++b, --n) {
    if (*a != *b) return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
  }
  return 0;
}

// Sorts by (key, record). Most comparisons are settled by the first eight key bytes, held
// as one big-endian number beside each entry's place; the rest are compared in place.
void sortEntries(std::vector<Entry>& entries) {
  struct Item {
    std::uint64_t head;
    const char* key;  // the entry's key bytes, all of one length in a tag
    std::uint32_t index;
  };
  std::vector<Item> items;
  items.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint64_t head = 0;
    const std::string& key = entries[i].key;
    for (std::size_t b = 0; b < 8; ++b) {
      head = (head << 8) | (b < key.size() ? static_cast<std::uint8_t>(key[b]) : 0u);
    }
    items.push_back(Item{head, key.data(), static_cast<std::uint32_t>(i)});
  }
  const std::size_t length = entries.empty() ? 0 : entries.front().key.size();
  const std::size_t rest = length > 8 ? length - 8 : 0;
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.head != b.head) return a.head < b.head;
    int c = compareBytes(a.key + 8, b.key + 8, rest);
    return c != 0 ? c < 0 : entries[a.index].recno < entries[b.index].recno;
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (const Item& item : items) sorted.push_back(std::move(entries[item.index]));
  entries = std::move(sorted);
}

bool keyLengthFits(int keyLength) { return keyLength >= 1 && keyLength <= kMaxKeyLength; }

std::string keyLengthProblem(const std::string& expression, int keyLength) {
  return "The key expression \"" + expression + "\" gives keys of " + std::to_string(keyLength) +
         " bytes; a key holds 1 to 240";
}

}  // namespace

PreparedTag prepareTag(const TagSpec& spec, const std::vector<Field>& fields,
                       const LetterCase& letters) {
  PreparedTag p;
  p.name = spec.name;
  auto key = std::make_shared<Expression>(Expression::compile(spec.expression, fields, letters));
  const int keyLength = key->keyLength();
  if (!keyLengthFits(keyLength)) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::BadExpression,
                      keyLengthProblem(spec.expression, keyLength));
  }
  if (!spec.forClause.empty()) {
    auto filter =
        std::make_shared<Expression>(Expression::compile(spec.forClause, fields, letters));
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

PreparedTag prepareExisting(const CdxTag& tag, const std::vector<Field>& fields,
                            const LetterCase& letters) {
  PreparedTag p;
  p.name = tag.info().name;
  p.header = tag.header();
  if (!tag.evaluable()) return p;
  p.key = std::make_shared<Expression>(Expression::compile(p.header.expression, fields, letters));
  if (!p.header.forClause.empty()) {
    p.filter =
        std::make_shared<Expression>(Expression::compile(p.header.forClause, fields, letters));
  }
  p.pad = padFor(*p.key);
  return p;
}

PreparedTag prepareRebuild(const CdxTag& tag, const std::vector<Field>& fields,
                           const LetterCase& letters, std::string& problem) {
  problem = tag.problem();
  PreparedTag p = prepareExisting(tag, fields, letters);
  if (p.key && !keyLengthFits(p.key->keyLength())) {
    problem = keyLengthProblem(p.header.expression, p.key->keyLength());
    p.key.reset();
    p.filter.reset();
  }
  if (p.key && !p.key->fitsKeyLength(p.header.keyLength)) p.header.keyLength = p.key->keyLength();
  return p;
}

std::vector<std::vector<Entry>> collectAllKeys(const std::vector<PreparedTag>& tags,
                                               const RecordSource& records, std::uint32_t& count) {
  std::vector<std::vector<Entry>> keys(tags.size());
  RecordView view;
  count = 0;
  for (std::uint32_t recno = 1; records(recno, view); ++recno) {
    count = recno;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      const PreparedTag& t = tags[i];
      if (!t.key || (t.filter && !t.filter->test(view))) continue;
      keys[i].push_back(Entry{t.key->key(view, t.header.keyLength), recno, 0});
    }
  }
  for (std::size_t i = 0; i < tags.size(); ++i) {
    auto& list = keys[i];
    sortEntries(list);
    if ((tags[i].header.options & option::kUnique) != 0) {
      list.erase(std::unique(list.begin(), list.end(),
                             [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                 list.end());
    }
  }
  return keys;
}

}  // namespace voltrell::engine::cdx

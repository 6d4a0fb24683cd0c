/*
 * Gives a table its record order through one B+tree whose keys come from a compiled key expression
 * and an optional FOR filter. Reads go through read(), where the index is refreshed before the
 * tree is used; the entry handed out is kept in lastVisited_, so the next step can start there
 * instead of searching. When that entry is no longer usable, locate finds the place again by key.
 * Updates take the old and new key of a record, as keyOf gives them, to apply, which tests no
 * collation itself; requireWritable is the check for that.
 */
#include "engine/cdx/cdx_tag.h"

#include "engine/cdx/cdx_format.h"
#include "engine/cdx/leaf_walk.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

// Text keys are filled up with blanks, so the tree gets a blank for them and a zero byte for the
// other types. A null key, left by an expression that did not compile, counts as text.
char padFor(const Expression* key) {
  return key == nullptr || key->type() == KeyType::Character ? ' ' : '\0';
}

std::optional<std::uint32_t> recnoAt(const std::optional<Tree::Position>& at) {
  if (!at) return std::nullopt;
  return at->recno();
}

}  // namespace

CdxTag::CdxTag(PageStore& store, std::function<void()> refresh, std::uint32_t headerOffset,
               const TagHeader& header, std::string name, const std::vector<Field>& fields,
               const LetterCase& letters)
    : store_(store),
      refresh_(std::move(refresh)),
      headerOffset_(headerOffset),
      collation_(header.collation),
      tree_(store, header.root, header.keyLength, ' ') {
  info_.name = std::move(name);
  info_.expression = header.expression;
  info_.forClause = header.forClause;
  info_.descending = header.descending;
  info_.unique = (header.options & option::kUnique) != 0;
  info_.keyLength = header.keyLength;
  // An EngineError from compiling does not leave the constructor. Its message is kept in problem_,
  // and requireEvaluable reports it when the tag is used.
  try {
    key_ = std::make_unique<Expression>(Expression::compile(header.expression, fields, letters));
    if (!info_.forClause.empty()) {
      for_ = std::make_unique<Expression>(Expression::compile(info_.forClause, fields, letters));
      // Checked once here, so that Expression::test does not throw for its type while records are
      // being filtered.
      if (for_->type() != KeyType::Logical) {
        throw EngineError(ErrorKind::Unsupported, ErrorNumber::BadExpression,
                          "The FOR expression \"" + info_.forClause + "\" is not logical");
      }
    }
    // A field counts only if it ends inside the key. With a key length of 10, a field of 8 at
    // offset 0 is kept (8 <= 10), while one of 5 at offset 8 would end at 13 and is left out.
    for (const auto& stored : key_->storedFields()) {
      if (stored.offset + static_cast<std::size_t>(stored.field->length) <=
          static_cast<std::size_t>(info_.keyLength))
        storedFields_.push_back(stored);
    }
  } catch (const EngineError& e) {
    // The key goes too when only the FOR clause failed: without the filter, keys would be made for
    // records that do not belong in the tag. evaluable() and requireEvaluable look at key_ alone.
    key_.reset();
    for_.reset();
    problem_ = e.message();
  }
  // The filler depends on the key's type, which is known only after compiling, so the tree made in
  // the initialiser list is replaced here.
  tree_ = Tree(store, header.root, header.keyLength, padFor(key_.get()));
}

void CdxTag::requireLive() const {
  if (gone) {
    throw EngineError(ErrorKind::NotFound, ErrorNumber::TagNotFound,
                      "Tag " + info_.name + " no longer exists", store_.name());
  }
}

// The deleted state is tested first, so a deleted tag reports TagNotFound even if its expression
// was unusable as well.
void CdxTag::requireEvaluable() const {
  requireLive();
  if (key_ == nullptr) {
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::BadExpression,
                      "Tag " + info_.name + " cannot be used: " + problem_, store_.name());
  }
}

// The refusal is joined straight to the collation name, so it has to bring its own leading space
// or punctuation.
void CdxTag::requireMachine(const char* refusal) const {
  if (!machine()) {
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::Unsupported,
                      "Tag " + info_.name + " uses the collation " + collation_ + refusal,
                      store_.name());
  }
}

void CdxTag::requireWritable() const {
  requireEvaluable();
  requireMachine("; only MACHINE tags can be updated");
}

// An empty result means that the FOR clause leaves the record out of the tag. It is not a failure,
// and apply takes it as "no entry".
std::optional<std::string> CdxTag::keyOf(const RecordView& record) const {
  requireEvaluable();
  if (for_ && !for_->test(record)) return std::nullopt;
  return key_->key(record, info_.keyLength);
}

std::string CdxTag::encodeKey(const Value& value) const {
  requireEvaluable();
  std::string key = encodeKeyValue(value, key_->type(), info_.keyLength);
  if (key_->type() == KeyType::Character) {
    // A search text is cut back to its own length after padding, so that seek can match it as a
    // prefix. With a key length of 10, "AB" is encoded with 8 blanks and then cut to 2 bytes,
    // while a text of 12 stays at 10.
    if (const auto* s = std::get_if<std::string>(&value))
      key.resize(std::min(key.size(), s->size()));
  }
  return key;
}

// Fields are matched by offset and length, not by address, so a copy of the Field works too. For
// another collation there is no answer, since the key need not hold the field's own bytes.
std::optional<std::size_t> CdxTag::keyOffsetOf(const Field& field) const {
  if (!machine()) return std::nullopt;
  for (const auto& stored : storedFields_) {
    if (stored.field->offset == field.offset && stored.field->length == field.length)
      return stored.offset;
  }
  return std::nullopt;
}

// Neither refreshes nor tests whether the leaf is current: this is the key as it stood when the
// entry was visited. The result is a view, so use it before the cursor moves again.
std::optional<std::string_view> CdxTag::handedOutKey(std::uint32_t recno) const {
  if (gone || !lastVisited_ || lastVisited_->recno() != recno) return std::nullopt;
  return lastVisited_->leaf->entries.key(lastVisited_->index);
}

std::unique_ptr<TagLeafWalk> CdxTag::walk(bool forward) {
  return std::make_unique<LeafWalk>(*this, forward);
}

// Storing an empty position forgets the cursor, so a later step from any record has to search by
// key.
std::optional<std::uint32_t> CdxTag::remember(std::optional<Tree::Position> at) {
  lastVisited_ = std::move(at);
  return recnoAt(lastVisited_);
}

bool CdxTag::stepInLeaf(std::uint32_t recno, bool towardsHigherKeys) {
  if (!lastVisited_ || lastVisited_->recno() != recno || !tree_.isCurrent(*lastVisited_))
    return false;
  Tree::Position& at = *lastVisited_;
  // The bounds are tested before the index changes. In a leaf of 5 entries, index 4 towards higher
  // keys gives 5 >= 5 and the step is refused, leaving the neighbouring leaf to moveFrom.
  if (towardsHigherKeys ? at.index + 1 >= at.leaf->entries.size() : at.index == 0) return false;
  towardsHigherKeys ? ++at.index : --at.index;
  return true;
}

template <class Operation>
auto CdxTag::read(Operation&& operation, Freshness freshness) -> decltype(operation()) {
  try {
    return store_.reading(operation, freshness);
  } catch (const EngineError& e) {
    // Only index damage is reworded to name the tag, with its kind and detail kept; other errors
    // pass through unchanged.
    if (e.number() != static_cast<int>(ErrorNumber::IndexCorrupt)) throw;
    throw EngineError(e.kind(), ErrorNumber::IndexCorrupt, "Tag " + info_.name + ": " + e.message(),
                      e.detail());
  }
}

void CdxTag::readBlock(const std::function<void()>& block) {
  read([&] {
    refresh_();
    requireEvaluable();
    block();
    return true;
  });
}

std::optional<std::uint32_t> CdxTag::first() {
  return read([&] {
    // The refresh comes before the check, so that a tag found gone by it is refused rather than
    // read.
    refresh_();
    requireEvaluable();
    // A descending tag uses the same ascending tree read backwards, so its first record is the
    // tree's last entry.
    return remember(ascending() ? tree_.first() : tree_.last());
  });
}

std::optional<std::uint32_t> CdxTag::last() {
  return read([&] {
    refresh_();
    requireEvaluable();
    return remember(ascending() ? tree_.last() : tree_.first());
  });
}

// Tries the cheapest way first: the remembered entry, then the record's computed key, then the
// remembered key. An inexact result is the first entry beyond the place sought, or none if that
// place is past the end.
CdxTag::Located CdxTag::locate(std::uint32_t recno, const RecordFetch& record) {
  if (key_ == nullptr || !machine()) {
    // Keys of another collation cannot be computed: find the record by walking the leaves.
    requireEvaluable();
    // This costs a walk over the entries up to the record, because there is no key to search with.
    auto at = tree_.first();
    while (at && at->entry().recno != recno) at = tree_.next(*at);
    return {at, at.has_value()};
  }
  // A cursor moving through the tag asks about the entry it was last given; it moves on from
  // there even when the record's key is no longer the entry's (another user changed the
  // record, or the index disagrees with the table), so that a walk always ends.
  const bool fromLast = lastVisited_ && lastVisited_->recno() == recno;
  if (fromLast && tree_.isCurrent(*lastVisited_)) return {lastVisited_, true};
  // The record is fetched only here, so a cursor whose remembered entry still holds needs no table
  // read.
  auto key = keyOf(record());
  std::optional<Tree::Position> at;
  if (key) {
    // Entries are ordered by key and then by record number, so among equal keys this lands on the
    // record's own entry or on the first one after it.
    at = tree_.lowerBound([&](const EntryRef& e) { return compareEntry(e, *key, recno) >= 0; });
    if (at && at->entry().recno == recno) return {at, true};
  }
  if (!fromLast) return {at, false};
  // The old entry is copied and used as the search key, so the cursor resumes where it stood and
  // not where the record's new key would put it.
  const Entry was = lastVisited_->entry().copy();
  auto again =
      tree_.lowerBound([&](const EntryRef& e) { return compareEntry(e, was.key, was.recno) >= 0; });
  return {again, again && compareEntry(again->entry(), was.key, was.recno) == 0};
}

void CdxTag::moveFrom(std::uint32_t recno, const RecordFetch& record, bool towardsHigherKeys) {
  refresh_();
  // A scan's step: from the entry handed out last to its neighbour in the same leaf.
  if (stepInLeaf(recno, towardsHigherKeys)) return;
  auto [at, exact] = locate(recno, record);
  if (towardsHigherKeys) {
    // An inexact position is already the next higher entry, and stepping on would skip it. If B is
    // gone from A, B, C, locate gives C: going higher returns C, going lower returns the one
    // before it, A.
    remember(!at ? std::nullopt : exact ? tree_.next(*at) : at);
  } else {
    // No position means that all entries lie below the place sought, so the nearest lower one is
    // the tree's last.
    remember(at ? tree_.previous(*at) : tree_.last());
  }
}

// The step runs inside the read and the record number is taken after it: an optional
// handed back through the read wrapper costs more than the in-leaf step itself.
std::optional<std::uint32_t> CdxTag::after(std::uint32_t recno, const RecordFetch& record) {
  read(
      [&] {
        moveFrom(recno, record, ascending());
        return true;
      },
      Freshness::Recent);
  return recnoAt(lastVisited_);
}

std::optional<std::uint32_t> CdxTag::before(std::uint32_t recno, const RecordFetch& record) {
  read(
      [&] {
        // In a descending tag the record before this one has the higher key, so the direction is
        // the opposite of the one in after().
        moveFrom(recno, record, !ascending());
        return true;
      },
      Freshness::Recent);
  return recnoAt(lastVisited_);
}

std::optional<std::uint32_t> CdxTag::seek(std::string_view key) {
  return read([&]() -> std::optional<std::uint32_t> {
    refresh_();
    requireEvaluable();
    requireMachine(" and cannot be searched by key");
    // Bytes beyond the key length could not match an entry, so they are dropped before comparing.
    std::string wanted(key.substr(0, static_cast<std::size_t>(info_.keyLength)));
    const std::size_t n = wanted.size();
    std::optional<Tree::Position> at;
    if (ascending()) {
      // Only the first n bytes are compared, which makes this a prefix search: "AB" finds "AB1" as
      // the lowest match.
      at = tree_.lowerBound([&](const EntryRef& e) { return e.key.compare(0, n, wanted) >= 0; });
    } else {
      // A descending order begins with the highest match, so the search finds the first entry past
      // the prefix and steps back. With AA, AB1, AB2, AC and "AB" wanted, it finds AC and returns
      // AB2.
      auto beyond =
          tree_.lowerBound([&](const EntryRef& e) { return e.key.compare(0, n, wanted) > 0; });
      at = beyond ? tree_.previous(*beyond) : tree_.last();
    }
    // A miss returns before remember, so the cursor stays where it was.
    if (!at || at->entry().key.compare(0, n, wanted) != 0) return std::nullopt;
    return remember(at);
  });
}

void CdxTag::apply(std::uint32_t recno, const std::optional<std::string>& before,
                   const std::optional<std::string>& after, const RecordSource& records) {
  // This also covers a record that was outside the tag before and after the change.
  if (before == after) return;
  // A successor is sought only if this record really held the key. When remove finds nothing,
  // another record may hold it and must stay the only one.
  if (before && tree_.remove(*before, recno) && info_.unique) {
    RecordView view;
    // The table is scanned from record 1 until the source ends, so the lowest other record with
    // the key takes over. The changed record is skipped, since its new key is handled below.
    for (std::uint32_t r = 1; records(r, view); ++r) {
      if (r != recno && keyOf(view) == before) {
        tree_.insert(*before, r);
        break;
      }
    }
  }
  if (!after) return;
  if (info_.unique) {
    auto at = tree_.lowerBound([&](const EntryRef& e) { return e.key >= *after; });
    if (at && at->entry().key == *after) {
      // The lowest record number keeps a unique key. With record 3 as holder, record 4 gets no
      // entry; with record 9 as holder, 9 is removed and 4 goes in.
      if (at->entry().recno <= recno) return;
      std::uint32_t higher = at->entry().recno;
      tree_.remove(*after, higher);
    }
  }
  tree_.insert(*after, recno);
}

TagHeader CdxTag::header() const {
  TagHeader h;
  // Root and options are built from the present state: the root comes from the tree as it is now,
  // and only the unique and FOR bits vary.
  h.root = tree_.root();
  h.keyLength = info_.keyLength;
  h.options = static_cast<std::uint8_t>(option::kCompact | option::kCompound |
                                        (info_.unique ? option::kUnique : 0) |
                                        (info_.forClause.empty() ? 0 : option::kForClause));
  h.descending = info_.descending;
  h.collation = collation_;
  h.expression = info_.expression;
  h.forClause = info_.forClause;
  return h;
}

void CdxTag::moveTo(std::uint32_t headerOffset, std::uint32_t root) {
  headerOffset_ = headerOffset;
  // This has to precede the assignment, after which the old tree can no longer be reached through
  // tree_.
  tree_.retireNodes();  // a cursor's place in the old tree is found again by key
  tree_ = Tree(store_, root, info_.keyLength, padFor(key_.get()));
}

}  // namespace voltrell::engine::cdx

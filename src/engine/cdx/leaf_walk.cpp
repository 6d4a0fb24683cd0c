/*
 * Hands out a tag's entries block by block from a remembered place. The from... methods only
 * record where to begin; next() does the reading, stepping a copy of that place through the leaves
 * inside readBlock and storing it afterwards. Each step takes the next leaf either by the last
 * leaf's link or by a fresh search of the tree, and emit() copies the entries and writes the new
 * place. One of the starting methods has to be called again once the walk is over.
 */
#include "engine/cdx/leaf_walk.h"

#include "engine/cdx/cdx_format.h"
#include "engine/cdx/page_bytes.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

// A descending tag reverses the tree direction: walked forward it goes towards lower keys, walked
// backward towards higher ones.
LeafWalk::LeafWalk(CdxTag& tag, bool forward)
    : tag_(tag), treeForward_(forward == tag.ascending()) {}

void LeafWalk::corrupt(const std::string& what) const {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt, "Index is damaged: " + what,
                    tag_.store_.name());
}

// Resetting the whole place also clears `linked`, so the first step after repositioning searches
// the tree instead of following an old link.
void LeafWalk::start(From from, std::string key, std::uint32_t recno) {
  place_ = Place{};
  place_.from = from;
  place_.key = std::move(key);
  place_.recno = recno;
}

void LeafWalk::fromEnd() { start(From::End); }

void LeafWalk::fromKey(std::string_view key) {
  tag_.requireEvaluable();
  tag_.requireMachine(" and cannot be searched by key");
  // The key is cut to the tag's width because position() compares only as many bytes as it has; a
  // longer one would compare above an entry that matches it in full.
  start(From::Key, std::string(key.substr(0, static_cast<std::size_t>(tag_.info_.keyLength))));
}

void LeafWalk::fromRecord(std::uint32_t recno, const RecordView& record) {
  tag_.requireEvaluable();
  if (!tag_.machine()) return start(From::Record, {}, recno);
  // A record the FOR clause leaves out starts where its key would be.
  start(From::Entry, tag_.key_->key(record, tag_.info_.keyLength), recno);
}

bool LeafWalk::next(std::string& keys, std::vector<std::uint32_t>& recnos, std::size_t most,
                    bool acrossLeaves) {
  keys.clear();
  recnos.clear();
  // The outputs are already empty here. Asking for zero entries returns false but leaves the place
  // alone, so the walk can still go on.
  if (place_.from == From::Over || most == 0) return false;
  Place moved;
  tag_.readBlock([&] {
    // A read repeated because the file changed while it ran starts over from the same place.
    keys.clear();
    recnos.clear();
    moved = place_;
    // The loop stops as soon as the block holds `most` entries, so step() is asked for at least
    // one, which emit() relies on.
    while (step(moved, most - recnos.size(), keys, recnos)) {
      if (!acrossLeaves || recnos.size() == most) break;
    }
  });
  // Stored only after the read has finished: if it throws, the next call starts from the same
  // place again. When the walk ended after some entries were added, this call still returns true
  // and the following one false.
  place_ = std::move(moved);
  return !recnos.empty();
}

bool LeafWalk::step(Place& place, std::size_t most, std::string& keys,
                    std::vector<std::uint32_t>& recnos) {
  Tree& tree = tag_.tree_;
  PageStore& store = tag_.store_;
  // The link counts only while all three counters equal those emit() noted. Otherwise the search
  // below goes by key and record, which holds even if the old leaf was split.
  if (place.linked && place.epoch == store.epoch() && place.version == tree.version() &&
      place.writes == store.writes()) {
    if (followLink(place, most, keys, recnos)) return true;
    place.from = From::Over;
    return false;
  }
  auto at = position(place);
  if (!at) {
    place.from = From::Over;
    return false;
  }
  emit(place, *at->leaf, at->index, most, keys, recnos);
  return true;
}

bool LeafWalk::followLink(Place& place, std::size_t most, std::string& keys,
                          std::vector<std::uint32_t>& recnos) {
  Tree& tree = tag_.tree_;
  std::uint32_t from = place.leaf;
  for (std::uint32_t steps = 0, at = place.nextLeaf; at != kNone; ++steps) {
    // A chain cannot have more leaves than the file has pages. The bound matters for empty leaves,
    // which give no key to check the order by and could circle without end.
    if (steps > tag_.store_.pageCount()) corrupt("leaf chain loops at " + hex(at));
    auto leaf = tree.passing(at, treeForward_, run_, scratch_);
    // The neighbour must point back: going right from leaf A to B, B's left link has to be A.
    // `from` moves along with skipped empty leaves to keep this true.
    if (!leaf->isLeaf() || (treeForward_ ? leaf->left : leaf->right) != from)
      corrupt("leaf " + hex(from) + " has a broken " + (treeForward_ ? "right" : "left") + " link");
    const Entries& entries = leaf->entries;
    if (entries.empty()) {
      from = at;
      at = treeForward_ ? leaf->right : leaf->left;
      continue;
    }
    // Keys go on along the chain: a link back to keys already handed out is a loop.
    const int order = treeForward_ ? compareEntry(entries.front(), place.key, place.recno)
                                   : -compareEntry(entries.back(), place.key, place.recno);
    if (order <= 0) corrupt("leaf " + hex(at) + " does not continue the key order");
    emit(place, *leaf, treeForward_ ? 0 : entries.size() - 1, most, keys, recnos);
    return true;
  }
  return false;
}

std::optional<Tree::Position> LeafWalk::position(const Place& place) {
  Tree& tree = tag_.tree_;
  const std::string& key = place.key;
  const std::uint32_t recno = place.recno;
  // Towards lower keys a walk starts at the entry before the first one past its place.
  const auto before = [&](const std::optional<Tree::Position>& past) {
    return past ? tree.previous(*past) : tree.last();
  };
  switch (place.from) {
    case From::End:
      return treeForward_ ? tree.first() : tree.last();
    // The key matches as a prefix. With entries AA, AB1, AB2, AC and key AB, the upward walk
    // starts at AB1; the downward one finds AC as the first entry past the prefix and steps back
    // to AB2.
    case From::Key: {
      const std::size_t n = key.size();
      if (treeForward_)
        return tree.lowerBound([&](const EntryRef& e) { return e.key.compare(0, n, key) >= 0; });
      return before(
          tree.lowerBound([&](const EntryRef& e) { return e.key.compare(0, n, key) > 0; }));
    }
    case From::Entry:
    case From::AfterEntry: {
      // Forward from an entry itself: the first at or past it; forward past it: the first
      // beyond it; backward the same towards lower keys.
      const bool inclusive = place.from == From::Entry;
      // Reach 0 finds the first entry at or past the place, 1 the first strictly past it. Walking
      // down from an entry itself uses 1, so the step back lands on that entry; walking down after
      // it uses 0, so the step back lands below it.
      const int reach = treeForward_ == inclusive ? 0 : 1;
      auto past =
          tree.lowerBound([&](const EntryRef& e) { return compareEntry(e, key, recno) >= reach; });
      return treeForward_ ? past : before(past);
    }
    case From::Record: {
      auto at = tree.first();
      while (at && at->recno() != recno) at = tree.next(*at);
      return at;
    }
    case From::Over:
      break;
  }
  return std::nullopt;
}

// Needs `index` inside the leaf and `most` above zero, since the new place is read from the last
// entry added.
void LeafWalk::emit(Place& place, const Node& leaf, std::size_t index, std::size_t most,
                    std::string& keys, std::vector<std::uint32_t>& recnos) {
  const Entries& entries = leaf.entries;
  const auto length = static_cast<std::size_t>(tag_.info_.keyLength);
  const std::size_t left = treeForward_ ? entries.size() - index : index + 1;
  const std::size_t count = std::min(left, most);
  if (treeForward_) {
    keys.append(entries.keys().substr(index * length, count * length));
    const auto from = entries.recnos().begin() + static_cast<std::ptrdiff_t>(index);
    recnos.insert(recnos.end(), from, from + static_cast<std::ptrdiff_t>(count));
  } else {
    // Counts down with an unsigned index: index 4 and count 3 give entries 4, 3 and 2, and the
    // test comes before the decrement, so entry 0 ends the loop without wrapping.
    for (std::size_t i = index + 1; i-- > index + 1 - count;) {
      keys.append(entries.key(i));
      recnos.push_back(entries.recno(i));
    }
  }
  place.from = From::AfterEntry;
  place.key.assign(keys, keys.size() - length, length);
  place.recno = recnos.back();
  // Only a leaf handed out to its end may be left by its link; after a partial one the link would
  // skip the remaining entries.
  place.linked = count == left;
  place.leaf = leaf.offset;
  place.nextLeaf = treeForward_ ? leaf.right : leaf.left;
  place.epoch = tag_.store_.epoch();
  place.version = tag_.tree_.version();
  place.writes = tag_.store_.writes();
}

}  // namespace voltrell::engine::cdx

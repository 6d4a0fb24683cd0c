/*
 * Compares the index with the keys its records should give and gathers the findings in one list of
 * strings. Inside the store's reading() call, check walks the tag directory, sets aside the tags
 * whose keys can be computed, and collects their expected keys from the records in one call. Each
 * such tag's tree is then walked for its structure, and the leaf entries that walk returns are
 * merged against the expected ones.
 */
#include "engine/cdx/index_checker.h"

#include <unordered_set>

#include "engine/cdx/cdx_index.h"
#include "engine/cdx/leaf_codec.h"
#include "engine/cdx/page_bytes.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

constexpr std::size_t kProblemsPerTag = 10;

// Bytes outside printable ASCII are written as hex so that binary keys stay readable in a one-line
// message: the letter A followed by a zero byte comes out as "A\x00".
std::string printable(std::string_view key) {
  std::string out;
  for (unsigned char c : key) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02X", c);
      out += text;
    }
  }
  return "\"" + out + "\"";
}

// Walks the tree level by level; returns the leaf entries in order.
std::vector<Entry> walkTree(PageStore& store, Tree& tree, const std::string& tag,
                            std::vector<std::string>& problems) {
  auto report = [&](const std::string& what) { problems.push_back("tag " + tag + ": " + what); };
  const std::size_t reportedBefore = problems.size();  // other tags' findings
  std::vector<Entry> leaves;
  // The offsets of one depth from left to right, across all parents; each pass gathers the next
  // depth in `below`.
  std::vector<std::uint32_t> level{tree.root()};
  std::unordered_set<std::uint32_t> seen;
  for (int depth = 0; !level.empty(); ++depth) {
    std::vector<std::uint32_t> below;
    bool leafLevel = false;
    for (std::size_t i = 0; i < level.size(); ++i) {
      std::uint32_t offset = level[i];
      // A repeated offset means a loop or a child with two parents. Returning here is what keeps
      // the level walk finite.
      if (!seen.insert(offset).second) {
        report("node " + hex(offset) + " is reached twice");
        return leaves;
      }
      auto node = tree.load(offset);
      std::string at = "node " + hex(offset);
      if (node->isRoot() != (depth == 0)) report(at + " has a wrong root flag");
      if (i == 0) leafLevel = node->isLeaf();
      if (node->isLeaf() != leafLevel) report(at + " is not at the level of its kind");
      // Neighbours in `level` are the siblings a node must link to, even when they have different
      // parents; the two ends must link to kNone.
      std::uint32_t left = i == 0 ? kNone : level[i - 1];
      std::uint32_t right = i + 1 == level.size() ? kNone : level[i + 1];
      if (node->left != left || node->right != right) report(at + " has wrong sibling links");
      if (node->isLeaf()) {
        std::string problem = leafHeaderProblem(store.read(offset), tree.keyLength());
        if (!problem.empty()) report(at + ": " + problem);
        // Only a root may be an empty leaf: that is a tree without entries.
        if (node->entries.empty() && depth != 0) report(at + " is an empty leaf");
        for (const EntryRef e : node->entries) leaves.push_back(e.copy());
        continue;
      }
      for (const EntryRef e : node->entries) {
        auto child = tree.load(e.child);
        const Node* last = child.get();
        // Follows the last child down to a leaf, so the interior entry is compared with the last
        // entry of the whole subtree. The guard ends the descent after 32 steps if the links loop,
        // since `seen` does not cover nodes visited here.
        for (int guard = 0; !last->isLeaf() && !last->entries.empty() && guard < 32; ++guard) {
          last = tree.load(last->entries.back().child).get();
        }
        if (!last->entries.empty() && compareEntry(last->entries.back(), e.key, e.recno) != 0) {
          report(at + " does not repeat the last entry of child " + hex(e.child));
        }
        below.push_back(e.child);
      }
    }
    // Tested once a level is done, so a level may report more than the limit. The walk then ends
    // without the order check, and the caller gets only the leaves gathered so far.
    if (problems.size() - reportedBefore > kProblemsPerTag) return leaves;
    level = std::move(below);
  }
  for (std::size_t i = 1; i < leaves.size(); ++i) {
    // Equality fails too, because the same key and record may not occur twice. One report is
    // enough, so the loop stops at the first.
    if (compareEntry(leaves[i - 1], leaves[i].key, leaves[i].recno) >= 0) {
      report("entries out of order at record " + std::to_string(leaves[i].recno));
      break;
    }
  }
  return leaves;
}

// Merges two lists that must both be in compareEntry order. With A/1, B/2 expected and A/1, C/2
// found, A/1 matches, B/2 is reported missing, and C/2 is reported as a key its record does not
// give; a changed key thus yields two lines.
void compareEntries(const Entries& expected, const std::vector<Entry>& actual,
                    const std::string& tag, std::vector<std::string>& problems) {
  std::size_t reported = 0;
  auto report = [&](const std::string& what) {
    if (reported++ < kProblemsPerTag) problems.push_back("tag " + tag + ": " + what);
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < expected.size() || j < actual.size()) {
    // A list that has run out counts as the greater side, so the rest of the other is still
    // reported.
    int c = i == expected.size() ? 1
            : j == actual.size() ? -1
                                 : compareEntry(expected[i], actual[j].key, actual[j].recno);
    if (c == 0) {
      ++i;
      ++j;
    } else if (c < 0) {
      report("record " + std::to_string(expected[i].recno) + " with key " +
             printable(expected[i].key) + " is missing");
      ++i;
    } else {
      report("record " + std::to_string(actual[j].recno) + " has the key " +
             printable(actual[j].key) + ", which its record does not give");
      ++j;
    }
  }
}

std::vector<std::string> check(CdxIndex& cdx, const RecordSource& records) {
  std::vector<std::string> problems;
  cdx.refresh();
  // The directory is itself a tree, with blank-padded tag names as keys, so walkTree can check it
  // like any tag.
  Tree directory(cdx.store(), getLe32(cdx.store().fileHeader().data()), kTagNameLength, ' ');
  walkTree(cdx.store(), directory, "directory", problems);
  std::vector<CdxTag*> tags;
  std::vector<PreparedTag> prepared;
  for (CdxTag* tag : cdx.liveTags()) {
    if (!tag->evaluable() || !tag->machine()) {
      problems.push_back("tag " + tag->info().name + ": cannot be checked, its keys (\"" +
                         tag->info().expression + "\") cannot be computed");
      continue;
    }
    // `tags` and `prepared` grow together, which is what lets expected[i] be matched with tags[i]
    // below; a skipped tag must enter neither.
    tags.push_back(tag);
    prepared.push_back(prepareExisting(*tag, cdx.fields(), cdx.letters()));
    const Expression& key = *prepared.back().key;
    if (!key.fitsKeyLength(tag->info().keyLength)) {
      problems.push_back("tag " + tag->info().name + ": its header gives keys of " +
                         std::to_string(tag->info().keyLength) + " bytes, its expression keys of " +
                         std::to_string(key.keyLength()));
    }
  }
  std::uint32_t count = 0;
  auto expected = collectAllKeys(prepared, records, count);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::string& name = tags[i]->info().name;
    // An EngineError from one tag's tree becomes a finding, and the remaining tags are still
    // checked.
    try {
      auto actual = walkTree(cdx.store(), tags[i]->tree(), name, problems);
      compareEntries(expected[i], actual, name, problems);
    } catch (const EngineError& e) {
      problems.push_back("tag " + name + ": " + e.message());
    }
  }
  return problems;
}

}  // namespace

std::vector<std::string> checkIndex(TableIndex& index, const RecordSource& records) {
  // The reference cast throws std::bad_cast if the index is of another kind.
  auto& cdx = dynamic_cast<CdxIndex&>(index);
  return cdx.store().reading([&] { return check(cdx, records); });
}

}  // namespace voltrell::engine::cdx

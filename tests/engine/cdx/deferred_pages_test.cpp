// Index pages that exclusive use keeps back between changes: a change that fails puts the
// cache back as the committed changes left it (also pages only the cache holds), and closing
// writes them all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdx_test_support.h"
#include "engine/cdx/btree.h"
#include "engine/cdx/page_store.h"

namespace voltrell::engine::cdx {
namespace {

using testing::TempFolder;

std::string keyOf(std::uint32_t r) {
  char key[11];
  std::snprintf(key, sizeof key, "K%09u", r);
  return key;
}

std::vector<std::uint32_t> recordsIn(Tree& tree) {
  std::vector<std::uint32_t> out;
  for (auto at = tree.first(); at; at = tree.next(*at)) out.push_back(at->entry().recno);
  return out;
}

TEST(DeferredPages, AFailedChangeKeepsWhatTheCommittedOnesLeftInTheCache) {
  TempFolder folder;
  const auto path = folder / "t.cdx";
  std::vector<std::uint32_t> committed;
  std::uint32_t root = 0;
  {
    PageStore store(FileSystem::real().open(path, OpenFlags::CreateOrReplace), "t.cdx", false,
                    false);
    {
      WriteBatch build(store);
      store.resetFile();
      root = Tree::build(store, 10, ' ', 1, {});
      build.commit();
    }
    Tree tree(store, root, 10, ' ');
    tree.setRecordHint(5000);
    // Enough keys for leaves to split and the root to become interior: pages new in a change,
    // pages changed again, the file header's free list.
    for (std::uint32_t r = 1; r <= 600; ++r) {
      WriteBatch change(store);
      ASSERT_TRUE(tree.insert(keyOf(r * 7 % 1000), r));
      change.commit();
      committed.push_back(r);
    }
    {
      WriteBatch failing(store);
      for (std::uint32_t r = 601; r <= 900; ++r) ASSERT_TRUE(tree.insert(keyOf(r * 7 % 1000), r));
      // Dropped without commit, as when a record write fails.
    }
    Tree again(store, root, 10, ' ');
    auto seen = recordsIn(again);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, committed);
    WriteBatch change(store);
    ASSERT_TRUE(again.insert(keyOf(5), 601));
    change.commit();
    committed.push_back(601);
  }
  PageStore reread(FileSystem::real().open(path, OpenFlags::ReadOnly), "t.cdx", false, true);
  Tree tree(reread, root, 10, ' ');
  auto stored = recordsIn(tree);
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, committed);
}

}  // namespace
}  // namespace voltrell::engine::cdx

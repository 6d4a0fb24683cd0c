// Walks a block at a time (TagWalk) against the cursor on the same table: the same records in
// the same order both ways, in tag and record order, hidden deleted records left out, FOR and
// descending tags, the same record bytes and key fields; starts at a key or a record; another
// process's change between two blocks; and record reads cut short.

#include "engine/tag_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "engine/error.h"
#include "engine/io/faulty_file_system.h"
#include "engine/table.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

// 3,000 records of about 100 bytes with random codes: a tag's block names records near each
// other in the file and records far apart, and the table spans many leaves.
std::unique_ptr<Table> makeTable(const std::filesystem::path& path,
                                 const CreateOptions& create = {}, const OpenOptions& open = {}) {
  {
    auto table = Table::create(path,
                               {{"CODE", FieldType::Character, 8},
                                {"N", FieldType::Numeric, 5},
                                {"TEXT", FieldType::Character, 80}},
                               create);
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
      table->append({{"CODE", std::to_string(random() % 5000)},
                     {"N", static_cast<double>(i % 7)},
                     {"TEXT", "record " + std::to_string(i + 1)}});
      if (i % 5 == 0) table->deleteRecord();
    }
    table->createTag({"CODE", "CODE", "", false, false});
    table->createTag({"CODED", "CODE+STR(N,5)", "", true, false});
    table->createTag({"SOME", "CODE", "N > 2", false, false});
  }
  return Table::open(path, open);
}

struct Visit {
  std::vector<std::uint32_t> recnos;
  std::vector<std::string> codes;    // the CODE field as stored
  std::vector<std::string> texts;    // the TEXT field as stored
  std::vector<std::string> records;  // whole record bytes
};

Visit byCursor(Table& table, const std::string& order, bool forward) {
  Visit v;
  table.setOrder(order);
  for (forward ? table.goTop() : table.goBottom(); !table.eof() && !table.bof();
       table.skip(forward ? 1 : -1)) {
    v.recnos.push_back(table.recno());
    v.codes.push_back(table.text("CODE"));
    v.texts.push_back(table.text("TEXT"));
    const RecordView r = table.record();
    v.records.emplace_back(r.bytes.begin(), r.bytes.end());
  }
  return v;
}

// CODE and TEXT are read first (only their stretch of each record, or the key), then the
// whole records; blocks of at most `most` entries.
Visit byBlocks(TagWalk& walk, Table& table, std::size_t most) {
  Visit v;
  const Field& code = table.field("CODE");
  const Field& text = table.field("TEXT");
  walk.readOnly({&code, &text});
  while (walk.next(most)) {
    EXPECT_GT(walk.size(), 0u);
    EXPECT_LE(walk.size(), most);
    for (std::size_t i = 0; i < walk.size(); ++i) {
      v.recnos.push_back(walk.recno(i));
      const auto stored = walk.stored(i, code);
      v.codes.emplace_back(stored.begin(), stored.end());
      const auto texts = walk.stored(i, text);
      v.texts.emplace_back(texts.begin(), texts.end());
    }
    for (std::size_t i = 0; i < walk.size(); ++i) {
      const auto bytes = walk.record(i).bytes;
      v.records.emplace_back(bytes.begin(), bytes.end());
    }
  }
  return v;
}

class TagWalkTest : public ::testing::Test {
 protected:
  void TearDown() override { engineSettings() = {}; }
  testing::TempDir dir;
};

TEST_F(TagWalkTest, HandsOutWhatTheCursorVisitsInEveryOrderBothWays) {
  auto table = makeTable(dir / "T.DBF");
  for (bool hide : {false, true}) {
    engineSettings().hideDeleted = hide;
    for (const std::string order : {"CODE", "CODED", "SOME", ""}) {
      for (bool forward : {true, false}) {
        for (std::size_t most : {SIZE_MAX, std::size_t{100}}) {
          const Visit expected = byCursor(*table, order, forward);
          TagWalk walk(*table, order, forward);
          const Visit got = byBlocks(walk, *table, most);
          const std::string what = (order.empty() ? "record order" : order) +
                                   (forward ? " forward" : " backward") + (hide ? " hiding" : "") +
                                   " in blocks of " + std::to_string(most);
          ASSERT_FALSE(expected.recnos.empty()) << what;
          EXPECT_EQ(got.recnos, expected.recnos) << what;
          EXPECT_EQ(got.codes, expected.codes) << what;
          EXPECT_EQ(got.texts, expected.texts) << what;
          EXPECT_TRUE(got.records == expected.records) << what;
          // The key of every entry is the tag's key of its record.
          if (!order.empty()) {
            TagWalk again(*table, order, forward);
            ASSERT_TRUE(again.next());
            table->setOrder(order);
            table->go(again.recno(0));
            EXPECT_EQ(again.key(0).substr(0, 8), table->text("CODE")) << what;
          }
        }
      }
    }
  }
}

TEST_F(TagWalkTest, StartsAtAKeyOrAtARecordsPlace) {
  auto table = makeTable(dir / "T.DBF");
  engineSettings().hideDeleted = true;
  table->setOrder("CODE");
  // From a key: the first entry whose key reaches it, the one a seek finds when one starts
  // with it.
  for (const std::string key : {"1", "25", "4999", "45A", "~"}) {
    TagWalk walk(*table, "CODE");
    walk.fromKey(key);
    const bool found = table->seek(key);
    if (key == "~") {
      EXPECT_FALSE(walk.next());
      continue;
    }
    ASSERT_TRUE(walk.next()) << key;
    if (found) {
      EXPECT_EQ(walk.recno(0), table->recno()) << key;
    } else {
      EXPECT_GT(walk.key(0).substr(0, key.size()), key);
    }
  }
  // From a record: its own entry first, then on as the cursor goes from it, either way;
  // a hidden record starts the walk at the next visible one.
  for (std::uint32_t recno : {2u, 1u, 1500u, 3000u}) {
    for (bool forward : {true, false}) {
      table->go(recno);
      std::vector<std::uint32_t> expected;
      if (table->deleted()) table->skip(forward ? 1 : -1);
      for (; !table->eof() && !table->bof() && expected.size() < 300; table->skip(forward ? 1 : -1))
        expected.push_back(table->recno());
      TagWalk walk(*table, "CODE", forward);
      walk.fromRecord(recno);
      std::vector<std::uint32_t> got;
      while (got.size() < expected.size() && walk.next(7))
        got.insert(got.end(), walk.recnos().begin(), walk.recnos().end());
      EXPECT_LE(walk.size(), 7u);
      got.resize(std::min(got.size(), expected.size()));
      EXPECT_EQ(got, expected) << recno << (forward ? " forward" : " backward");
    }
  }
  TagWalk inRecordOrder(*table, "");
  EXPECT_THROW(inRecordOrder.fromKey("1"), EngineError);
  EXPECT_THROW(inRecordOrder.fromRecord(3001), EngineError);
}

// Another process moves records behind and ahead of a walk's place and appends one between
// two of its blocks (of 100 entries, each gathered from several leaves): the walk goes on from
// the entry after the last one it handed out and sees the index as it is now.
TEST_F(TagWalkTest, GoesOnFromItsPlaceAfterAChangeByAnotherProcess) {
  makeTable(dir / "T.DBF");
  auto reader = Table::open(dir / "T.DBF");
  for (bool forward : {true, false}) {
    TagWalk walk(*reader, "CODE", forward);
    std::vector<std::uint32_t> seen;
    for (int block = 0; block < 4 && walk.next(100); ++block)
      seen.insert(seen.end(), walk.recnos().begin(), walk.recnos().end());
    const std::string lastKey(walk.key(walk.size() - 1));
    const std::uint32_t lastRecno = seen.back();
    // Record 3000's code moves to either end, a record already passed comes ahead.
    const pid_t child = testing::forkChild([&] {
      auto writer = Table::open(dir / "T.DBF");
      writer->go(3000);
      writer->replace("CODE", std::string(forward ? "~" : " "));
      writer->go(seen.front());
      writer->replace("CODE", std::string(forward ? "~~" : ""));
      writer->append({{"CODE", std::string(forward ? "~~~" : " ")}});
    });
    ASSERT_EQ(testing::waitChild(child), 0);
    std::vector<std::uint32_t> rest;
    while (walk.next()) rest.insert(rest.end(), walk.recnos().begin(), walk.recnos().end());
    // The cursor's view of the changed tag, from the entry after the walk's last one.
    auto now = Table::open(dir / "T.DBF");
    now->setOrder("CODE");
    std::vector<std::uint32_t> expected;
    for (forward ? now->goTop() : now->goBottom(); !now->eof() && !now->bof();
         now->skip(forward ? 1 : -1)) {
      const std::string key = now->text("CODE");
      const int c = key == lastKey ? (now->recno() > lastRecno) - (now->recno() < lastRecno)
                                   : key.compare(lastKey);
      if (forward ? c > 0 : c < 0) expected.push_back(now->recno());
    }
    EXPECT_EQ(rest, expected) << (forward ? "forward" : "backward");
    for (std::uint32_t ahead : {seen.front(), now->recordCount()})
      EXPECT_NE(std::find(rest.begin(), rest.end(), ahead), rest.end()) << ahead;
  }
}

// A rewrite replaces the records and the index a walk holds: the walk refuses to go on, in
// tag and in record order, instead of reading what is gone. A reindex rebuilds the tags in
// place, and a walk goes on from the entry after its last one.
TEST_F(TagWalkTest, AWalkEndsWhenItsTableIsRewrittenAndGoesOnAfterAReindex) {
  OpenOptions open;
  open.mode = OpenMode::Exclusive;
  auto table = makeTable(dir / "T.DBF", {}, open);
  int added = 0;
  for (const std::string order : {"", "CODE"}) {
    for (const auto& rewrite : std::vector<std::function<void()>>{
             [&] { table->pack(); },
             [&] {
               table->addField({"MORE" + std::to_string(++added), FieldType::Character, 4});
             }}) {
      TagWalk walk(*table, order);
      ASSERT_TRUE(walk.next());
      rewrite();
      EXPECT_THROW(walk.next(), EngineError) << order;
      EXPECT_THROW(walk.record(0), EngineError) << order;
      EXPECT_THROW(walk.fromEnd(), EngineError) << order;
    }
  }
  const Visit whole = byCursor(*table, "CODE", true);
  TagWalk walk(*table, "CODE");
  ASSERT_TRUE(walk.next());
  std::vector<std::uint32_t> seen(walk.recnos().begin(), walk.recnos().end());
  table->reindex();
  while (walk.next()) seen.insert(seen.end(), walk.recnos().begin(), walk.recnos().end());
  EXPECT_EQ(seen, whole.recnos);
}

// A record read cut short is an engine error naming the table, whether the block's records
// come in one vectored read (record order) or one read each (records far apart in tag order).
TEST_F(TagWalkTest, ARecordReadCutShortIsAnErrorNamingTheTable) {
  io::FaultyFileSystem faulty;
  CreateOptions create;
  create.fileSystem = &faulty;
  OpenOptions open;
  open.mode = OpenMode::Exclusive;
  open.fileSystem = &faulty;
  auto table = makeTable(dir / "T.DBF", create, open);
  for (const std::string order : {"", "CODE"}) {
    TagWalk walk(*table, order);
    ASSERT_TRUE(walk.next());
    faulty.arm(io::Fault::ShortRead, 0, false, "T.DBF");
    try {
      walk.record(0);
      ADD_FAILURE() << "no error in " << order;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::ReadFailed)) << order;
      EXPECT_NE(e.detail().find("T.DBF"), std::string::npos) << e.detail();
    }
    EXPECT_EQ(faulty.fired(), 1) << order;
    faulty.disarm();
  }
}

}  // namespace
}  // namespace voltrell::engine

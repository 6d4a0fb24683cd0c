// Tag builds write the same bytes as the engine's earlier builder did for the same records:
// tests/fixtures/built holds the .CDX it wrote for this table after six createTag calls
// (character, descending numeric, FOR and unique tags, a tag no record passes, and a tag
// replaced by another of its name) and after a reindex. Tags built one at a time, all at
// once on several threads, and rebuilt, must give those bytes and check clean.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::fileBytes;
using testing::fixturesDir;
using testing::TempDir;

TagSpec spec(const char* name, const char* expression, const char* forClause = "",
             bool descending = false, bool unique = false) {
  TagSpec s;
  s.name = name;
  s.expression = expression;
  s.forClause = forClause;
  s.descending = descending;
  s.unique = unique;
  return s;
}

const std::vector<TagSpec> kTags = {spec("BYNAME", "UPPER(NAME)"),
                                    spec("BYCODE", "CODE", "", true),
                                    spec("BYWHEN", "DTOS(WHEN)+NAME", "FLAG"),
                                    spec("BYNOTE", "NOTE", "", false, true),
                                    spec("NONE", "NAME", "CODE > 5000"),
                                    spec("BYNAME", "NAME+STR(CODE,6)")};

// 1500 records of repeatable values: blanks, many equal names, equal notes.
std::unique_ptr<Table> builtTable(const std::filesystem::path& path) {
  Table::create(path, {{"NAME", FieldType::Character, 12},
                       {"CODE", FieldType::Numeric, 6},
                       {"WHEN", FieldType::Date, 8},
                       {"FLAG", FieldType::Logical, 1},
                       {"NOTE", FieldType::Character, 20}});
  OpenOptions options;
  options.mode = OpenMode::Exclusive;
  auto table = Table::open(path, options);
  std::uint32_t x = 12345;
  auto next = [&] {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % 100000;
  };
  for (int i = 0; i < 1500; ++i) {
    std::vector<std::pair<std::string, Value>> values;
    if (i % 11 != 0)
      values.push_back(
          {"NAME", std::string(i % 7 == 0 ? "same" : "n" + std::to_string(next() % 700))});
    values.push_back({"CODE", static_cast<double>(static_cast<int>(next() % 2000) - 1000)});
    if (i % 13 != 0)
      values.push_back({"WHEN", Date::fromJulianDay(2450000 + static_cast<int>(next() % 3000))});
    values.push_back({"FLAG", i % 3 == 0});
    values.push_back({"NOTE", std::string("note ") + std::to_string(next() % 400)});
    table->append(values);
  }
  return table;
}

std::vector<std::uint8_t> fixture(const char* name) {
  return fileBytes(fixturesDir() / "built" / name);
}

TEST(TagBuild, WritesTheBytesOfTheEarlierBuilder) {
  struct Way {
    const char* name;
    void (*build)(Table&);
  };
  const Way ways[] = {
      {"one at a time",
       [](Table& t) {
         for (const TagSpec& tag : kTags) t.createTag(tag);
       }},
      {"all at once", [](Table& t) { t.createTags(kTags); }},
  };
  for (const Way& way : ways) {
    TempDir dir;
    const auto path = dir / "built.dbf";
    auto table = builtTable(path);
    way.build(*table);
    table.reset();
    EXPECT_EQ(fileBytes(dir / "built.cdx"), fixture("created.cdx")) << way.name;

    OpenOptions options;
    options.mode = OpenMode::Exclusive;
    table = Table::open(path, options);
    table->reindex();
    table.reset();
    EXPECT_EQ(fileBytes(dir / "built.cdx"), fixture("reindexed.cdx")) << way.name;
    table = Table::open(path);
    EXPECT_EQ(testing::indexProblems(*table, dir / "built.cdx"), std::vector<std::string>())
        << way.name;
  }
}

TEST(TagBuild, ATagThatCannotBeBuiltLeavesTheIndexAsItWas) {
  TempDir dir;
  const auto path = dir / "built.dbf";
  auto table = builtTable(path);
  table->createTag(kTags[0]);
  const auto before = fileBytes(dir / "built.cdx");
  EXPECT_THROW(table->createTags({kTags[1], spec("BAD", "NOSUCHFIELD")}), EngineError);
  EXPECT_EQ(fileBytes(dir / "built.cdx"), before);
  ASSERT_EQ(table->tags().size(), 1u);
}

TEST(TagBuild, TagsOfAnEmptyTableAreEmpty) {
  TempDir dir;
  const auto path = dir / "empty.dbf";
  Table::create(path, {{"NAME", FieldType::Character, 12}});
  OpenOptions options;
  options.mode = OpenMode::Exclusive;
  auto table = Table::open(path, options);
  table->createTags({spec("BYNAME", "NAME"), spec("DOWN", "NAME", "", true)});
  for (const char* tag : {"BYNAME", "DOWN"}) {
    table->setOrder(tag);
    table->goTop();
    EXPECT_TRUE(table->eof()) << tag;
  }
  table.reset();
  table = Table::open(path);
  EXPECT_EQ(testing::indexProblems(*table, dir / "empty.cdx"), std::vector<std::string>());
}

}  // namespace
}  // namespace voltrell::engine

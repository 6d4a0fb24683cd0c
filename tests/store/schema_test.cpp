/*
 * Creates each table of the schema in a temporary folder and compares the record length and index
 * keys the engine gives it with figures written out by hand. A changed field width, tag or field
 * order in the schema shows up here before it makes files of another layout. A separate test fixes
 * the order in which the tables are created.
 */
#include "store/schema.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

struct SchemaCase {
  const TableDef* def;
  int recordLength;  // deletion flag included
  // Tag name and key length in bytes, in the order the tags are defined.
  std::vector<std::pair<const char*, int>> tagKeyLengths;
};

class SchemaTables : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaTables, CreateWithTheirRecordLayoutAndTagKeys) {
  const SchemaCase c = GetParam();
  testing::TempFolder folder;
  const QString file = QString::fromStdString(c.def->name) + QStringLiteral(".DBF");
  auto table = engine::Table::create(nativePath(folder.file(file)), c.def->fields);
  for (const auto& tag : c.def->tags) table->createTag(tag);

  // Starts at 1 for the deletion flag that precedes the fields in every record; POPHOL, with 8
  // bytes of fields, comes to 9.
  int length = 1;
  for (const auto& field : table->fields()) {
    EXPECT_FALSE(field.isNullable()) << field.name;
    EXPECT_FALSE(field.isSystem()) << "every field is NOT NULL: no _NullFlags";
    length += field.length;
  }
  EXPECT_EQ(length, c.recordLength);
  // Stops the test on a mismatch, so the loop below cannot index past the shorter list.
  ASSERT_EQ(table->tags().size(), c.tagKeyLengths.size());
  for (std::size_t i = 0; i < c.tagKeyLengths.size(); ++i) {
    EXPECT_EQ(table->tags()[i].name, c.tagKeyLengths[i].first);
    EXPECT_EQ(table->tags()[i].keyLength, c.tagKeyLengths[i].second) << c.tagKeyLengths[i].first;
  }
}

// Each sum starts with the deletion flag and then adds the field widths: POPPJ is 1 + 10 + 80 + 4
// + 1 = 96. POPASSET appears twice, as created with 242 bytes and three tags, and in full with 252
// bytes and a fourth tag.
INSTANTIATE_TEST_SUITE_P(
    DataFolder, SchemaTables,
    ::testing::Values(SchemaCase{&popPj(), 1 + 10 + 80 + 4 + 1, {{"POPPJ", 10}}},
                      SchemaCase{&popPm(), 1 + 1 + 2 + 2 + 30 + 1 + 4 + 1, {{"POPPM", 3}}},
                      SchemaCase{&popAssetAsCreated(),
                                 1 + 10 + 30 * 4 + 8 + 8 + 30 * 3 + 4 + 1,
                                 {{"POPASS1", 10}, {"POPASS2", 60}, {"POPASS3", 60}}},
                      SchemaCase{
                          &popAsset(),
                          1 + 10 + 30 * 4 + 8 + 8 + 30 * 3 + 4 + 1 + 10,
                          {{"POPASS1", 10}, {"POPASS2", 60}, {"POPASS3", 60}, {"POPASS4", 20}}},
                      SchemaCase{&popEvent(),
                                 1 + 10 + 8 + 10 + 30 * 7 + 5 + 8 + 4 + 1,
                                 {{"POPEVNT1", 18}, {"POPEVNT2", 20}}},
                      SchemaCase{&popAtt(), 1 + 10 + 8 + 100 + 3 + 1 + 1, {{"POPATT1", 121}}},
                      SchemaCase{&popHol(), 1 + 8, {{"POPHOL", 8}}}),
    [](const auto& row) { return caseName(row.index, row.param.def->name); });

// POPHOL is not among the five. REFNO must be the last field of the full POPASSET, so the fields
// before it keep their positions.
TEST(Schema, TheFiveCreatedTablesComeInCreationOrderWithoutRefno) {
  std::vector<std::string> names;
  for (const TableDef* def : createdTables()) names.push_back(def->name);
  EXPECT_EQ(names, (std::vector<std::string>{"POPPJ", "POPPM", "POPASSET", "POPEVENT", "POPATT"}));
  for (const auto& field : popAssetAsCreated().fields) EXPECT_NE(field.name, "REFNO");
  EXPECT_EQ(popAsset().fields.back().name, "REFNO");
}

}  // namespace
}  // namespace voltrell::store

// Tables written by another xBase engine read back exactly as their .records.csv says.

#include <gtest/gtest.h>

#include <cmath>

#include "case_name.h"
#include "engine/table.h"
#include "support/test_support.h"

namespace voltrell::engine {
namespace {

using testing::TempDir;

// Checks tables by text: the parameterised test walks a copy of each foreign table, holds record
// number, deletion mark and null list against the first three CSV columns, then turns every
// further column into CSV text through csvValue. A null and an empty date both come out as an
// empty string, so it is the null list that tells them apart. The last test appends to a copy
// instead and looks for the raised counter in the file's own bytes.
std::string csvValue(Table& table, const Field& field) {
  if (table.isNull(field.name)) return "";
  switch (field.type) {
    case FieldType::Date: {
      Date d = table.date(field.name);
      if (d.isEmpty()) return "";
      std::string s = d.dtos();
      return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
    }
    case FieldType::Logical:
      return table.logical(field.name) ? "T" : "F";
    case FieldType::Numeric:
    case FieldType::Float: {
      char buffer[64];
      // The field's own decimals set the format, so 2.5 with two decimals must stand in the CSV as
      // 2.50.
      std::snprintf(buffer, sizeof buffer, "%.*f", field.decimals, table.number(field.name));
      return buffer;
    }
    case FieldType::Integer:
      return std::to_string(std::get<std::int64_t>(table.get(field.name)));
    case FieldType::General:
    case FieldType::Picture:
      return testing::hex(table.text(field.name));
    default:
      return table.text(field.name);
  }
}

class ForeignTable : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignTable, ReadsBackEveryRecordAsTheCsvSays) {
  TempDir dir;
  const std::string name = GetParam();
  auto path = testing::copyForeignTable(name, dir.path());
  auto rows = testing::readCsv(testing::fixturesDir() / "foreign" / (name + ".records.csv"));
  ASSERT_FALSE(rows.empty());
  const auto& header = rows[0];

  auto table = Table::open(path, {OpenMode::Shared, true});
  ASSERT_EQ(table->recordCount(), rows.size() - 1);
  std::uint32_t visited = 0;
  for (table->goTop(); !table->eof(); table->skip()) {
    ++visited;
    // Row 0 is the header and records count from 1, so the record number is the row index as it
    // stands.
    const auto& row = rows.at(table->recno());
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(std::to_string(table->recno()), row[0]);
    EXPECT_EQ(table->deleted() ? "*" : "", row[1]) << "record " << row[0];
    std::string nulls;
    for (const Field& f : table->fields())
      if (!f.isSystem() && table->isNull(f.name)) nulls += (nulls.empty() ? "" : " ") + f.name;
    EXPECT_EQ(nulls, row[2]) << "record " << row[0];
    for (std::size_t col = 3; col < header.size(); ++col) {
      const Field& f = table->field(header[col]);
      EXPECT_EQ(csvValue(*table, f), row[col]) << "record " << row[0] << " field " << f.name;
    }
  }
  // A walk that ended early would pass every check inside the loop; only this count shows it.
  EXPECT_EQ(visited, rows.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignTable,
                         ::testing::Values("appl", "one", "empty", "r300", "edge", "many", "free",
                                           "dbclike"),
                         [](const auto& row) { return caseName(row.index, row.param); });

}  // namespace
}  // namespace voltrell::engine

namespace voltrell::engine {
namespace {

// The foreign table's autoincrement field hands out its next value from the descriptor on
// disk and bumps it by its step.
TEST(ForeignAutoIncrement, AppendTakesTheNextValueAndBumpsTheDescriptor) {
  testing::TempDir dir;
  auto path = testing::copyForeignTable("edge", dir.path());
  {
    auto table = Table::open(path);
    EXPECT_EQ(table->field("ID").autoNext, 601u);
    table->appendBlank();
    EXPECT_EQ(table->get("ID"), Value(std::int64_t{601}));
    table->appendBlank();
    EXPECT_EQ(table->get("ID"), Value(std::int64_t{602}));
  }
  auto bytes = testing::fileBytes(path);
  // ID is the first field, so its descriptor starts after the 32-byte file header, with the next
  // value at byte 19, low byte first: 603 is 5B 02, or 91 + 2 * 256.
  EXPECT_EQ(bytes[32 + 19] | bytes[32 + 20] << 8, 603);
  auto table = Table::open(path);
  EXPECT_EQ(table->recordCount(), 602u);
  table->setOrder("");
  table->goBottom();
  EXPECT_EQ(table->number("ID"), 602.0);
}

}  // namespace
}  // namespace voltrell::engine

/*
 * Builds tables whose records can be checked from their own contents, and inspects one after a
 * kill. A single number, the stamp, determines all the fields of a record, so a mix of two writes
 * shows up without knowing which write was under way. inspect opens the table, which is also when
 * a repair takes place, compares it with each state it might rightly be in, keeps the nearest
 * match, then checks the index, leftover files and the header after closing.
 */
#include "support/kill_table.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/error.h"
#include "engine/text_case.h"
#include "support/test_support.h"

namespace voltrell::engine::testing {
namespace {

constexpr std::size_t kCodeWidth = 10;

// Scatters the codes, so that successive writes put keys in distant parts of the index: stamp 1
// gives K0007919, stamp 127 gives 1005713 % 1000003 = 5710 and so K0005710. Codes repeat only
// after 1000003 stamps. Blanks fill the field width, as the table gives the text back.
std::string codeOf(long stamp) {
  char code[16];
  std::snprintf(code, sizeof code, "K%07ld", stamp * 7919 % 1000003);
  std::string text = code;
  text.resize(kCodeWidth, ' ');
  return text;
}

Date dateOf(long stamp) { return Date::fromJulianDay(2451545 + stamp * 37 % 5000); }

// The length varies from 60 to 120 bytes with the stamp. Stamp 1 gives 73: nine copies of the
// 9-byte piece make 81, which is then cut.
std::string memoOf(long stamp) {
  const std::string piece = "write " + std::to_string(stamp) + "; ";
  const auto length = static_cast<std::size_t>(60 + stamp * 13 % 61);
  std::string text;
  while (text.size() < length) text += piece;
  text.resize(length);
  return text;
}

// Upper case without blanks: how tags() may give back an expression it was given.
std::string normalized(std::string_view text) {
  std::string out = toUpper(text);
  std::erase(out, ' ');
  return out;
}

// One line of text per tag, so that lists of tags can be sorted and compared, such as
// LIVE(STR(N,8) FOR !DELETED() DESC). The unique flag is not part of it.
std::string describe(const TagSpec& tag) {
  return tag.name + "(" + normalized(tag.expression) +
         (tag.forClause.empty() ? "" : " FOR " + normalized(tag.forClause)) +
         (tag.descending ? " DESC" : "") + ")";
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// Findings gathered per kind of damage: how many of each and the first one's detail.
class Findings {
 public:
  void add(const std::string& damage, const std::string& detail) {
    auto& [count, first] = found_[damage];
    if (count++ == 0) first = detail;
  }
  // Counts the kinds of damage, not the single cases; inspect uses it to choose the nearest state.
  std::size_t size() const { return found_.size(); }
  std::vector<Finding> list() const {
    std::vector<Finding> out;
    for (const auto& [damage, seen] : found_)
      out.push_back(
          {damage,
           seen.second +
               (seen.first > 1 ? " (and " + std::to_string(seen.first - 1) + " more)" : "")});
    return out;
  }

 private:
  std::map<std::string, std::pair<int, std::string>> found_;
};

// Returns the first field that does not belong to the stamp, or an empty string when the record is
// whole. The caller takes the stamp from N, so an N from another write shows up as a wrong CODE.
std::string tornPart(Table& table, long stamp) {
  if (table.text("CODE") != codeOf(stamp)) return "CODE '" + table.text("CODE") + "'";
  if (table.date("EDATE") != dateOf(stamp)) return "EDATE " + table.text("EDATE");
  const std::string memo = table.text("NOTES");
  if (memo != memoOf(stamp))
    return "memo '" + memo.substr(0, 24) + "...' of " + std::to_string(memo.size()) + " bytes";
  return {};
}

void compareRecords(Table& table, const TableState& expected, Findings& found) {
  const std::uint32_t count = table.recordCount();
  if (count != expected.records.size())
    found.add("record count wrong", std::to_string(count) + " records, " +
                                        std::to_string(expected.records.size()) + " expected");
  // Stops at the shorter of the two, since a difference in count has already been noted.
  for (std::uint32_t recno = 1; recno <= std::min<std::size_t>(count, expected.records.size());
       ++recno) {
    const std::string where = "record " + std::to_string(recno);
    try {
      table.go(recno);
      const RecordState want = expected.records[recno - 1];
      const auto stamp = static_cast<long>(table.number("N"));
      if (const std::string torn = tornPart(table, stamp); !torn.empty()) {
        found.add("torn record", where + " has N " + std::to_string(stamp) + " but " + torn);
        // The stamp of a torn record says nothing reliable about which write it holds, so it is
        // not compared with the expected one.
        continue;
      }
      if (stamp != want.stamp || table.deleted() != want.deleted)
        found.add("write lost or wrong", where + " holds write " + std::to_string(stamp) +
                                             (table.deleted() ? " deleted" : "") + ", expected " +
                                             std::to_string(want.stamp) +
                                             (want.deleted ? " deleted" : ""));
      // The comparison is with three blanks, so added fields must be three characters wide.
      for (const std::string& name : expected.addedFields)
        if (table.text(name) != "   ")
          found.add("added field not blank", where + " " + name + " '" + table.text(name) + "'");
    } catch (const EngineError& e) {
      found.add("torn record", where + " cannot be read: " + e.what());
    }
  }
}

// Fields are compared by name and in order, the added ones last. Tags are sorted on both sides
// first, so their order does not matter.
void compareStructure(Table& table, const TableState& expected, Findings& found) {
  std::string fields;
  for (const Field& field : table.fields()) fields += field.name + " ";
  std::string wantFields;
  for (const FieldSpec& field : stampedFields()) wantFields += field.name + " ";
  for (const std::string& name : expected.addedFields) wantFields += name + " ";
  if (fields != wantFields)
    found.add("fields wrong", "fields " + fields + "expected " + wantFields);

  std::vector<std::string> tags;
  for (const TagInfo& tag : table.tags())
    tags.push_back(describe({tag.name, tag.expression, tag.forClause, tag.descending, tag.unique}));
  std::vector<std::string> wantTags;
  for (const TagSpec& tag : expected.tags) wantTags.push_back(describe(tag));
  std::ranges::sort(tags);
  std::ranges::sort(wantTags);
  if (tags != wantTags)
    found.add("tags lost or wrong", "tags " + joined(tags) + ", expected " + joined(wantTags));
}

}  // namespace

std::vector<FieldSpec> stampedFields() {
  return {{"CODE", FieldType::Character, static_cast<int>(kCodeWidth)},
          {"EDATE", FieldType::Date},
          {"N", FieldType::Numeric, 8},
          {"NOTES", FieldType::Memo}};
}

std::vector<std::pair<std::string, Value>> stampedValues(long stamp) {
  return {{"CODE", codeOf(stamp)},
          {"EDATE", dateOf(stamp)},
          {"N", static_cast<double>(stamp)},
          {"NOTES", memoOf(stamp)}};
}

// Three different loads on the index: a plain field, an expression over two fields, and a
// descending tag whose filter makes deleting a record change its keys.
std::vector<TagSpec> stampedTags() {
  return {{"CODE", "CODE", "", false, false},
          {"DATED", "DTOS(EDATE)+CODE", "", false, false},
          {"LIVE", "STR(N,8)", "!DELETED()", true, false}};
}

// Record n holds stamp n. With deletedEvery 3, records 3, 6, 9 and so on are deleted; with 0, none
// are.
TableState stampedState(long count, long deletedEvery) {
  TableState state;
  for (long stamp = 1; stamp <= count; ++stamp)
    state.records.push_back({stamp, deletedEvery > 0 && stamp % deletedEvery == 0});
  state.tags = stampedTags();
  return state;
}

void createStampedTable(const std::filesystem::path& path, const TableState& state) {
  auto table = Table::create(path, stampedFields());
  for (const RecordState& record : state.records) {
    table->append(stampedValues(record.stamp));
    if (record.deleted) table->deleteRecord();
  }
  // Tags come last, so they are built over the finished records, deletions included.
  for (const TagSpec& tag : state.tags) table->createTag(tag);
}

// The candidates are the states a kill may rightly leave, for instance without and with the
// interrupted write. At least one is needed for the fields, records and tags to be compared at
// all.
Inspection inspect(const std::filesystem::path& path, const std::vector<TableState>& candidates) {
  std::unique_ptr<Table> table;
  try {
    table = Table::open(path);
  } catch (const EngineError& e) {
    return {{{"does not open", e.what()}}, ""};
  }
  Findings nearest;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Findings found;
    compareStructure(*table, candidates[i], found);
    compareRecords(*table, candidates[i], found);
    // Fewest kinds of damage wins and a tie keeps the earlier candidate, so the report describes
    // the likeliest state rather than the sum of all mismatches.
    if (i == 0 || found.size() < nearest.size()) nearest = found;
    if (found.size() == 0) break;
  }
  try {
    // The index is checked against the table itself and not a candidate, so once is enough.
    const auto problems =
        indexProblems(*table, std::filesystem::path(path).replace_extension(".CDX"));
    for (const std::string& problem : problems) nearest.add("index out of step", problem);
  } catch (const EngineError& e) {
    nearest.add("index unreadable", e.what());
  }
  // Looks at the whole folder, so files of another table there would be reported too.
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".new") != std::string::npos || name.find(".journal") != std::string::npos)
      nearest.add("staging file left", name);
  }
  // Has to be fetched before the table is closed on the next line.
  std::string repair = table->repairNotice();
  table.reset();
  // Closed normally, the header holds no mark: its reserved bytes are zeros again.
  const auto head = fileBytes(path);
  // A file too short to hold these bytes is reported in the same way, and the size test keeps the
  // range within the data.
  if (head.size() < 28 ||
      std::any_of(head.begin() + 12, head.begin() + 28, [](auto b) { return b; }))
    nearest.add("header mark left", "reserved header bytes 12..27 not zero after the close");
  return {nearest.list(), repair};
}

}  // namespace voltrell::engine::testing

// The index commands of the xbase binary end to end: tags, index, check, reindex, seek and
// dump --order on a table made by the tool and on a copy of a foreign table; damaged
// indexes; and the commands that need the table to themselves while another process has it.

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "csv.h"
#include "engine/table.h"
#include "xbase_tool_fixture.h"

namespace {

using namespace xbase_test;
using voltrell::engine::OpenMode;
using voltrell::engine::Table;

// Record numbers of `dump FILE --deleted [--order TAG]`, told apart by the whole record text.
std::vector<int> recordOrder(const std::string& dumped, const std::map<std::string, int>& recnoOf) {
  std::vector<int> order;
  auto records = voltrell::xbase::parseCsv(dumped);
  for (std::size_t i = 1; i < records.size(); ++i) {
    std::string text;
    // The separator after each field keeps {"ab", "c"} and {"a", "bc"} apart; recnosByText must
    // build its text the same way.
    for (const std::string& field : records[i].fields) text += field + '\x1F';
    // -1 stands for a text that is not in the map; record numbers start at 1, so it matches no
    // expected order.
    order.push_back(recnoOf.count(text) ? recnoOf.at(text) : -1);
  }
  return order;
}

// Maps the whole text of each record to its number, which is its row in the dump; the dump must
// therefore be in record order and include deleted records. Records with equal text share one
// entry, which keeps the last number.
std::map<std::string, int> recnosByText(const std::string& dumped) {
  std::map<std::string, int> recnoOf;
  auto records = voltrell::xbase::parseCsv(dumped);
  for (std::size_t i = 1; i < records.size(); ++i) {
    std::string text;
    for (const std::string& field : records[i].fields) text += field + '\x1F';
    recnoOf[text] = static_cast<int>(i);
  }
  return recnoOf;
}

// Overwrites bytes in place; opening for both reading and writing keeps the rest of the file,
// where writing alone would empty it.
void patch(const fs::path& path, std::uint32_t at, const std::string& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(at);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes stored lowest first by shifting in the highest first: 00 06 00 00 gives 0x600.
// All four must lie inside the file.
std::uint32_t le32(const fs::path& path, std::uint32_t at) {
  std::string bytes = readFile(path).substr(at, 4);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return v;
}

// Highest byte first, the order of child pointers in index nodes: 0x10000000 becomes 10 00 00 00.
// The braces list single characters, so zero bytes do not end the string.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// Lowest byte first, the order of sibling and root pointers: 0x00100000 becomes 00 00 10 00.
std::string le32Bytes(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

class XbaseIndexTool : public XbaseTool {
 protected:
  // CODE values with a shared prefix, a duplicate and a trailing blank, out of order.
  std::string indexedTable() {
    // Record numbers expected in the tests come from the order of this import: 1 to 5 hold B2, A1,
    // A10, C3 and A1. The order in which the tags are made matters too, as it is the order of the
    // listing and of the tag headers in the index file.
    const std::string table = assetTable();
    const Result imported = run({"import", table,
                                 importText("CODE,DESCRIP,ACQUIRED\n"
                                            "B2,apple,2024-01-02\n"
                                            "A1,Pear,2023-05-06\n"
                                            "A10,apple,\n"
                                            "C3,fig,2022-12-31\n"
                                            "A1,dup,2020-01-01\n")});
    EXPECT_EQ(imported.exit, 0) << imported.err;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"index", table, "code", "CODE"},
             {"index", table, "DESC", "UPPER(DESCRIP)+CODE", "--descending"},
             {"index", table, "ACQ", "ACQUIRED"}}) {
      const Result built = run(args);
      EXPECT_EQ(built.exit, 0) << built.err;
    }
    return table;
  }
};

TEST_F(XbaseIndexTool, IndexTagsSeekAndDumpInTagOrder) {
  const std::string table = indexedTable();
  const Result tags = run({"tags", table});
  ASSERT_EQ(tags.exit, 0) << tags.err;
  // The DESC key is 40 long, 30 for DESCRIP and 10 for CODE; the tag asked for as code is listed
  // as CODE.
  EXPECT_EQ(tags.out,
            "CODE KEY CODE ASCENDING LENGTH 10\n"
            "DESC KEY UPPER(DESCRIP)+CODE DESCENDING LENGTH 40\n"
            "ACQ KEY ACQUIRED ASCENDING LENGTH 8\n");

  const std::string rest = ",0,0.00,F,\r\n";
  const Result byDesc = run({"dump", table, "--order", "desc"});
  ASSERT_EQ(byDesc.exit, 0) << byDesc.err;
  // DESC runs downwards through PEAR, FIG, DUP and APPLE; the two apples are ordered by the CODE
  // part, so B2 comes before A10.
  EXPECT_EQ(byDesc.out.substr(byDesc.out.find('\n') + 1),
            "A1,Pear,2023-05-06" + rest + "C3,fig,2022-12-31" + rest + "A1,dup,2020-01-01" + rest +
                "B2,apple,2024-01-02" + rest + "A10,apple," + rest);

  struct Seek {
    std::string tag, key;
    int exit;
    std::string out;
  };
  // Records 2 and 5 both hold A1, and a shorter key matches the start of a longer one, so A also
  // finds 2. In the descending tag APPLE finds record 1, since APPLE with B2 comes before APPLE
  // with A10. Dates are taken with or without dashes.
  for (const Seek& s :
       std::vector<Seek>{{"CODE", "A1", 0, "2\n"},          // first of two equal keys
                         {"CODE", "A1        ", 0, "2\n"},  // with the trailing blanks
                         {"CODE", "A", 0, "2\n"},           // partial
                         {"CODE", "A10", 0, "3\n"},
                         {"code", "C3", 0, "4\n"},
                         {"CODE", "A2", 1, ""},  // between keys
                         {"CODE", "Z", 1, ""},
                         {"DESC", "APPLE", 0, "1\n"},  // first in descending order
                         {"DESC", "P", 0, "2\n"},
                         {"DESC", "Q", 1, ""},
                         {"ACQ", "2022-12-31", 0, "4\n"},
                         {"ACQ", "20240102", 0, "1\n"},
                         {"ACQ", "2021-01-01", 1, ""},
                         {"NOPE", "A", 1, ""}}) {
    const Result found = run({"seek", table, s.tag, s.key});
    EXPECT_EQ(found.exit, s.exit) << s.tag << " " << s.key << ": " << found.err;
    EXPECT_EQ(found.out, s.out) << s.tag << " " << s.key;
    if (s.exit != 0) {
      EXPECT_FALSE(found.err.empty());
    }
  }

  const Result check = run({"check", table});
  EXPECT_EQ(check.exit, 0) << check.out;
  EXPECT_EQ(check.out, "All 3 tags agree with the 5 records.\n");

  // Replacing a tag keeps one tag of that name, with the new key.
  ASSERT_EQ(run({"index", table, "CODE", "DESCRIP"}).exit, 0);
  EXPECT_NE(run({"tags", table}).out.find("CODE KEY DESCRIP ASCENDING LENGTH 30\n"),
            std::string::npos);
  EXPECT_EQ(run({"seek", table, "CODE", "fig"}).out, "4\n");
  const Result reindex = run({"reindex", table});
  EXPECT_EQ(reindex.exit, 0) << reindex.err;
  EXPECT_EQ(reindex.out, "Rebuilt 3 tags from 5 records.\n");
  EXPECT_EQ(run({"check", table}).exit, 0);
}

// Seek takes KEY from the terminal's UTF-8 into the table's code page, as import and dump do,
// and follows dump's rule on deleted records: found only with --deleted.
TEST_F(XbaseIndexTool, SeekConvertsTheKeyAndFindsDeletedRecordsOnlyWithDeleted) {
  const std::string table = assetTable();
  ASSERT_EQ(run({"import", table,
                 importText("CODE,DESCRIP\nK1,Café machine\nK2,Cafe machine\nK3,Crème brûlée\n")})
                .exit,
            0);
  ASSERT_EQ(run({"index", table, "DESC", "DESCRIP"}).exit, 0);
  ASSERT_EQ(run({"index", table, "UP", "UPPER(DESCRIP)"}).exit, 0);
  {
    // The block closes the table before the commands run, as its exclusive use would refuse them.
    // Deleting marks the record, which can still be found through the tags.
    auto writable = Table::open(table, {.mode = OpenMode::Exclusive});
    writable->go(1);
    writable->deleteRecord();
  }
  struct Seek {
    std::vector<std::string> args;
    int exit;
    std::string out;
  };
  // Accented and plain letters are different keys, so Café does not fall through to record 2 when
  // record 1 is deleted. The option may stand before or after the other arguments.
  for (const Seek& s : std::vector<Seek>{
           {{"seek", table, "DESC", "Café"}, 1, ""},  // record 1 is deleted
           {{"seek", table, "DESC", "Café", "--deleted"}, 0, "1\n"},
           {{"seek", "--deleted", table, "DESC", "Café"}, 0, "1\n"},
           {{"seek", table, "DESC", "Cafe"}, 0, "2\n"},
           {{"seek", table, "UP", "CRÈME BRÛLÉE"}, 0, "3\n"},
           {{"seek", table, "UP", "CAFÉ", "--deleted"}, 0, "1\n"},
           {{"seek", table, "UP", "Crème"}, 1, ""},  // the tag holds capitals
       }) {
    const Result found = run(s.args);
    EXPECT_EQ(found.exit, s.exit) << s.args[3] << ": " << found.err;
    EXPECT_EQ(found.out, s.out) << s.args[3];
  }
  // Ł has no byte in Windows 1252, so the key cannot be converted, and the error must give that
  // reason rather than a key not found.
  const Result outside = run({"seek", table, "DESC", "Łódź"});
  EXPECT_EQ(outside.exit, 1);
  EXPECT_NE(outside.err.find("code page Windows 1252 cannot store"), std::string::npos)
      << outside.err;

  const std::string live = run({"dump", table}).out;
  const std::string all = run({"dump", table, "--deleted"}).out;
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), 3);  // the header and two records
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4);
  EXPECT_EQ(run({"check", table}).exit, 0);
}

// UPPER() keys of a table in code page 437 map its own bytes; check and seek agree with them.
TEST_F(XbaseIndexTool, UpperKeysOfADos437TableAreCheckedAndSoughtInItsCodePage) {
  const std::string table = at("dos.dbf").string();
  // The returned table is not kept, so it is closed at the end of the statement and import can
  // open it.
  Table::create(table, {{"DESCRIP", voltrell::engine::FieldType::Character, 20}},
                {.codePageMark = 0x01});
  ASSERT_EQ(run({"import", table, importText("DESCRIP\nCafé\nCafe\n")}).exit, 0);
  ASSERT_EQ(run({"index", table, "UP", "UPPER(DESCRIP)"}).exit, 0);
  const Result check = run({"check", table});
  EXPECT_EQ(check.exit, 0) << check.out;
  EXPECT_EQ(run({"seek", table, "UP", "CAFÉ"}).out, "1\n");
  // The tag orders by byte: capital É is 0x90 in code page 437 and E is 0x45, so Cafe comes first
  // although it was imported second.
  EXPECT_EQ(run({"dump", table, "--order", "UP"}).out, "DESCRIP\r\nCafe\r\nCafé\r\n");
}

TEST_F(XbaseIndexTool, IndexRefusesBadExpressionsAndNames) {
  const std::string table = indexedTable();
  // The cases are an unknown field, an unclosed bracket, a field refused as a key and a tag name
  // of 13 characters; the message must repeat the culprit.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"index", table, "BAD", "NOSUCH+CODE"}, "no field is called NOSUCH"},
           {{"index", table, "BAD", "SUBSTR(CODE"}, "SUBSTR(CODE"},
           {{"index", table, "BAD", "COMMENTS"}, "COMMENTS"},
           {{"index", table, "TOOLONGNAME12", "CODE"}, "TOOLONGNAME12"}}) {
    const Result result = run(args);
    EXPECT_NE(result.exit, 0) << args[3];
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }
  EXPECT_EQ(run({"tags", table}).out.find("BAD"), std::string::npos);
  EXPECT_EQ(run({"check", table}).exit, 0);
}

// A copy of a table written by another engine: its tags as stored, each visited in that
// engine's order, and a record changed behind the index's back found and repaired.
TEST_F(XbaseIndexTool, ForeignTableTagsOrdersCheckAndRepair) {
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    fs::copy_file(fs::path(VOLTRELL_FIXTURES) / "foreign" / (std::string("appl") + ext),
                  at(std::string("appl") + ext));
    // The copy can inherit read-only permissions, and the table is patched and reindexed below.
    fs::permissions(at(std::string("appl") + ext), fs::perms::owner_write, fs::perm_options::add);
  }
  const std::string table = at("appl.dbf").string();
  std::ifstream expected(fs::path(VOLTRELL_FIXTURES) / "foreign" / "appl.tags.txt");
  std::vector<std::pair<std::string, std::vector<int>>> orders;
  for (std::string line; std::getline(expected, line);) {
    // The file holds two lines for each tag, its description and then its record numbers in order.
    // The name starts at column 4, so for a name of four letters " KEY " is found at 8 and 8 - 4 =
    // 4 characters are taken.
    const std::string name = line.substr(4, line.find(" KEY ") - 4);
    std::getline(expected, line);
    std::istringstream numbers(line);
    orders.push_back({name, {}});
    for (int n; numbers >> n;) orders.back().second.push_back(n);
  }
  const Result listed = run({"tags", table});
  ASSERT_EQ(listed.exit, 0) << listed.err;
  for (const auto& [name, order] : orders) {
    EXPECT_NE(listed.out.find(name + " KEY "), std::string::npos) << listed.out;
  }
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'),
            static_cast<long>(orders.size()));

  const auto recnoOf = recnosByText(run({"dump", table, "--deleted"}).out);
  // Seven entries mean seven distinct texts; records with equal text could not be told apart in
  // the orders below.
  ASSERT_EQ(recnoOf.size(), 7u);
  for (const auto& [name, order] : orders) {
    const Result dumped = run({"dump", table, "--deleted", "--order", name});
    ASSERT_EQ(dumped.exit, 0) << dumped.err;
    EXPECT_EQ(recordOrder(dumped.out, recnoOf), order) << name;
  }
  EXPECT_EQ(run({"seek", table, "CODE", "       123"}).out, "3\n");
  EXPECT_EQ(run({"check", table}).exit, 0);

  // Record 3's CODE rewritten in the file, so no tag holds its key.
  const std::uint32_t header = le32(at("appl.dbf"), 8) & 0xFFFF;
  const std::uint32_t length = le32(at("appl.dbf"), 10) & 0xFFFF;
  // The table's header gives its own length at byte 8 and the record length at byte 10, 16 bits
  // each, hence the masks. Record 3 starts two record lengths after the header, and the 1 steps
  // over its deletion mark to CODE, the first field.
  patch(at("appl.dbf"), header + 2 * length + 1, "       124");
  const Result bad = run({"check", table});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_NE(bad.out.find("tag CODE: record 3 with key \"       124\" is missing"),
            std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("tag CODEDATE: record 3"), std::string::npos) << bad.out;
  ASSERT_EQ(run({"reindex", table}).exit, 0);
  EXPECT_EQ(run({"check", table}).exit, 0);
  EXPECT_EQ(run({"seek", table, "CODE", "       124"}).out, "3\n");
}

// Damage inside a tag is a failed check naming the tag; reindex rebuilds it. Damage to the
// file's header is a failed check too.
TEST_F(XbaseIndexTool, DamagedIndexFailsTheCheckAndReindexRepairsIt) {
  const std::string table = at("big.dbf").string();
  {
    auto made = Table::create(table, {{"CODE", voltrell::engine::FieldType::Character, 10}});
    for (int i = 0; i < 2000; ++i) {
      made->appendBlank();
      // 7919 and 2000 have no common factor, so i * 7919 % 2000 takes each value from 0 to 1999
      // once, in scattered order: 0, 1919, 1838 and so on. The keys are K0 to K1999 without
      // duplicates.
      made->replace("CODE", "K" + std::to_string(i * 7919 % 2000));
    }
    made->createTag({"CODE", "CODE", "", false, false});
  }
  const fs::path cdx = at("big.cdx");
  const std::string intact = readFile(cdx);
  const std::uint32_t root = le32(cdx, 0x600);  // the only tag's header follows the directory
  // The low bits of a node's attributes are 1 for root and 2 for leaf; 1 alone means that the keys
  // fill more than one node, which the damage below needs.
  ASSERT_EQ(le32(cdx, root) & 3u, 1u) << "expected an interior root";
  // An interior entry is a key, a record number and a child pointer. After the 12-byte node
  // header, 10 bytes of key and 4 of record number put the first pointer at root + 26.
  const std::uint32_t firstChildAt = root + 12 + 10 + 4;
  std::uint32_t firstChild = 0;
  for (char c : readFile(cdx).substr(firstChildAt, 4))
    firstChild = firstChild << 8 | static_cast<unsigned char>(c);

  struct Damage {
    const char* what;
    std::function<void()> apply;
  };
  // The second and third cases make cycles, one along siblings and one down the tree, which a
  // check that followed pointers blindly would not finish.
  for (const Damage& d : std::vector<Damage>{
           {"child pointer out of range", [&] { patch(cdx, firstChildAt, be32(0x10000000)); }},
           {"node is its own right sibling",
            [&] { patch(cdx, firstChild + 8, le32Bytes(firstChild)); }},
           {"interior node is its own child", [&] { patch(cdx, firstChildAt, be32(root)); }}}) {
    writeFile(cdx, intact);
    d.apply();
    const Result check = run({"check", table});
    EXPECT_EQ(check.exit, 1) << d.what << ": " << check.out << check.err;
    EXPECT_EQ(check.out.rfind("tag CODE: ", 0), 0u) << d.what << ": " << check.out;
    const Result reindex = run({"reindex", table});
    EXPECT_EQ(reindex.exit, 0) << d.what << ": " << reindex.err;
    EXPECT_EQ(run({"check", table}).exit, 0) << d.what;
    EXPECT_EQ(run({"seek", table, "CODE", "K1999"}).exit, 0) << d.what;
  }
  // This damage lies outside the tag's nodes: 0x700 is 256 bytes into the tag header at 0x600, and
  // the first four bytes of the file point to the root of the tag directory. The expected message
  // is therefore about the index as a whole.
  for (const Damage& d : std::vector<Damage>{
           {"cut inside the tag header", [&] { fs::resize_file(cdx, 0x700); }},
           {"directory root out of range", [&] { patch(cdx, 0, le32Bytes(0x00100000)); }}}) {
    writeFile(cdx, intact);
    d.apply();
    const Result check = run({"check", table});
    EXPECT_EQ(check.exit, 1) << d.what << ": " << check.err;
    EXPECT_NE(check.out.find("Index is damaged"), std::string::npos) << d.what << ": " << check.out;
  }
}

// Reindex rebuilds what it can and says what it cannot: after an exit of 0 the check is clean;
// a tag whose keys cannot be computed is named with the reason and the exit code says so.
TEST_F(XbaseIndexTool, ReindexIsHonestAboutWhatItRebuilt) {
  struct Defect {
    const char* name;
    std::function<void(const std::string& table)> apply;
    std::string found;    // in the check's output before
    std::string refusal;  // in reindex's error output; "": reindex succeeds
  };
  // The key length is at byte 12 of the tag header at 0x600, so CODE's 10 becomes 7. The header of
  // ACQ, the third tag, is at 0x1200 with its expression 512 bytes in; ACQUIRXD is as long as
  // ACQUIRED, so one letter changes.
  for (const Defect& d : std::vector<Defect>{
           {"stale key length in a header",
            [&](const std::string&) { patch(at("asset.cdx"), 0x600 + 12, std::string("\x07", 1)); },
            "tag CODE: its header gives keys of 7 bytes, its expression keys of 10", ""},
           {"expression names a field the table lacks",
            [&](const std::string&) { patch(at("asset.cdx"), 0x1200 + 512, "ACQUIRXD"); },
            "tag ACQ: cannot be checked", "tag ACQ ("},
           {"index flag cleared",
            [&](const std::string& table) {
              // Bit 0 of byte 28 in the table's header tells that an index belongs to the table;
              // the other bits stay as they are.
              const char flags = static_cast<char>(readFile(table)[28] & ~1);
              patch(table, 28, std::string(1, flags));
            },
            "is not marked as indexed but asset.cdx exists", ""}}) {
    // Each defect gets a new table; fs::remove does not fail on the first round, when the files
    // are not there yet.
    for (const char* file : {"asset.dbf", "asset.cdx", "asset.fpt"}) fs::remove(at(file));
    const std::string table = indexedTable();
    d.apply(table);
    const Result before = run({"check", table});
    EXPECT_EQ(before.exit, 1) << d.name;
    EXPECT_NE(before.out.find(d.found), std::string::npos) << d.name << ": " << before.out;
    const Result reindex = run({"reindex", table});
    const Result after = run({"check", table});
    if (d.refusal.empty()) {
      EXPECT_EQ(reindex.exit, 0) << d.name << ": " << reindex.err;
      EXPECT_EQ(reindex.out, "Rebuilt 3 tags from 5 records.\n") << d.name;
      EXPECT_EQ(after.exit, 0) << d.name << ": " << after.out;
      EXPECT_NE(run({"tags", table}).out.find("CODE KEY CODE ASCENDING LENGTH 10\n"),
                std::string::npos);
    } else {
      EXPECT_NE(reindex.exit, 0) << d.name;
      EXPECT_NE(reindex.err.find(d.refusal), std::string::npos) << d.name << ": " << reindex.err;
      EXPECT_NE(reindex.err.find("ACQUIRXD"), std::string::npos) << d.name << ": " << reindex.err;
      EXPECT_EQ(after.exit, 1) << d.name;
      // One tag that cannot be rebuilt must not hold back the others: record 4 is still found
      // through CODE.
      EXPECT_EQ(run({"seek", table, "CODE", "C3"}).out, "4\n") << "the other tags are rebuilt";
    }
  }
}

// A writer that died after writing a record and before its tags left the index's in-flight
// mark: whichever command opens the table next rebuilds the tags first and says so.
TEST_F(XbaseIndexTool, AnIndexAWriterLeftInFlightIsRebuiltByTheNextCommandWhichSaysSo) {
  const std::string table = indexedTable();
  const fs::path cdx = at("asset.cdx");
  // The index as it was before record 6; putting it back beside the newer table gives the state
  // that a stopped writer leaves.
  const std::string fiveRecords = readFile(cdx);
  ASSERT_EQ(run({"import", table, importText("CODE,DESCRIP\nD4,plum\n")}).exit, 0);
  // Without the mark the old index is reported as wrong and not rebuilt, which shows that the mark
  // is what sets off the rebuilding below.
  const Result unmarked = [&] {
    writeFile(cdx, fiveRecords);
    return run({"check", table});
  }();
  EXPECT_EQ(unmarked.exit, 1) << "the old tags must lack record 6: " << unmarked.out;
  EXPECT_NE(unmarked.out.find("record 6"), std::string::npos) << unmarked.out;

  const std::string notice =
      "rebuilt from 6 records (3 tags): a program had stopped in the middle of a change";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"check", table}, {"seek", table, "CODE", "D4"}, {"dump", table, "--order", "CODE"}}) {
    writeFile(cdx, fiveRecords);
    // The in-flight mark is the text CHNG at byte 24 of the index file.
    patch(cdx, 24, "CHNG");
    const Result first = run(args);
    EXPECT_EQ(first.exit, 0) << args[0] << ": " << first.err;
    EXPECT_NE(first.err.find("xbase: Index " + cdx.string() + " " + notice), std::string::npos)
        << args[0] << ": " << first.err;
    // The second run must give the same output and no notice, so the rebuilt index was saved and
    // its mark cleared.
    const Result again = run(args);
    EXPECT_EQ(again.out, first.out) << args[0];
    EXPECT_EQ(again.err, "") << args[0];
  }
  EXPECT_EQ(run({"check", table}).out, "All 3 tags agree with the 6 records.\n");
  EXPECT_EQ(run({"seek", table, "CODE", "D4"}).out, "6\n");
}

// Commands that need the table to themselves are refused while another process has it open,
// and every command is refused while another process has it exclusively.
TEST_F(XbaseIndexTool, ExclusiveUseIsRefusedBothWaysBetweenProcesses) {
  const std::string table = indexedTable();
  const std::string before = readFile(table) + readFile(at("asset.cdx"));
  for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
    // Through ready the child says that it holds the table, and through release the parent lets it
    // go.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto held = Table::open(table, {mode});
      char c = 1;
      if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) != 1) _exit(1);
      // _exit skips the test's cleanup and buffered output, which belong to the parent; the system
      // then closes the table.
      _exit(0);
    }
    char c = 0;
    // Waits for the child's byte, so no command runs before the table is held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    std::vector<std::vector<std::string>> refused = {
        {"index", table, "NEW", "DESCRIP"}, {"reindex", table}, {"pack", table}};
    if (mode == OpenMode::Exclusive) {
      refused.push_back({"check", table});
      refused.push_back({"seek", table, "CODE", "A1"});
      refused.push_back({"dump", table});
    }
    for (const auto& args : refused) {
      const Result result = run(args);
      EXPECT_EQ(result.exit, 1) << args[0] << ": " << result.err;
      EXPECT_NE(result.err.find("asset.dbf"), std::string::npos) << args[0] << ": " << result.err;
    }
    if (mode == OpenMode::Shared) {
      EXPECT_EQ(run({"check", table}).exit, 0);
    }
    ASSERT_EQ(write(release[1], &c, 1), 1);
    int status = 0;
    // The next round must not start while this child still holds the table.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  }
  EXPECT_EQ(readFile(table) + readFile(at("asset.cdx")), before);
  // The command refused above now succeeds, so the refusal came from the other process and not
  // from its arguments.
  EXPECT_EQ(run({"index", table, "NEW", "DESCRIP"}).exit, 0);
}

}  // namespace

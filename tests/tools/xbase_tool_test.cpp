// The xbase binary end to end, each test in its own temporary folder.

#include "engine/container.h"
#include "engine/table.h"
#include "xbase_tool_fixture.h"

namespace {

using namespace xbase_test;
using voltrell::engine::OpenMode;
using voltrell::engine::OpenOptions;
using voltrell::engine::Table;

// Field order matches the list in assetTable. It serves both as the start of expected dumps and as
// the header line of import data.
const char* const kHeader = "CODE,DESCRIP,ACQUIRED,PERIOD,PRICE,FLAG,COMMENTS\r\n";

TEST_F(XbaseTool, UsageListsEveryCommandAndBadUsageExitsWithTwo) {
  const Result help = run({"help"});
  EXPECT_EQ(help.exit, 0);
  for (const char* usage :
       {"info FILE", "create FILE", "import FILE DATA.csv", "dump FILE [--deleted] [--order TAG]",
        "pack FILE", "tags FILE", "index FILE TAG \"EXPR\" [--descending]", "check FILE",
        "reindex FILE", "seek FILE TAG KEY [--deleted]", "exit codes: 0 ok, 1"}) {
    EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
  }
  // With no arguments the same help text goes to standard error instead of standard output, and
  // the exit code turns from 0 to 2.
  const Result none = run({});
  EXPECT_EQ(none.exit, 2);
  EXPECT_EQ(none.err, help.out);

  // Each pair holds the arguments and a piece of the expected error text. The usage texts are cut
  // short, so they match by substring. The cases cover an unknown command, missing and surplus
  // operands, an unknown option, and --order without its tag.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"info"}, "usage: xbase info FILE"},
      {{"info", "a.dbf", "b.dbf"}, "usage: xbase info FILE"},
      {{"create", "a.dbf"}, "usage: xbase create FILE"},
      {{"import", "a.dbf"}, "usage: xbase import FILE DATA.csv"},
      {{"dump"}, "usage: xbase dump FILE"},
      {{"dump", "a.dbf", "--order"}, "usage: xbase dump FILE"},
      {{"dump", "a.dbf", "--sorted"}, "usage: xbase dump FILE"},
      {{"pack"}, "usage: xbase pack FILE"},
      {{"tags", "a.dbf", "b.dbf"}, "usage: xbase tags FILE"},
      {{"index", "a.dbf", "TAG"}, "usage: xbase index FILE TAG"},
      {{"index", "a.dbf", "TAG", "CODE", "--ascending"}, "usage: xbase index FILE TAG"},
      {{"check"}, "usage: xbase check FILE"},
      {{"reindex", "a.dbf", "b.dbf"}, "usage: xbase reindex FILE"},
      {{"seek", "a.dbf", "TAG"}, "usage: xbase seek FILE TAG KEY"},
  };
  for (const auto& [args, message] : bad) {
    const Result result = run(args);
    EXPECT_EQ(result.exit, 2) << message;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }
}

TEST_F(XbaseTool, CreateThenInfoShowsTheStructure) {
  const std::string table = assetTable();
  const Result info = run({"info", table});
  ASSERT_EQ(info.exit, 0) << info.err;
  // Offsets count from 1 because byte 0 of a record is the deletion mark. CODE takes 10 bytes and
  // DESCRIP 30, so ACQUIRED starts at 1 + 10 + 30 = 41. Its 8 bytes and PERIOD's 5 put PRICE at
  // 54; PRICE's 8 and FLAG's 1 put COMMENTS at 63, and its 4 bytes bring the record to 67.
  for (const char* line : {"Version:       0x30\n", "Records:       0\n", "Record length: 67\n",
                           "Flags:         0x02 (memo file)\n",
                           "Code page:     0x03 (Windows 1252)\n", "Container:     (free table)\n",
                           "Fields:        7\n", "    1  CODE        C(10)     offset     1\n",
                           "    3  ACQUIRED    D         offset    41\n",
                           "    5  PRICE       N(8,2)    offset    54\n",
                           "    7  COMMENTS    M         offset    63\n"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "in\n" << info.out;
  }

  // An existing file is refused with exit 1, while a faulty field list counts as bad usage and
  // gives 2.
  const Result again = run({"create", table, "X C(1)"});
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  // N(5,4) is refused because four decimals and the point fill all five places, leaving none for a
  // digit before the point. The list is rejected before a file is left behind, as the last check
  // confirms.
  const Result badList = run({"create", at("b.dbf").string(), "CODE C(10), AMT N(5,4)"});
  EXPECT_EQ(badList.exit, 2);
  EXPECT_NE(badList.err.find("AMT: too many decimals"), std::string::npos) << badList.err;
  EXPECT_FALSE(fs::exists(at("b.dbf")));
}

TEST_F(XbaseTool, ImportThenDumpRoundTrips) {
  const std::string table = assetTable();
  // Header in another order and case; quoted memo over lines with commas and quotes.
  const std::string csv =
      "comments,Code,flag,acquired,descrip,period,price\n"
      "\"First line, with comma\r\nsecond \"\"quoted\"\" line\",A1,T,2024-03-15,Kettle,12,3.5\n"
      ",B2,n,,Caf\xC3\xA9 \xE2\x82\xAC lamp,,\n"
      "plain,C3,y,1999-12-31,  padded,0,-12.25\n"
      "\n"
      ",D4,,2000-02-29,,99999,99999.99\n";
  // Four records come from more than four lines: the quoted memo spans two, and the blank line
  // before D4 adds no record.
  const Result imported = run({"import", table, importText(csv)});
  ASSERT_EQ(imported.exit, 0) << imported.err;
  EXPECT_EQ(imported.out, "Imported 4 records into " + table + "\n");

  // The dump writes values in one fixed form, whatever the import spelled: 3.5 becomes 3.50, y
  // becomes T, and n or an empty flag becomes F. Empty numbers come back as 0 and 0.00, whereas an
  // empty date stays empty. Leading spaces in a character value survive, and columns return to
  // table order.
  const std::string expected =
      std::string(kHeader) +
      "A1,Kettle,2024-03-15,12,3.50,T,\"First line, with comma\r\nsecond \"\"quoted\"\" line\"\r\n"
      "B2,Caf\xC3\xA9 \xE2\x82\xAC lamp,,0,0.00,F,\r\n"
      "C3,  padded,1999-12-31,0,-12.25,T,plain\r\n"
      "D4,,2000-02-29,99999,99999.99,F,\r\n";
  const Result dump = run({"dump", table});
  ASSERT_EQ(dump.exit, 0) << dump.err;
  EXPECT_EQ(dump.out, expected);

  // Euro sign and e acute are stored as code page 1252 bytes.
  {
    auto opened = Table::open(table);
    // Record numbers start at 1, so this is B2.
    opened->go(2);
    // Twelve bytes cover the eleven characters, one byte each in this code page, plus the first
    // blank of the padding to 30.
    EXPECT_EQ(opened->text("DESCRIP").substr(0, 12), "Caf\xE9 \x80 lamp ");
  }

  const std::string copy = assetTable("copy.dbf");
  // The dump is fed back from memory under a name of its own. Equal output from the copy shows
  // that nothing the dump writes is lost or altered by an import.
  writeFile(at("dump.csv"), dump.out);
  ASSERT_EQ(run({"import", copy, at("dump.csv").string()}).exit, 0);
  EXPECT_EQ(run({"dump", copy}).out, expected);
}

struct Refusal {
  // Becomes part of the test name, so it must be unique and hold only letters and digits.
  const char* what;
  std::string csv;  // after a valid first record
  std::string message;
};

class XbaseImportRefusal : public XbaseTool, public ::testing::WithParamInterface<Refusal> {};

// The valid first record gives the final count its meaning: an import that appended rows as it
// read them would leave 1 record, not 0.
TEST_P(XbaseImportRefusal, NamesLineAndFieldAndAppendsNothing) {
  const std::string table = assetTable();
  const std::string csv =
      std::string(kHeader) + "OK,Valid first record,2024-01-01,1,1.00,T,memo\n" + GetParam().csv;
  const Result result = run({"import", table, importText(csv)});
  EXPECT_EQ(result.exit, 1);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("nothing was imported"), std::string::npos) << result.err;
  EXPECT_EQ(Table::open(table)->recordCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, XbaseImportRefusal,
    ::testing::Values(
        Refusal{"TooLong", "ABCDEFGHIJK,,,,,,\n",
                "line 3, field CODE: \"ABCDEFGHIJK\" longer than 10"},
        Refusal{"CodePage",
                "X,\xC5\x81\xC3\xB3"
                "d\xC5\xBA,,,,,\n",
                "line 3, field DESCRIP: \"\xC5\x81\xC3\xB3"
                "d\xC5\xBA\" holds a character that "
                "code page Windows 1252 cannot store"},
        Refusal{"NoSuchDate", "X,,2024-02-30,,,,\n",
                "line 3, field ACQUIRED: \"2024-02-30\" no such date"},
        Refusal{"DateForm", "X,,15/03/2024,,,,\n",
                "field ACQUIRED: \"15/03/2024\" not a date of the form YYYY-MM-DD"},
        Refusal{"Logical", "X,,,,,maybe,\n", "line 3, field FLAG: \"maybe\" not a logical value"},
        Refusal{"TooWide", "X,,,123456,,,\n",
                "line 3, field PERIOD: \"123456\" does not fit N(5,0)"},
        Refusal{"TooManyDecimals", "X,,,,1.005,,\n",
                "line 3, field PRICE: \"1.005\" does not fit N(8,2)"},
        Refusal{"NotANumber", "X,,,1e3,,,\n", "line 3, field PERIOD: \"1e3\" not a number"},
        Refusal{"ValueCount", "X,,\n", "line 3: 3 values, but the header names 7"},
        Refusal{"LineAfterMultiLineMemo", "X,,,,,,\"one\ntwo\nthree\"\nY,,,,,Q,\n",
                "line 6, field FLAG: \"Q\" not a logical value"},
        Refusal{"OpenQuote", "X,\"never closed,,,,,\n", "line 3: quoted value is not closed"}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return std::string(row.param.what); });

TEST_F(XbaseTool, ImportRefusesAHeaderNamingUnknownOrRepeatedFields) {
  const std::string table = assetTable();
  // Field names match without regard to case, so "code" repeats CODE. The cases share one table,
  // and the count after the loop covers them all.
  for (const auto& [header, message] : std::vector<std::pair<std::string, std::string>>{
           {"CODE,NOPE\nA,B\n", "line 1: the table has no field \"NOPE\""},
           {"CODE,code\nA,B\n", "line 1: field CODE is named twice"},
           {"", "has no header line"}}) {
    const Result result = run({"import", table, importText(header)});
    EXPECT_EQ(result.exit, 1) << message;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }
  EXPECT_EQ(Table::open(table)->recordCount(), 0u);
}

TEST_F(XbaseTool, DumpDeletedMarksThemAndPackRemovesThem) {
  const std::string table = assetTable();
  ASSERT_EQ(
      run({"import", table, importText("CODE,DESCRIP\nA1,first\nB2,second\nC3,third\n")}).exit, 0);
  {
    // The block ends the handle's life before the tool opens the same table in its own process.
    OpenOptions options;
    options.mode = OpenMode::Exclusive;
    auto opened = Table::open(table, options);
    opened->go(2);
    // Only marks the record; it stays in the file until the pack below.
    opened->deleteRecord();
  }
  // The five fields after DESCRIP when the import gave them no value: empty date, 0, 0.00, F and
  // empty memo.
  const std::string rest = ",,0,0.00,F,\r\n";
  // The parentheses make a std::string first; without them two character pointers would be added,
  // which does not compile.
  EXPECT_EQ(run({"dump", table}).out, kHeader + ("A1,first" + rest) + "C3,third" + rest);
  // The extra first column holds * for a deleted record and is empty otherwise. The option stands
  // before the file here and after it below, and both orders must work.
  EXPECT_EQ(run({"dump", "--deleted", table}).out, "_DELETED," + std::string(kHeader) +
                                                       ",A1,first" + rest + "*,B2,second" + rest +
                                                       ",C3,third" + rest);

  const Result pack = run({"pack", table});
  ASSERT_EQ(pack.exit, 0) << pack.err;
  EXPECT_EQ(pack.out, "Packed " + table + ": 2 records kept, 1 removed\n");
  // Dumping with --deleted proves that B2 is gone, not merely hidden.
  EXPECT_EQ(run({"dump", table, "--deleted"}).out,
            "_DELETED," + std::string(kHeader) + ",A1,first" + rest + ",C3,third" + rest);
}

TEST_F(XbaseTool, DumpInTagOrder) {
  const std::string table = assetTable();
  ASSERT_EQ(run({"import", table, importText("CODE,DESCRIP\nA1,pear\nB2,apple\nC3,fig\n")}).exit,
            0);
  {
    OpenOptions options;
    options.mode = OpenMode::Exclusive;
    // The temporary table is released at the end of this statement, before the tool runs.
    Table::open(table, options)->createTag({"BYDESC", "DESCRIP", ""});
  }
  const std::string rest = ",,0,0.00,F,\r\n";
  // The lower-case tag name must still find BYDESC. Sorting by DESCRIP gives apple, fig, pear, so
  // the codes come out as B2, C3, A1 rather than in record order.
  const Result ordered = run({"dump", table, "--order", "bydesc"});
  ASSERT_EQ(ordered.exit, 0) << ordered.err;
  EXPECT_EQ(ordered.out, kHeader + ("B2,apple" + rest) + "C3,fig" + rest + "A1,pear" + rest);
  // A missing tag in a readable table gives 1, unlike a missing file, which gives 2.
  const Result missing = run({"dump", table, "--order", "NOPE"});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find("NOPE"), std::string::npos) << missing.err;
}

TEST_F(XbaseTool, UnreadableFilesExitWithTwo) {
  writeFile(at("junk.dbf"), "this is not a table at all, not even close to one");
  const std::string table = assetTable();
  // The import case names a valid table, so its exit code can only come from the missing CSV file.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"info", at("missing.dbf").string()},
                                             {"dump", at("missing.dbf").string()},
                                             {"pack", at("missing.dbf").string()},
                                             {"info", at("junk.dbf").string()},
                                             {"dump", at("junk.dbf").string()},
                                             {"import", table, at("missing.csv").string()}}) {
    const Result result = run(args);
    EXPECT_EQ(result.exit, 2) << args[0] << ' ' << args[1];
    EXPECT_NE(result.err.find("xbase: "), std::string::npos) << result.err;
  }
}

TEST_F(XbaseTool, InfoShowsTheContainerOfARegisteredTableAndCheckReadsItsIndex) {
  const std::string table = assetTable();
  {
    auto container = voltrell::engine::Container::create(at("DB.DBC"));
    OpenOptions options;
    options.mode = OpenMode::Exclusive;
    // The opened table is a temporary that lives until the call returns; the container is released
    // at the end of the block.
    container->registerTable(*Table::open(table, options));
  }
  const Result info = run({"info", table});
  ASSERT_EQ(info.exit, 0) << info.err;
  EXPECT_NE(info.out.find("Container:     DB.DBC\n"), std::string::npos) << info.out;
  // The container file can be inspected like a table. Its flags add up as 1 for the index, 2 for
  // the memo file and 4 for the container, giving 0x07, where the plain table above shows only
  // 0x02.
  const Result catalogue = run({"info", at("DB.DBC").string()});
  EXPECT_NE(
      catalogue.out.find("Flags:         0x07 (structural index, memo file, database container)\n"),
      std::string::npos)
      << catalogue.out;
  const Result check = run({"check", at("DB.DBC").string()});
  EXPECT_EQ(check.exit, 0) << check.out << check.err;
}

}  // namespace

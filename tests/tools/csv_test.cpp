#include "csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace voltrell::xbase {
namespace {

using Fields = std::vector<std::string>;

struct Parsed {
  std::string text;
  std::vector<Fields> records;
  std::vector<int> lines;
};

class CsvParsing : public ::testing::TestWithParam<Parsed> {};

TEST_P(CsvParsing, GivesRecordsAndTheirStartingLines) {
  const std::vector<CsvRecord> records = parseCsv(GetParam().text);
  ASSERT_EQ(records.size(), GetParam().records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].fields, GetParam().records[i]) << "record " << i;
    EXPECT_EQ(records[i].line, GetParam().lines[i]) << "record " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvParsing,
    ::testing::Values(
        Parsed{"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        Parsed{"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},           // CRLF, no final end
        Parsed{"\xEF\xBB\xBF" "a\n", {{"a"}}, {1}},                          // byte-order mark
        Parsed{"a,,\n", {{"a", "", ""}}, {1}},                               // empty values
        Parsed{"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}, {1}},
        Parsed{"h\n\"one\r\ntwo\nthree\",z\nnext\n",                         // multi-line value
               {{"h"}, {"one\r\ntwo\nthree", "z"}, {"next"}}, {1, 2, 5}},
        Parsed{"a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},                      // empty lines skipped
        Parsed{" a , b \n", {{" a ", " b "}}, {1}},                          // blanks kept
        Parsed{"\"\"\n", {{""}}, {1}},
        Parsed{"", {}, {}}));

struct Broken {
  std::string text;
  int line;
};

class CsvErrors : public ::testing::TestWithParam<Broken> {};

TEST_P(CsvErrors, NameTheLine) {
  try {
    parseCsv(GetParam().text);
    FAIL() << "accepted";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.line(), GetParam().line);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvErrors,
                         ::testing::Values(Broken{"a\nb\n\"open\nvalue\n", 3},
                                           Broken{"a\n\"x\"y,z\n", 2},
                                           Broken{"a\n\"multi\nline\"tail\n", 3}));

TEST(CsvWriting, QuotesOnlyWhatNeedsItAndReadsBack) {
  const Fields fields = {"plain", "with,comma", "with \"quote\"", "two\r\nlines", "", " pad "};
  std::ostringstream out;
  writeCsvRecord(out, fields);
  EXPECT_EQ(out.str(),
            "plain,\"with,comma\",\"with \"\"quote\"\"\",\"two\r\nlines\",, pad \r\n");
  const std::vector<CsvRecord> back = parseCsv(out.str());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].fields, fields);
}

}  // namespace
}  // namespace voltrell::xbase

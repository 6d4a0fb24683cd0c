/*
 * Checks a CSV reader and writer against each other and against fixed texts. Table rows give
 * parseCsv well-formed texts, compared record by record, and malformed ones, which must raise a
 * CsvError with the right line. The writing tests pass the output of writeCsvRecord back to
 * parseCsv, so a failure there can lie in either of the two.
 */
#include "csv.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "case_name.h"

namespace voltrell::xbase {
namespace {

using Fields = std::vector<std::string>;

struct Parsed {
  std::string text;
  std::vector<Fields> records;
  // Line on which each record starts, counted from 1; it must be as long as records, since one
  // counter indexes both.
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
    ::testing::Values(Parsed{"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
                      Parsed{"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},  // CRLF, no final end
                      Parsed{"\xEF\xBB\xBF"
                             "a\n",
                             {{"a"}},
                             {1}},                            // byte-order mark
                      Parsed{"a,,\n", {{"a", "", ""}}, {1}},  // empty values
                      Parsed{"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}, {1}},
                      Parsed{"h\n\"one\r\ntwo\nthree\",z\nnext\n",  // multi-line value
                             {{"h"}, {"one\r\ntwo\nthree", "z"}, {"next"}},
                             {1, 2, 5}},
                      Parsed{"a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},  // empty lines skipped
                      Parsed{" a , b \n", {{" a ", " b "}}, {1}},      // blanks kept
                      Parsed{"\"\"\n", {{""}}, {1}}, Parsed{"", {}, {}}),
    [](const auto& row) { return caseName(row.index, row.param.text); });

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
                                           Broken{"a\n\"multi\nline\"tail\n", 3}),
                         [](const auto& row) { return caseName(row.index, row.param.text); });

TEST(CsvWriting, QuotesOnlyWhatNeedsItAndReadsBack) {
  const Fields fields = {"plain", "with,comma", "with \"quote\"", "two\r\nlines", "", " pad "};
  std::ostringstream out;
  writeCsvRecord(out, fields);
  // Commas, quotes and line ends force quoting, and inner quotes are doubled; the empty value and
  // the outer blanks go out bare. The record ends in CRLF.
  EXPECT_EQ(out.str(), "plain,\"with,comma\",\"with \"\"quote\"\"\",\"two\r\nlines\",, pad \r\n");
  const std::vector<CsvRecord> back = parseCsv(out.str());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].fields, fields);
}

// Random records of the characters that matter to CSV survive writing and reading back, and
// random text is either read or refused with CsvError, never anything worse.
TEST(CsvWriting, RandomRecordsRoundTripAndRandomTextNeverBreaksTheReader) {
  std::mt19937 random(20240315);
  const std::string alphabet = ",\"\r\n a\xC3\xA9";
  auto randomText = [&](std::size_t maxLength) {
    std::string text(random() % (maxLength + 1), ' ');
    // Bytes are drawn singly, so the two bytes of é can come apart and the text need not be valid
    // UTF-8.
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 2000; ++round) {
    Fields fields(1 + random() % 4);
    for (std::string& field : fields) field = randomText(8);
    if (fields.size() == 1 && fields[0].empty()) fields[0] = "x";  // an empty line is skipped
    std::ostringstream out;
    writeCsvRecord(out, fields);
    const std::vector<CsvRecord> back = parseCsv(out.str());
    ASSERT_EQ(back.size(), 1u) << out.str();
    EXPECT_EQ(back[0].fields, fields) << out.str();
    try {
      parseCsv(randomText(40));
    } catch (const CsvError& e) {
      EXPECT_GE(e.line(), 1);
    }
  }
}

}  // namespace
}  // namespace voltrell::xbase

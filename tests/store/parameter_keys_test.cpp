/*
 * Checks the reading and writing of parameters in POPPM, where designator and code together form
 * the key and the value is a 30-character text and a flag. The fixture writes three records, and
 * the record numbers and counts in the tests follow from them. Reading an absent key adds nothing,
 * while writing one appends a record. Each call works by moving through the caller's own table, so
 * the tests also check that order and record number are put back afterwards.
 */
#include "store/parameter_keys.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/schema.h"
#include "store_test_support.h"

namespace voltrell::store {
namespace {

using engine::Table;
using testing::padded;

class ParameterKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    poppm_ = Table::create(nativePath(folder_.file(QStringLiteral("POPPM.DBF"))), popPm().fields);
    // The tests select this tag by the name POPPM to repeat a check in key order.
    poppm_->createTag(popPm().tags.front());
    // These become records 1, 2 and 3, in this order.
    add("0", "-1", "1.01", false);
    add("0", "BK", "03/04/2024", true);
    add("L", "01", "Asset", false);
  }

  void add(const char* designator, const char* code, const char* descrip, bool flag) {
    poppm_->appendBlank();
    poppm_->replace({{fields::DESIGNATOR, std::string(designator)},
                     {fields::CODE, std::string(code)},
                     {fields::DESCRIP, std::string(descrip)},
                     {fields::FLAG, flag}});
  }

  // Declared before the table, so the table is closed before its folder is deleted.
  testing::TempFolder folder_;
  std::unique_ptr<Table> poppm_;
};

TEST_F(ParameterKeys, ReadsPaddedTextAndFlagsAndEmptyValuesForAbsentKeys) {
  EXPECT_EQ(GETDESCBYREF(*poppm_, kBackup), padded("03/04/2024", 30));
  EXPECT_TRUE(GETFLAGBYREF(*poppm_, kBackup));
  EXPECT_EQ(GETDESCBYREF(*poppm_, kAssetLabel), padded("Asset", 30));
  // Neither kDateOrder nor kAutoIds has a record here: the answers are 30 blanks and false, not an
  // error, and the count stays at three.
  EXPECT_EQ(GETDESCBYREF(*poppm_, kDateOrder), std::string(30, ' '));
  EXPECT_FALSE(GETFLAGBYREF(*poppm_, kAutoIds));
  EXPECT_EQ(poppm_->recordCount(), 3u);
}

TEST_F(ParameterKeys, WritingAMissingKeyAppendsExactlyOneRecord) {
  // The first call appends record 4; the next two find it again. Setting the flag leaves the text
  // NONE as it was.
  EXPECT_EQ(SETDESCBYREF(*poppm_, kNonWorkingDays, "SUN,SAT,"), padded("SUN,SAT,", 30));
  EXPECT_EQ(SETDESCBYREF(*poppm_, kNonWorkingDays, "NONE"), padded("NONE", 30));
  EXPECT_TRUE(SETFLAGBYREF(*poppm_, kNonWorkingDays, true));
  ASSERT_EQ(poppm_->recordCount(), 4u);
  poppm_->go(4);
  EXPECT_EQ(poppm_->text(fields::DESIGNATOR), "0");
  EXPECT_EQ(poppm_->text(fields::CODE), "-2");
  EXPECT_EQ(poppm_->text(fields::DESCRIP), padded("NONE", 30));
  EXPECT_TRUE(poppm_->logical(fields::FLAG));
}

TEST_F(ParameterKeys, TextIsCutToThirtyCharacters) {
  // The return value is the text as stored, 30 characters, not the 40 passed in.
  const std::string stored = SETDESCBYREF(*poppm_, kAssetLabel, std::string(40, 'X'));
  EXPECT_EQ(stored, std::string(30, 'X'));
  EXPECT_EQ(GETDESCBYREF(*poppm_, kAssetLabel), std::string(30, 'X'));
}

TEST_F(ParameterKeys, TheCallersOrderAndRecordAreRestored) {
  // An empty order means natural record order.
  poppm_->setOrder("");
  poppm_->go(2);
  GETDESCBYREF(*poppm_, kAssetLabel);
  SETFLAGBYREF(*poppm_, kAutoIds, true);  // appends record 4
  EXPECT_EQ(poppm_->order(), "");
  EXPECT_EQ(poppm_->recno(), 2u);

  poppm_->setOrder(POPPM);
  poppm_->go(3);
  GETFLAGBYREF(*poppm_, kBackup);
  EXPECT_EQ(poppm_->order(), POPPM);
  EXPECT_EQ(poppm_->recno(), 3u);
}

// A caller on the very last record stays there, whether the call finds a key on another
// record, writes one there or appends one, in natural and in tag order.
TEST_F(ParameterKeys, ACallerOnTheLastRecordStaysThere) {
  // Counts across both orders so that each call writes a new key, N1 and then N2. A repeated code
  // would be found instead of appended.
  int appended = 0;
  const std::vector<std::pair<const char*, std::function<void(Table&)>>> calls = {
      {"read text", [](Table& t) { GETDESCBYREF(t, kBackup); }},
      {"read flag", [](Table& t) { GETFLAGBYREF(t, kBackup); }},
      {"write found", [](Table& t) { SETDESCBYREF(t, kBackup, "04/04/2024"); }},
      {"write absent",
       [&](Table& t) {
         const std::uint32_t count = t.recordCount();
         SETFLAGBYREF(t, "9", "N" + std::to_string(++appended), true);
         EXPECT_EQ(t.recordCount(), count + 1) << "appended";
       }},
  };
  for (const char* order : {"", POPPM}) {
    for (const auto& [name, call] : calls) {
      poppm_->setOrder(order);
      // Read anew for each call: it is 3 throughout the natural round and 4 in the tag round,
      // because the absent key written in between added a record.
      const std::uint32_t last = poppm_->recordCount();
      poppm_->go(last);
      call(*poppm_);
      EXPECT_EQ(poppm_->recno(), last) << name << " in order \"" << order << "\"";
      EXPECT_EQ(poppm_->order(), order) << name;
    }
  }
}

TEST_F(ParameterKeys, ACallerPastTheEndIsLeftOnTheRecordFound) {
  poppm_->setOrder("");
  // Skipping on from the last record puts the table past its end, where there is no record to go
  // back to. The caller is then left on the one found, record 2.
  poppm_->goBottom();
  poppm_->skip();
  ASSERT_TRUE(poppm_->eof());
  EXPECT_EQ(GETDESCBYREF(*poppm_, kBackup), padded("03/04/2024", 30));
  EXPECT_FALSE(poppm_->eof());
  EXPECT_EQ(poppm_->recno(), 2u);
}

}  // namespace
}  // namespace voltrell::store

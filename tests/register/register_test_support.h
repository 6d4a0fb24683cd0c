#pragma once
// Writers for the register's tables in tests: appliances in POPASSET and tests in POPEVENT,
// given as readable values (numbers are right-aligned as the program writes them).

#include <string>

#include "engine/table.h"
#include "store/schema.h"

namespace voltrell::registers::testing {

// "         7" for 7: a number right-aligned in 10 characters.
inline std::string number10(int n) {
  const std::string digits = std::to_string(n);
  return std::string(10 - digits.size(), ' ') + digits;
}

struct AssetRow {
  int code = 0;
  std::string descrip = {};
  std::string serialno = {};
  std::string manufact = {};
  std::string refno = {};  // as stored, e.g. "      0001"
  std::string comments = {};
};

inline void addAsset(engine::Table& assets, const AssetRow& row) {
  namespace f = store::fields;
  assets.append({{f::CODE, number10(row.code)},
                 {f::DESCRIP, row.descrip},
                 {f::SERIALNO, row.serialno},
                 {f::MANUFACT, row.manufact},
                 {f::REFNO, row.refno},
                 {f::COMMENTS, row.comments}});
}

struct TestRow {
  int asset = 0;
  engine::Date edate = {};
  std::string worker = {};
  engine::Date renew = {};
  std::string refno = {};
  std::string comments = {};
  bool flag = false;
};

inline void addTest(engine::Table& events, const TestRow& row) {
  namespace f = store::fields;
  events.append({{f::ASSETNO, number10(row.asset)},
                 {f::EDATE, row.edate},
                 {f::WORKER, row.worker},
                 {f::RENEW, row.renew},
                 {f::REFNO, row.refno},
                 {f::PERIOD, 12.0},
                 {f::COMMENTS, row.comments},
                 {f::FLAG, row.flag}});
}

inline engine::Date ymd(int y, int m, int d) { return *engine::Date::fromYmd(y, m, d); }

}  // namespace voltrell::registers::testing

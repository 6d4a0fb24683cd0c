#pragma once
// A register to test on: a fresh database with its POPASSET and POPEVENT open shared through
// the data folder, with writers of whole appliance and test records.

#include <cctype>
#include <memory>
#include <string>

#include "engine/table.h"
#include "projects/project/project_test_support.h"
#include "register/register_test_support.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::registers::testing {

inline std::string padded(const std::string& text, std::size_t width) {
  std::string value = text.substr(0, width);
  value.resize(width, ' ');
  return value;
}

// Names a case of a parameterised test by its `name` field, in the characters a test name takes.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& each) const {
    std::string name = each.param.name;
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
  }
};

class Register {
 public:
  Register()
      : folder(database.folder()),
        assets(folder.open(store::POPASSET)),
        events(folder.open(store::POPEVENT)) {}

  void addAppliance(const std::string& code, const std::string& serial, const std::string& maker,
                    const std::string& description = "KETTLE", const std::string& refno = "") {
    namespace f = store::fields;
    assets->append({{f::CODE, code},
                    {f::SERIALNO, padded(serial, 30)},
                    {f::MANUFACT, padded(maker, 30)},
                    {f::DESCRIP, padded(description, 30)},
                    {f::SUPPLIER, padded("CURRYS", 30)},
                    {f::REFNO, padded(refno, 10)}});
  }
  void addTest(const std::string& assetNo, engine::Date date, const std::string& worker,
               const std::string& refno = "") {
    namespace f = store::fields;
    events->append({{f::ASSETNO, assetNo},
                    {f::EDATE, date},
                    {f::REFNO, padded(refno, 10)},
                    {f::VISUALTEST, padded("PASS", 30)},
                    {f::EARTHBOND, padded("PASS", 30)},
                    {f::CONTINUITY, padded("N/A", 30)},
                    {f::INSULATION, padded(">20MOHM", 30)},
                    {f::OPERATION, padded("PASS", 30)},
                    {f::WORKER, padded(worker, 30)},
                    {f::PERIOD, 12.0}});
  }

  projects::testing::ProjectDatabase database;
  store::DataFolder folder;
  std::unique_ptr<engine::Table> assets;
  std::unique_ptr<engine::Table> events;
};

}  // namespace voltrell::registers::testing

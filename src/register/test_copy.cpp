/*
 * Collects an appliance's tests in memory, puts POPEVENT back in its place and then writes them to
 * a new TMPEVENT. For a preview, FLAG is cleared in each row on the way and set afterwards on the
 * one that comes first in the tag.
 */
#include "register/test_copy.h"

#include <utility>
#include <vector>

#include "register/register_orders.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::registers {
namespace {

using FieldValues = std::vector<std::pair<std::string, engine::Value>>;

std::vector<FieldValues> testsOf(engine::Table& events, const std::string& code) {
  std::vector<FieldValues> rows;
  const TablePlace place(events);
  events.setOrder(store::POPEVNT1);
  if (events.seek(code)) {
    while (!events.eof() && events.text(store::fields::ASSETNO) == code) {
      FieldValues row;
      for (const engine::FieldSpec& field : store::tmpEvent().fields) {
        row.emplace_back(field.name, events.get(field.name));
      }
      rows.push_back(std::move(row));
      events.skip(1);
    }
  }
  place.restore();
  return rows;
}

}  // namespace

int makeTestCopy(const QString& tempdir, engine::Table& events, const std::string& code,
                 TestCopyUse use) {
  const std::vector<FieldValues> rows = testsOf(events, code);
  const store::DataFolder temp(tempdir);
  std::unique_ptr<engine::Table> copy = temp.create(store::tmpEvent());
  copy->createTags(store::tmpEvent().tags);
  copy->setOrder(store::TMPEVENT);
  // Each row is taken by value, so clearing FLAG here does not touch the collected rows.
  for (FieldValues row : rows) {
    if (use == TestCopyUse::Preview) {
      for (auto& [name, value] : row) {
        if (name == store::fields::FLAG) value = false;
      }
    }
    copy->append(row);
  }
  if (use == TestCopyUse::Preview) {
    // Rows were appended oldest first, but the descending tag puts the newest on top: of three
    // tests, the third one appended gets FLAG.
    copy->goTop();
    if (copy->eof()) {
      copy->append({{store::fields::ASSETNO, engine::Value(code)}});
    } else {
      copy->replace(store::fields::FLAG, engine::Value(true));
    }
  }
  // The placeholder row is not counted, so a preview of an appliance without tests returns 0.
  return static_cast<int>(rows.size());
}

}  // namespace voltrell::registers

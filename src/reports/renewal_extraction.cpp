#include "reports/renewal_extraction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/memo_text.h"
#include "engine/table.h"
#include "engine/tag_walk.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::reports {
namespace {

namespace f = store::fields;

// The rows reach TMPEVENT in batches, each written at its commit: few writes for a large
// register, with the memory of one batch at a time.
constexpr int kRowsPerBatch = 1024;

QString withoutTrailingLineBreaks(QString text) {
  while (text.endsWith(u'\r') || text.endsWith(u'\n')) text.chop(1);
  return text;
}

QStringView withoutLeadingBlanks(QStringView text) {
  while (text.startsWith(u' ')) text = text.mid(1);
  return text;
}

// Whether the test `events` stands on passes both filters (targets already trimmed).
bool matches(const engine::Table& events, const RenewalFilters& filters) {
  if (!filters.comments.isEmpty()) {
    const QString comments =
        withoutTrailingLineBreaks(common::UNCODETEXT(store::fieldText(events, f::COMMENTS)));
    if (!common::WORKS_OUT(filters.commentsOption, filters.comments, comments)) return false;
  }
  if (!filters.refno.isEmpty()) {
    const QString refno = store::fieldText(events, f::REFNO);
    const QStringView value =
        filters.refnoOption == common::kStarts ? withoutLeadingBlanks(refno) : QStringView(refno);
    if (!common::WORKS_OUT(filters.refnoOption, filters.refno, value)) return false;
  }
  return true;
}

using Row = std::vector<std::pair<std::string, engine::Value>>;

// Every field of TMPEVENT, named once for all the rows copied.
Row tmpEventRow() {
  Row row;
  for (const engine::FieldSpec& field : store::tmpEvent().fields)
    row.emplace_back(field.name, engine::Value(false));
  return row;
}

// Appends the test `events` stands on to `copy`, with FLAG set, through `row`.
void copyTest(const engine::Table& events, Row& row, engine::Table& copy) {
  for (auto& [name, value] : row) value = name == f::FLAG ? engine::Value(true) : events.get(name);
  copy.append(row);
}

}  // namespace

bool SETLASTEVENT(engine::Table& events, const std::string& code) {
  if (events.order() != store::POPEVNT1) events.setOrder(store::POPEVNT1);
  // On a test of a lower number (the previous appliance's latest, in a register walked in
  // number order), the next test begins the run when it has this number: no look-up needed.
  bool onRun = false;
  if (!events.eof() && !events.bof() && events.text(f::ASSETNO) < code) {
    events.skip(1);
    onRun = !events.eof() && events.text(f::ASSETNO) == code;
  }
  if (!onRun && !events.seek(code)) return false;
  while (!events.eof() && events.text(f::ASSETNO) == code) events.skip(1);
  if (events.eof()) {
    events.goBottom();
  } else {
    events.skip(-1);
  }
  return true;
}

int extractLatestTests(const QString& tempdir, engine::Table& assets, engine::Table& events,
                       const RenewalFilters& filters, const std::function<bool()>& stopRequested) {
  RenewalFilters trimmed = filters;
  trimmed.comments = filters.comments.trimmed();
  trimmed.refno = filters.refno.trimmed();
  const store::DataFolder temp(tempdir);
  std::unique_ptr<engine::Table> copy = temp.create(store::tmpEvent());
  // A second appliance record of a number finds the same latest test as the first, so a row
  // of that number and test date is already in TMPEVENT exactly when the number was reported.
  std::unordered_set<std::string> reported;
  int rows = 0;
  std::optional<engine::AppendBatch> batch;
  Row row = tmpEventRow();
  // The appliances in their current order, only their numbers read.
  engine::TagWalk appliances(assets, assets.order());
  const engine::Field& codeField = assets.field(f::CODE);
  appliances.readOnly({&codeField});
  bool stopped = false;
  while (!stopped && appliances.next()) {
    for (std::size_t i = 0; i < appliances.size(); ++i) {
      if (stopRequested && stopRequested()) {
        stopped = true;
        break;
      }
      const std::span<const std::uint8_t> stored = appliances.stored(i, codeField);
      std::string code(stored.begin(), stored.end());
      if (reported.contains(code) || !SETLASTEVENT(events, code) || !matches(events, trimmed))
        continue;
      reported.insert(std::move(code));
      if (!batch) batch.emplace(*copy);
      copyTest(events, row, *copy);
      if (++rows % kRowsPerBatch == 0) {
        batch->commit();
        batch.reset();
      }
    }
  }
  if (batch) batch->commit();
  batch.reset();
  copy->createTag(store::tmpEvent().tags.front());  // descending: highest number first
  return rows;
}

}  // namespace voltrell::reports

#include "reports/renewal_extraction.h"

#include <memory>
#include <utility>
#include <vector>

#include "common/memo_text.h"
#include "engine/table.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::reports {
namespace {

namespace f = store::fields;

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

// Appends the test `events` stands on to `copy`, with FLAG set.
void copyTest(const engine::Table& events, engine::Table& copy) {
  std::vector<std::pair<std::string, engine::Value>> row;
  for (const engine::FieldSpec& field : store::tmpEvent().fields) {
    row.emplace_back(field.name,
                     field.name == f::FLAG ? engine::Value(true) : events.get(field.name));
  }
  copy.append(row);
}

}  // namespace

bool SETLASTEVENT(engine::Table& events, const std::string& code) {
  events.setOrder(store::POPEVNT1);
  if (!events.seek(code)) return false;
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
  engine::TagSpec ascending = store::tmpEvent().tags.front();
  ascending.descending = false;
  copy->createTag(ascending);
  copy->setOrder(store::TMPEVENT);
  int rows = 0;
  for (assets.goTop(); !assets.eof(); assets.skip(1)) {
    if (stopRequested && stopRequested()) break;
    const std::string code = assets.text(f::CODE);
    if (!SETLASTEVENT(events, code) || !matches(events, trimmed)) continue;
    if (copy->seek(code + events.date(f::EDATE).dtos())) continue;
    copyTest(events, *copy);
    ++rows;
  }
  copy->createTag(store::tmpEvent().tags.front());
  return rows;
}

}  // namespace voltrell::reports

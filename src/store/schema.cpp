/*
 * Builds each table definition as a function-local static: made on the first call, kept until the
 * program ends and handed out by const reference. The two table lists hold pointers to those same
 * objects, so the definitions are shared and the pointers stay valid. POPASSET has two shapes, the
 * one creation makes and the upgraded one derived from it; the lists carry the first, and
 * schemaTags picks between them by looking at the open table.
 */
#include "store/schema.h"

namespace voltrell::store {

namespace {

using engine::FieldSpec;
using engine::FieldType;
using engine::TagSpec;

FieldSpec chr(const char* name, int width) { return {name, FieldType::Character, width}; }
FieldSpec date(const char* name) { return {name, FieldType::Date, 8}; }
FieldSpec logical(const char* name) { return {name, FieldType::Logical, 1}; }
FieldSpec memo(const char* name) { return {name, FieldType::Memo, 4}; }
FieldSpec general(const char* name) { return {name, FieldType::General, 4}; }
FieldSpec numeric(const char* name, int width, int decimals) {
  return {name, FieldType::Numeric, width, decimals};
}
// Leaves descending and forClause at TagSpec's defaults. hasTag compares both, so a tag that
// differs must set them itself, as tmpEvent does.
TagSpec tag(const char* name, const char* expression) {
  TagSpec spec;
  spec.name = name;
  spec.expression = expression;
  return spec;
}

// Shared by POPEVENT and TMPEVENT, so a field added or moved here changes both alike.
std::vector<FieldSpec> popEventFields() {
  using namespace fields;
  return {chr(ASSETNO, 10),   date(EDATE),         chr(REFNO, 10),        chr(VISUALTEST, 30),
          chr(EARTHBOND, 30), chr(CONTINUITY, 30), chr(INSULATION, 30),   chr(OPERATION, 30),
          chr(OTHER, 30),     chr(WORKER, 30),     numeric(PERIOD, 5, 0), date(RENEW),
          memo(COMMENTS),     logical(FLAG)};
}

}  // namespace

const TableDef& popPj() {
  using namespace fields;
  static const TableDef def{POPPJ,
                            {chr(PROJECTNO, 10), chr(PROJTITLE, 80), general(LOGO), logical(FLAG)},
                            {tag(POPPJ, PROJECTNO)}};
  return def;
}

const TableDef& popPm() {
  using namespace fields;
  // The key is 1 + 2 characters with no separator: the version record, "0" and "-1", is sought as
  // "0-1".
  static const TableDef def{POPPM,
                            {chr(DESIGNATOR, 1), chr(CODE, 2), chr(MAPPEDTO, 2), chr(DESCRIP, 30),
                             logical(DEFAULT), memo(COMMENT), logical(FLAG)},
                            {tag(POPPM, "DESIGNATOR+CODE")}};
  return def;
}

const TableDef& popAssetAsCreated() {
  using namespace fields;
  static const TableDef def{
      POPASSET,
      {chr(CODE, 10), chr(SERIALNO, 30), chr(DESCRIP, 30), chr(MANUFACT, 30), chr(SUPPLIER, 30),
       date(ACQUIRED), date(SCRAPPED), chr(INSULATION, 30), chr(VOLTAGE, 30), chr(RATING, 30),
       memo(COMMENTS), logical(FLAG)},
      {tag(POPASS1, CODE), tag(POPASS2, "DESCRIP+SERIALNO"), tag(POPASS3, "SERIALNO+MANUFACT")}};
  return def;
}

const FieldSpec& popAssetRefno() {
  static const FieldSpec field = chr(fields::REFNO, 10);
  return field;
}

const TagSpec& popAss4() {
  static const TagSpec spec = tag(POPASS4, "REFNO+CODE");
  return spec;
}

const TableDef& popAsset() {
  static const TableDef def = [] {
    // Works on a copy, so the created shape keeps its 12 fields and REFNO becomes the 13th here.
    TableDef d = popAssetAsCreated();
    d.fields.push_back(popAssetRefno());
    d.tags.push_back(popAss4());
    return d;
  }();
  return def;
}

const TableDef& popEvent() {
  // DTOS writes a date as yyyymmdd, so within one appliance key order is date order;
  // fillReferenceNumbers relies on this when it keeps the last REFNO of a run.
  static const TableDef def{POPEVENT,
                            popEventFields(),
                            {tag(POPEVNT1, "ASSETNO+DTOS(EDATE)"), tag(POPEVNT2, "ASSETNO+REFNO")}};
  return def;
}

const TableDef& popAtt() {
  using namespace fields;
  static const TableDef def{POPATT,
                            {chr(ASSETNO, 10), date(EDATE), chr(ATTFILE, 100), chr(ATTEXT, 3),
                             logical(ACCEPTABLE), logical(FLAG)},
                            {tag(POPATT1, "ASSETNO+DTOS(EDATE)+ATTFILE+ATTEXT")}};
  return def;
}

const TableDef& popHol() {
  static const TableDef def{POPHOL, {date(fields::HDATE)}, {tag(POPHOL, "DTOS(HDATE)")}};
  return def;
}

const std::vector<const TableDef*>& createdTables() {
  static const std::vector<const TableDef*> tables{&popPj(), &popPm(), &popAssetAsCreated(),
                                                   &popEvent(), &popAtt()};
  return tables;
}

const std::vector<const TableDef*>& databaseTables() {
  static const std::vector<const TableDef*> tables = [] {
    std::vector<const TableDef*> all = createdTables();
    all.push_back(&popHol());
    return all;
  }();
  return tables;
}

std::vector<engine::TagSpec> schemaTags(const engine::Table& table, std::string_view name) {
  // Must precede the loop, whose POPASSET entry lists three tags only. Without REFNO in the table,
  // POPASS4's key REFNO+CODE has no field to be built on.
  if (name == POPASSET && table.hasField(fields::REFNO)) return popAsset().tags;
  for (const TableDef* def : databaseTables()) {
    if (def->name == name) return def->tags;
  }
  return {};
}

const TableDef& tmpEvent() {
  static const TableDef def{TMPEVENT, popEventFields(), {[] {
                              TagSpec spec = tag(TMPEVENT, "ASSETNO+DTOS(EDATE)");
                              // Applies to the whole key, so asset numbers run backwards too: the
                              // tests of A2 come before those of A1, each group newest first.
                              spec.descending = true;
                              return spec;
                            }()}};
  return def;
}

}  // namespace voltrell::store

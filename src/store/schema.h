#pragma once
// The tables of a data folder, their fields and their index tags, as data: table creation,
// the structure upgrade and the tests all read them from here. Every field is NOT NULL and
// every tag uses the MACHINE (byte order) collation.

#include <string>
#include <string_view>
#include <vector>

#include "engine/field.h"
#include "engine/table.h"

namespace voltrell::store {

struct TableDef {
  std::string name;  // file stem in the data folder, upper case
  std::vector<engine::FieldSpec> fields;
  std::vector<engine::TagSpec> tags;
};

// The database container of a data folder.
inline constexpr char kContainerFile[] = "Voltrell.DBC";

// Table and tag names.
inline constexpr char POPPJ[] = "POPPJ";
inline constexpr char POPPM[] = "POPPM";
inline constexpr char POPASSET[] = "POPASSET";
inline constexpr char POPEVENT[] = "POPEVENT";
inline constexpr char POPATT[] = "POPATT";
inline constexpr char POPHOL[] = "POPHOL";
inline constexpr char TMPEVENT[] = "TMPEVENT";
inline constexpr char TMPDBC[] = "TMPDBC";
inline constexpr char POPASS1[] = "POPASS1";
inline constexpr char POPASS2[] = "POPASS2";
inline constexpr char POPASS3[] = "POPASS3";
inline constexpr char POPASS4[] = "POPASS4";
inline constexpr char POPEVNT1[] = "POPEVNT1";
inline constexpr char POPEVNT2[] = "POPEVNT2";
inline constexpr char POPATT1[] = "POPATT1";

// Field names used by code outside the schema.
namespace fields {
inline constexpr char PROJECTNO[] = "PROJECTNO";
inline constexpr char PROJTITLE[] = "PROJTITLE";
inline constexpr char LOGO[] = "LOGO";
inline constexpr char FLAG[] = "FLAG";
inline constexpr char DESIGNATOR[] = "DESIGNATOR";
inline constexpr char CODE[] = "CODE";
inline constexpr char MAPPEDTO[] = "MAPPEDTO";
inline constexpr char DESCRIP[] = "DESCRIP";
inline constexpr char DEFAULT[] = "DEFAULT";
inline constexpr char COMMENT[] = "COMMENT";
inline constexpr char SERIALNO[] = "SERIALNO";
inline constexpr char MANUFACT[] = "MANUFACT";
inline constexpr char SUPPLIER[] = "SUPPLIER";
inline constexpr char ACQUIRED[] = "ACQUIRED";
inline constexpr char SCRAPPED[] = "SCRAPPED";
inline constexpr char INSULATION[] = "INSULATION";
inline constexpr char VOLTAGE[] = "VOLTAGE";
inline constexpr char RATING[] = "RATING";
inline constexpr char COMMENTS[] = "COMMENTS";
inline constexpr char REFNO[] = "REFNO";
inline constexpr char ASSETNO[] = "ASSETNO";
inline constexpr char EDATE[] = "EDATE";
inline constexpr char VISUALTEST[] = "VISUALTEST";
inline constexpr char EARTHBOND[] = "EARTHBOND";
inline constexpr char CONTINUITY[] = "CONTINUITY";
inline constexpr char OPERATION[] = "OPERATION";
inline constexpr char OTHER[] = "OTHER";
inline constexpr char WORKER[] = "WORKER";
inline constexpr char PERIOD[] = "PERIOD";
inline constexpr char RENEW[] = "RENEW";
inline constexpr char ATTFILE[] = "ATTFILE";
inline constexpr char ATTEXT[] = "ATTEXT";
inline constexpr char ACCEPTABLE[] = "ACCEPTABLE";
inline constexpr char HDATE[] = "HDATE";
}  // namespace fields

const TableDef& popPj();
const TableDef& popPm();
// POPASSET as table creation makes it: fields 1 to 12, tags POPASS1 to POPASS3.
const TableDef& popAssetAsCreated();
// POPASSET after the upgrade to 1.01: REFNO added last, tag POPASS4 added.
const TableDef& popAsset();
const engine::FieldSpec& popAssetRefno();
const engine::TagSpec& popAss4();
const TableDef& popEvent();
const TableDef& popAtt();
const TableDef& popHol();
// The five tables that table creation makes, in the order it makes them.
const std::vector<const TableDef*>& createdTables();
// Every table of a complete database: those five, then POPHOL, which table creation makes too.
const std::vector<const TableDef*>& databaseTables();
// The tags a table of databaseTables() has in the schema: POPASSET's include POPASS4 once
// it has REFNO. Empty for a table of another name.
std::vector<engine::TagSpec> schemaTags(const engine::Table& table, std::string_view name);

// TMPEVENT: POPEVENT's fields; its one tag on ASSETNO + date key, descending (newest first).
const TableDef& tmpEvent();

}  // namespace voltrell::store

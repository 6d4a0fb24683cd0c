#pragma once
// The appliance records of POPASSET as the add and edit windows read and write them: the
// details shown, the look-up by serial number and manufacturer, the next appliance number
// (GETNEXTASSETNO), and the saves with their refusals. No widgets.

#include <QString>

#include "engine/date.h"

namespace voltrell::engine {
class Table;
}

namespace voltrell::registers {

inline constexpr int kApplianceTextWidth = 30;  // SERIALNO, DESCRIP, ... SUPPLIER, RATING
inline constexpr int kApplianceNumberWidth = 10;

// The details of an appliance as shown: text fields as stored (padded), comments plain.
struct ApplianceDetails {
  QString serialNo;
  QString manufact;
  QString descrip;
  QString supplier;
  engine::Date acquired;
  engine::Date scrapped;
  QString insulation;
  QString voltage;
  QString rating;
  QString comments;  // UNCODETEXT of the stored COMMENTS
};

// The current appliance; every field empty when the table stands past its end.
ApplianceDetails readAppliance(const engine::Table& assets);

// Makes current the appliance whose SERIALNO and MANUFACT equal these (each compared over its
// 30 characters, through tag POPASS3) and says whether there is one; the table's order is kept.
// Not found leaves the table past its end.
bool findAppliance(engine::Table& assets, const QString& serialNo, const QString& manufact);

// One more than the highest appliance number (tag POPASS1, deleted appliances not counted),
// right-aligned in 10 characters; "         1" for an empty register. The table's order and
// record are left as they were.
QString GETNEXTASSETNO(engine::Table& assets);

struct SavedAppliance {
  QString code;  // the appliance number
  bool added;    // a new appliance record was added
};
// Writes the details and the reference number into the appliance of that serial number and
// manufacturer, or into a new appliance numbered by GETNEXTASSETNO. The look-up, the number
// and the new record are made while this opener holds the table's append lock, so that
// workstations saving at the same moment never give two appliances one number. The saved
// appliance is left current, in the order the table had.
SavedAppliance saveAppliance(engine::Table& assets, const ApplianceDetails& details,
                             const QString& refno);

enum class EditRefusal { None, SerialNumberMissing, DescriptionMissing };
// The edit window's checks, in their order.
EditRefusal checkEdit(const ApplianceDetails& details);
// Writes the details into the current appliance; CODE and REFNO keep their values.
void updateAppliance(engine::Table& assets, const ApplianceDetails& details);

}  // namespace voltrell::registers

#pragma once
// The heading of a report for the open project: its number and title on the first line, and
// the logo of its header record in POPPJ when one is set.

#include <QString>
#include <QStringList>

#include "reports/page_frame.h"

namespace voltrell::common {
struct RunState;
}
namespace voltrell::store {
class DataFolder;
}

namespace voltrell::reports {

// Engine failures reading POPPJ propagate; a logo that is no picture is left out.
ReportHeading projectHeading(const common::RunState& state, const store::DataFolder& folder,
                             const QString& title, const QStringList& details);

}  // namespace voltrell::reports

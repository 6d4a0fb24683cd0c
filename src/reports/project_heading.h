#pragma once
// The heading of a report for the open project: its number and title on the first line.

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

ReportHeading projectHeading(const common::RunState& state, store::DataFolder& folder,
                             const QString& title, const QStringList& details);

}  // namespace voltrell::reports

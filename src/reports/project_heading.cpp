#include "reports/project_heading.h"

#include "common/run_state.h"

namespace voltrell::reports {

ReportHeading projectHeading(const common::RunState& state, store::DataFolder& /*folder*/,
                             const QString& title, const QStringList& details) {
  ReportHeading heading;
  const QString number = state.project.trimmed();
  const QString name = state.projtitle.trimmed();
  heading.project = name.isEmpty() ? QStringLiteral("Project %1").arg(number)
                                   : QStringLiteral("Project %1 \u2013 %2").arg(number, name);
  heading.title = title;
  heading.details = details;
  return heading;
}

}  // namespace voltrell::reports

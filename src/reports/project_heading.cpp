/*
 * Fills a report heading from the run state and looks up the project's logo by its number. A blank
 * number, an absent table or an unmatched key leaves the logo null, and the text lines are filled
 * all the same.
 */
#include "reports/project_heading.h"

#include <memory>

#include "common/run_state.h"
#include "engine/table.h"
#include "forms/logo_image.h"
#include "store/data_folder.h"
#include "store/field_text.h"
#include "store/schema.h"

namespace voltrell::reports {
namespace {

constexpr int kProjectNumberWidth = 10;

QImage projectLogo(const store::DataFolder& folder, const QString& project) {
  if (project.trimmed().isEmpty() || !folder.hasTable(store::POPPJ)) return {};
  std::unique_ptr<engine::Table> poppj = folder.openReadOnly(store::POPPJ);
  poppj->setOrder(store::POPPJ);
  // The key is padded or cut to ten characters, so "P12" is sought with seven blanks after it.
  const std::string key =
      store::tableBytes(*poppj, project.leftJustified(kProjectNumberWidth, QLatin1Char(' '), true));
  if (!poppj->seek(key)) return {};
  return forms::logoImage(QByteArray::fromStdString(poppj->text(store::fields::LOGO)));
}

}  // namespace

ReportHeading projectHeading(const common::RunState& state, const store::DataFolder& folder,
                             const QString& title, const QStringList& details) {
  ReportHeading heading;
  const QString number = state.project.trimmed();
  const QString name = state.projtitle.trimmed();
  // Both texts go in through one arg call, so a "%1" inside the project title prints as typed.
  heading.project = name.isEmpty() ? QStringLiteral("Project %1").arg(number)
                                   : QStringLiteral("Project %1 \u2013 %2").arg(number, name);
  heading.logo = projectLogo(folder, state.project);
  heading.title = title;
  heading.details = details;
  return heading;
}

}  // namespace voltrell::reports

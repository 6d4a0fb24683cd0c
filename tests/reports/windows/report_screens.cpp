// Saves pictures of the calendar (on March 2025, with a holiday and today marked) and of the
// renewal report window PRNASSET with a range and filters typed, into the folder given
// (default /tmp/screens), for looking at their layouts on a real screen (xvfb-run). Builds a
// throw-away database first.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "calendar/windows/calendar_window.h"
#include "common/clock.h"
#include "common/run_state.h"
#include "forms/date_box.h"
#include "forms/testing/window_picture.h"
#include "projects/project/project_test_support.h"
#include "reports/windows/renewal_report_window.h"
#include "store/data_folder.h"
#include "store/schema.h"

using namespace voltrell;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);
  const engine::Date today = *engine::Date::fromYmd(2025, 3, 13);
  const common::ManualClock clock(today, 0);
  const common::ScopedClock fixedToday(clock);

  projects::testing::ProjectDatabase db;
  store::DataFolder data(db.folder());
  data.open(store::POPHOL)->append({{store::fields::HDATE, *engine::Date::fromYmd(2025, 3, 17)}});
  QTemporaryDir temp;
  common::RunState state;
  state.tempdir = temp.path() + QLatin1Char('/');
  state.inhibitdays = QStringLiteral("SAT,SUN,");

  {
    calendar::CalendarWindow window(state, data, *engine::Date::fromYmd(2025, 3, 20), nullptr);
    forms::saveWindowPicture(window, folder, QStringLiteral("calendar"));
  }
  reports::RenewalReportWindow window(state, data, nullptr);
  window.findChild<forms::DateBox*>(QStringLiteral("RenewDate"))->setDate(today);
  window.findChild<forms::DateBox*>(QStringLiteral("RenewDateTo"))
      ->setDate(*engine::Date::fromYmd(2025, 4, 1));
  window.findChild<QLineEdit*>(QStringLiteral("COMMENTS"))->setText(QStringLiteral("FUSE"));
  forms::saveWindowPicture(window, folder, QStringLiteral("prnasset"));
  return 0;
}

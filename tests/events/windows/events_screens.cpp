// Saves a picture of the test list LISTEVENTS, with three tests of one appliance, into the
// folder given (default /tmp/screens), for looking at its layout on a real screen (xvfb-run).
// Builds a throw-away database and working copy first.
#include <QApplication>
#include <QTemporaryDir>

#include "common/run_state.h"
#include "events/windows/test_list_window.h"
#include "forms/navigator.h"
#include "forms/testing/window_picture.h"
#include "register/register_fixture.h"
#include "register/test_copy.h"

using namespace voltrell;
using namespace voltrell::registers::testing;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);

  Register tables;
  const std::string code = number10(1);
  tables.addAppliance(code, "SN-4037", "WORKSHOP SUPPLIES LTD", "KETTLE", "0011");
  tables.addTest(code, ymd(2023, 3, 1), "J. SMITH", "0011");
  tables.addTest(code, ymd(2024, 3, 1), "A. VERY LONG TESTER NAME HERE", "0011");
  tables.addTest(code, ymd(2025, 3, 1), "J. SMITH", "0011");
  QTemporaryDir temp;
  common::RunState state;
  state.tempdir = temp.path() + QLatin1Char('/');
  state.assetno = QString::fromStdString(code);
  registers::makeTestCopy(state.tempdir, *tables.events, code, registers::TestCopyUse::TestList);
  const forms::RegisterTables open{*tables.assets, *tables.events};
  const forms::Navigator windows;
  events::TestListWindow window(state, tables.folder, windows, open, nullptr);
  forms::saveWindowPicture(window, folder, QStringLiteral("listevents"));
  return 0;
}

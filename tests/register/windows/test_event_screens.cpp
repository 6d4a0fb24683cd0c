// Saves pictures of the add-test and edit-test windows ADDEVENT and EDITEVENT, on an appliance
// with two tests, into the folder given (default /tmp/screens), for looking at their layouts on
// a real screen (xvfb-run). Builds a throw-away database and working copy first.
#include <QApplication>
#include <QTemporaryDir>

#include "common/run_state.h"
#include "forms/testing/window_picture.h"
#include "register/register_fixture.h"
#include "register/test_copy.h"
#include "register/windows/test_event_window.h"

using namespace voltrell;
using namespace voltrell::registers::testing;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);

  Register tables;
  const std::string code = number10(1);
  tables.addAppliance(code, "SN-4037", "WORKSHOP SUPPLIES LTD", "MICROWAVE OVEN 800W", "0011");
  tables.addTest(code, ymd(2024, 3, 1), "J. SMITH", "0011");
  tables.addTest(code, ymd(2025, 3, 1), "A. VERY LONG TESTER NAME HERE", "0011");
  tables.assets->goTop();
  QTemporaryDir temp;
  common::RunState state;
  state.tempdir = temp.path() + QLatin1Char('/');
  registers::makeTestCopy(state.tempdir, *tables.events, code, registers::TestCopyUse::TestList);
  auto copy = store::DataFolder(state.tempdir).open(store::TMPEVENT, engine::OpenMode::Exclusive);
  copy->setOrder(store::TMPEVENT);
  copy->goTop();
  const forms::RegisterTables open{*tables.assets, *tables.events};
  for (const auto& [use, name] : {std::pair{registers::TestEventUse::Add, "addevent"},
                                  std::pair{registers::TestEventUse::Edit, "editevent"}}) {
    registers::TestEventWindow window(use, state, open, *copy, nullptr);
    forms::saveWindowPicture(window, folder, QString::fromLatin1(name));
  }
  return 0;
}

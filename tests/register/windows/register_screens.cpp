// Saves a picture of the register window ASSETS, with a few appliances and the first one's
// tests in its summary, into the folder given (default /tmp/screens), for looking at its
// layout on a real screen (xvfb-run). Builds a throw-away database first.
#include <QApplication>

#include "common/run_state.h"
#include "forms/navigator.h"
#include "forms/testing/window_picture.h"
#include "projects/project/project_test_support.h"
#include "register/register_test_support.h"
#include "register/windows/register_window.h"
#include "store/data_folder.h"

using namespace voltrell;
using namespace voltrell::registers::testing;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);

  projects::testing::ProjectDatabase db;
  {
    // The block closes both tables before the register window opens them through its own data
    // folder.
    auto assets = db.open(store::POPASSET);
    const char* const names[] = {
        "ANGLE GRINDER 115MM", "DESK LAMP",       "EXTENSION LEAD 4 WAY", "KETTLE",
        "MICROWAVE OVEN 800W", "PORTABLE HEATER", "VACUUM CLEANER"};
    // Counts from 1, so the first name gets code 1, the appliance the tests below belong to.
    int code = 0;
    for (const char* name : names) {
      ++code;
      // Code 1 gives serial SN-4037 and reference 0011, code 7 gives SN-4259 and 0017. Two digits
      // after six blanks and two zeros fill the ten characters of a reference.
      addAsset(*assets, {.code = code,
                         .descrip = name,
                         .serialno = "SN-" + std::to_string(4000 + code * 37),
                         .manufact = "WORKSHOP SUPPLIES LTD",
                         .refno = "      00" + std::to_string(10 + code),
                         .comments = "Checked cable and plug.%/C%%/N%"});
      // Fills the record just added. The code doubles as the month, from 12 January to 12 July
      // 2019, so the list of names must not grow beyond twelve.
      assets->replace(
          {{store::fields::SUPPLIER, engine::Value(std::string("ELECTRICAL WHOLESALE"))},
           {store::fields::ACQUIRED, engine::Value(ymd(2019, code, 12))}});
    }
    auto events = db.open(store::POPEVENT);
    // Appliance 1 is the angle grinder, first by description and so the one whose summary the
    // picture shows.
    addTest(*events,
            {.asset = 1, .edate = ymd(2023, 3, 1), .worker = "J. SMITH", .renew = ymd(2024, 3, 1)});
    addTest(*events, {.asset = 1,
                      .edate = ymd(2024, 3, 1),
                      .worker = "A. VERY LONG TESTER NAME HERE",
                      .renew = ymd(2025, 3, 1)});
    addTest(*events,
            {.asset = 1, .edate = ymd(2025, 3, 1), .worker = "J. SMITH", .renew = ymd(2026, 3, 1)});
  }
  common::RunState state;
  state.datalocation = db.folder();
  state.whereami = db.program();
  store::DataFolder data(db.folder());
  forms::Navigator windows;
  // These two do nothing when called. Their presence enables the Add and Edit buttons, while a
  // button whose window has no callback is drawn disabled.
  windows.addAsset = [](common::RunState&, store::DataFolder&, const forms::RegisterTables&,
                        QWidget*) { return QString(); };
  windows.editAsset = [](common::RunState&, store::DataFolder&, const forms::RegisterTables&,
                         QWidget*) {};
  registers::RegisterWindow window(state, data, windows, nullptr);
  forms::saveWindowPicture(window, folder, QStringLiteral("ASSETS"));
  return 0;
}

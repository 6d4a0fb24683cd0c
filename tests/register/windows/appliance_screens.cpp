// Saves pictures of the add window ADDASSET in its compact and full states and of the edit
// window EDITASSET, on an appliance with a test, into the folder given (default /tmp/screens),
// for looking at their layouts on a real screen (xvfb-run). Builds a throw-away database first.
#include <QApplication>
#include <QPushButton>

#include "forms/navigator.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/window_picture.h"
#include "register/register_fixture.h"
#include "register/windows/add_asset_window.h"
#include "register/windows/edit_asset_window.h"

using namespace voltrell;
using namespace voltrell::registers::testing;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);

  forms::ScriptedMessages messages;  // the reference number's box would wait for a click
  const forms::ScopedService<forms::MessageService> scope(messages);
  Register reg;
  reg.addAppliance(number10(7), "SN-4259-XK", "WORKSHOP SUPPLIES LTD", "EXTENSION LEAD 4 WAY",
                   "      0017");
  reg.assets->replace(
      {{store::fields::ACQUIRED, engine::Value(ymd(2019, 4, 12))},
       {store::fields::COMMENTS, engine::Value(std::string("Kept in store room 2%/C%%/N%"))}});
  reg.addTest(number10(7), ymd(2024, 3, 1), "A. VERY LONG TESTER NAME HERE");
  reg.assets->go(1);
  forms::RegisterTables tables{*reg.assets, *reg.events, {}};
  {
    registers::AddAssetWindow add(tables, nullptr);
    forms::saveWindowPicture(add, folder, QStringLiteral("addasset-compact"));
    add.findChild<QPushButton*>(QStringLiteral("More"))->click();
    forms::saveWindowPicture(add, folder, QStringLiteral("addasset-full"));
  }
  reg.assets->go(1);
  registers::EditAssetWindow edit(tables, nullptr);
  forms::saveWindowPicture(edit, folder, QStringLiteral("editasset"));
  return 0;
}

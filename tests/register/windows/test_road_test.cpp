// The road of one test through the register on the offscreen platform, as a user drives it:
// an appliance registered with its first test, Review Test Events, a later and an earlier test
// added, one edited to a taken date and then to a free one, the newest and then the middle one
// deleted with the selection that follows, and after each visit the register's "Reg. Ref No."
// following the newest remaining test until it is blank. Today is 13 March 2024.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "common/date_text.h"
#include "common/run_state.h"
#include "events/windows/test_list_window.h"
#include "forms/date_box.h"
#include "forms/paged_grid.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "projects/databases/window_test_support.h"
#include "register/register_fixture.h"
#include "register/windows/add_asset_window.h"
#include "register/windows/register_window.h"
#include "register/windows/test_event_window.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageIcon;
using projects::testing::whenShown;
using registers::testing::number10;
using registers::testing::ymd;

// Drives one appliance through its windows with mouse and key events and checks what the register
// and its test list show after each step. The single slot is one continuous story: each step
// builds on the rows left by the one before, so steps cannot be reordered or dropped alone. The
// actions on a window are handed to whenShown before the click that opens it, and they nest: a
// visit to the list queues the action of a test window in turn. Message boxes go to a scripted
// service, whose record is compared as a whole at the end.
class TestRoadTest : public QObject {
  Q_OBJECT

 private slots:
  void aTestFromAdditionToDeletion() {
    // Dates are typed and compared as day/month/year, so 01/03/2023 has to be read as 1 March; the
    // order is set before a window exists.
    common::setDateOrderInForce(common::DateOrder::British);
    registers::testing::Register reg;
    qputenv("VOLTRELL_HOME", reg.database.program().toUtf8());
    // The fixture's own table handles are given up first, so the windows open the tables for
    // themselves through reg.folder.
    reg.assets.reset();
    reg.events.reset();
    QTemporaryDir temp;
    common::RunState state;
    state.tempdir = temp.path() + QLatin1Char('/');
    forms::ScriptedMessages messages;
    const forms::ScopedService<forms::MessageService> scope(messages);
    forms::Navigator windows;
    // A lambda is needed because LISTEVENTS also takes the navigator. It holds it by reference, so
    // the add and edit entries filled in below are present when the list opens.
    windows.testEvents = [&windows](common::RunState& s, store::DataFolder& folder,
                                    const forms::RegisterTables& tables, QWidget* parent) {
      events::LISTEVENTS(s, folder, windows, tables, parent);
    };
    windows.addAsset = registers::ADDASSET;
    windows.addEvent = registers::ADDEVENT;
    windows.editEvent = registers::EDITEVENT;
    registers::RegisterWindow window(state, reg.folder, windows, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList shown;  // the list's dates when it is closed
    // Opens the list, runs `inList` on it, notes its dates and closes it.
    const auto visit = [&](const std::function<void(QWidget&)>& inList) {
      // The action is queued before the click on Events because it also closes the list, and
      // `shown` is read as soon as visit returns. It captures by reference, so it may not outlive
      // this call.
      whenShown("listevents", [&](QWidget& list) {
        inList(list);
        auto* grid = child<forms::PagedGrid>(list, "Grid1");
        shown.clear();
        for (int row = 0; row < grid->model()->rowCount(); ++row)
          shown << grid->model()->index(row, 0).data().toString();
        QTest::keyClick(grid, Qt::Key_Escape);
      });
      QTest::mouseClick(child<QPushButton>(window, "Events"), Qt::LeftButton);
    };
    const auto inTestWindow = [](QWidget& list, const char* button, const char* name,
                                 const QString& date, const QString& refno, int saves) {
      whenShown(name, [date, refno, saves](QWidget& test) {
        child<forms::TextBox>(test, "Refno")->setText(refno);
        child<forms::DateBox>(test, "eDATE")->setText(date);
        for (int n = 0; n < saves; ++n)
          QTest::mouseClick(child<QPushButton>(test, "Save"), Qt::LeftButton);
        // A successful save closes the window, and so does a refused addition; a refused edit
        // leaves it open, and then Quit is what lets the list carry on.
        if (test.isVisible()) QTest::mouseClick(child<QPushButton>(test, "Quit"), Qt::LeftButton);
      });
      QTest::mouseClick(child<QPushButton>(list, button), Qt::LeftButton);
    };
    // The register holds a single appliance, so row 0 is the one to read. References come back at
    // their full width of ten, such as six blanks and 0001.
    const auto referenceShown = [&] {
      return child<forms::PagedGrid>(window, "Grid1")->model()->index(0, 0).data().toString();
    };
    const auto selectRow = [](QWidget& list, int row) {
      auto* grid = child<forms::PagedGrid>(list, "Grid1");
      // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
      // grid itself.
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                        grid->visualRect(grid->model()->index(row, 0)).center());
    };

    // The appliance is registered with its first test, of 1 March 2023.
    whenShown("addasset", [](QWidget& add) {
      auto* serial = child<forms::TextBox>(add, "SERIALNO");
      serial->setFocus();
      QTest::keyClicks(serial, QStringLiteral("sn1"));
      auto* maker = child<forms::TextBox>(add, "MANUFACT");
      maker->setFocus();
      QTest::keyClicks(maker, QStringLiteral("acme"));
      QTest::mouseClick(child<QPushButton>(add, "More"), Qt::LeftButton);
      child<forms::TextBox>(add, "Desc")->setText(QStringLiteral("KETTLE"));
      child<forms::TextBox>(add, "Worker")->setText(QStringLiteral("FIRST"));
      for (const char* result :
           {"VisualTest", "EarthBond", "Continuity", "Insulation", "Operation"})
        child<forms::TextBox>(add, result)->setText(QStringLiteral("PASS"));
      child<forms::DateBox>(add, "eDATE")->setText(QStringLiteral("01/03/2023"));
      QTest::mouseClick(child<QPushButton>(add, "Save"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(window, "AddAsset"), Qt::LeftButton);
    // No reference was entered, so 0001 is the number the add window gave the test; the message
    // list at the end holds it too.
    QCOMPARE(referenceShown(), QStringLiteral("      0001"));
    visit([](QWidget&) {});
    QCOMPARE(shown, QStringList({QStringLiteral("01/03/2023")}));

    visit([&](QWidget& list) {
      inTestWindow(list, "AddEvent", "addevent", QStringLiteral("13/03/2024"),
                   QStringLiteral("      0002"), 1);
      selectRow(list, 1);
      inTestWindow(list, "AddEvent", "addevent", QStringLiteral("01/09/2023"),
                   QStringLiteral("      0003"), 1);
      // A second test today is refused and the window closes.
      inTestWindow(list, "AddEvent", "addevent", QStringLiteral("13/03/2024"),
                   QStringLiteral("      0004"), 1);
    });
    QCOMPARE(shown, QStringList({QStringLiteral("13/03/2024"), QStringLiteral("01/09/2023"),
                                 QStringLiteral("01/03/2023")}));
    // 0003 was added after 0002, but its test of 1 September 2023 is older than that of 13 March
    // 2024, so the reference follows the date and not the order of entry.
    QCOMPARE(referenceShown(), QStringLiteral("      0002"));

    visit([&](QWidget& list) {
      selectRow(list, 1);
      // To the taken 1 March 2023 (refused, the window stays open), then to a free date.
      inTestWindow(list, "EditEvent", "editevent", QStringLiteral("01/03/2023"),
                   QStringLiteral("      0003"), 1);
      // The row is still 01/09/2023 after the refusal. Moved to 01/05/2024 it becomes the newest,
      // so it rises to row 0 and its new reference 0005 reaches the register.
      selectRow(list, 1);
      inTestWindow(list, "EditEvent", "editevent", QStringLiteral("01/05/2024"),
                   QStringLiteral("      0005"), 1);
    });
    QCOMPARE(shown, QStringList({QStringLiteral("01/05/2024"), QStringLiteral("13/03/2024"),
                                 QStringLiteral("01/03/2023")}));
    QCOMPARE(referenceShown(), QStringLiteral("      0005"));

    const auto selectedDate = [](QWidget& list) {
      auto* grid = child<forms::PagedGrid>(list, "Grid1");
      return grid->model()
          ->index(grid->selectionModel()->currentIndex().row(), 0)
          .data()
          .toString();
    };
    QString afterDeletion;
    visit([&](QWidget& list) {
      // No row is selected first: Delete acts on the row that is current when the list opens, here
      // row 0 with 01/05/2024.
      QTest::mouseClick(child<QPushButton>(list, "Delete"), Qt::LeftButton);  // the newest
      afterDeletion = selectedDate(list);
    });
    QCOMPARE(afterDeletion, QStringLiteral("13/03/2024"));  // the first row again
    QCOMPARE(referenceShown(), QStringLiteral("      0002"));
    visit([&](QWidget& list) {
      inTestWindow(list, "AddEvent", "addevent", QStringLiteral("01/01/2024"),
                   QStringLiteral("      0006"), 1);
    });
    QCOMPARE(shown, QStringList({QStringLiteral("13/03/2024"), QStringLiteral("01/01/2024"),
                                 QStringLiteral("01/03/2023")}));
    visit([&](QWidget& list) {
      selectRow(list, 1);
      QTest::mouseClick(child<QPushButton>(list, "Delete"), Qt::LeftButton);  // the middle
      // Once row 1 is gone, 01/03/2023 moves up into its place; the selection is expected on row 0
      // all the same.
      afterDeletion = selectedDate(list);
    });
    QCOMPARE(afterDeletion, QStringLiteral("13/03/2024"));  // the next newer row
    QCOMPARE(shown, QStringList({QStringLiteral("13/03/2024"), QStringLiteral("01/03/2023")}));
    QCOMPARE(referenceShown(), QStringLiteral("      0002"));
    visit([&](QWidget& list) {
      // The first click removes 13/03/2024 and leaves 01/03/2023 current, so the second needs no
      // new selection.
      QTest::mouseClick(child<QPushButton>(list, "Delete"), Qt::LeftButton);
      QTest::mouseClick(child<QPushButton>(list, "Delete"), Qt::LeftButton);  // the last
    });
    QCOMPARE(shown, QStringList());
    QCOMPARE(referenceShown().trimmed(), QString());

    const auto warning = [](const char* text, const char* title) {
      return Message{QString::fromLatin1(text), QString::fromLatin1(title),
                     MessageIcon::Exclamation};
    };
    // The whole list is compared in order, so a message too many also fails, for example one from
    // a deletion. The two warnings belong to the second test on 13/03/2024 and to the edit to
    // 01/03/2023.
    QCOMPARE(messages.shown(),
             (std::vector<Message>{
                 Message{QStringLiteral("      0001"), QStringLiteral("Register No. Ref"),
                         MessageIcon::None},
                 warning("Unable to save - Test Already exists on this date", "Problem"),
                 warning("Unable to save changes, a test result already exists on this date",
                         "Problem")}));
  }
};

QTEST_MAIN(TestRoadTest)
#include "test_road_test.moc"

// The reports and utilities on a user's road through the whole program, offscreen: a new
// database gets two appliances, one tested twice; the register's preview prints that one's
// history; Reports -> PAT Test Report takes This Month, marks a holiday in the calendar and
// previews what falls due; Other Utilities changes the project's title and logo, saves the
// defaults and packs and reindexes, which ends the program. After a restart the register
// shows the same appliances under the new title and the database number is changed; after
// the next the renamed folder holds them, is backed up with the real zip program, gets a
// third appliance and is restored; the last start shows the two appliances of the back-up.
// Today is 13 March 2024.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "engine/table.h"
#include "forms/date_box.h"
#include "forms/paged_grid.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "reports/report_test_support.h"
#include "shell/program_steps.h"
#include "shell/startup.h"
#include "shell/user_steps.h"
#include "store/conversions.h"
#include "store/schema.h"

using namespace voltrell;
using namespace voltrell::shell::testing;
using forms::child;
using forms::Message;
using forms::MessageAnswer;
using forms::MessageButtons;

namespace {

// Answers every question Yes and every other message OK, as a user who goes on would, and
// keeps the texts shown.
class GoingOn final : public forms::MessageService {
 public:
  MessageAnswer show(const Message& message) override {
    texts_ << message.text;
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
  }
  QStringList takeTexts() { return std::exchange(texts_, {}); }

 private:
  QStringList texts_;
};

// Types the test date and leaves its box, which sets the next test due six months later.
void typeDate(QWidget& window, const QString& date) {
  type(window, "eDATE", date);
  QTest::keyClick(child<QLineEdit>(window, "eDATE"), Qt::Key_Tab);
}

// Registers an appliance with its first test through the add window.
void addAppliance(User& user, const char* serial, const char* maker, const char* description,
                  const char* testDate) {
  user.then("ASSETS", [](QWidget& w) { press(w, "AddAsset"); });
  user.then("addasset", [=](QWidget& w) {
    type(w, "SERIALNO", QString::fromLatin1(serial));
    type(w, "MANUFACT", QString::fromLatin1(maker));
    child<QPushButton>(w, "More")->click();
    child<forms::TextBox>(w, "Desc")->setText(QString::fromLatin1(description));
    child<forms::TextBox>(w, "Worker")->setText(QStringLiteral("ANN"));
    for (const char* result : {"VisualTest", "EarthBond", "Continuity", "Insulation", "Operation"})
      child<forms::TextBox>(w, result)->setText(QStringLiteral("PASS"));
    typeDate(w, QString::fromLatin1(testDate));
    press(w, "Save");
  });
}

// The register's rows as "serial description", trimmed.
QStringList registerRows(QWidget& registerWindow) {
  QAbstractItemModel* model = child<forms::PagedGrid>(registerWindow, "Grid1")->model();
  QStringList rows;
  for (int row = 0; row < model->rowCount(); ++row)
    rows << model->index(row, 1).data().toString().trimmed() + QLatin1Char(' ') +
                model->index(row, 2).data().toString().trimmed();
  return rows;
}

const QStringList kTwoAppliances{QStringLiteral("SN1 KETTLE"), QStringLiteral("SN2 TOASTER")};

// Picks the database in that folder and selects its project, as after a restart; the
// reminder of a project never backed up, when `reminded`, is closed with Ok.
void reopen(User& user, const QString& folder, const char* number, bool reminded) {
  user.then("PICKDATA", [folder](QWidget& w) {
    QCOMPARE(child<QLineEdit>(w, "DataPath")->text().trimmed(), folder);
    press(w, "Select");
  });
  user.then("MENUPROJ", [number](QWidget& w) {
    QCOMPARE(child<QLineEdit>(w, "ProjectNo")->text().trimmed(), QString::fromLatin1(number));
    QCOMPARE(child<QLineEdit>(w, "ProjTitle")->text().trimmed(), QStringLiteral("HEAD OFFICE LTD"));
    press(w, "SelectBtn");
  });
  if (reminded) user.then("WARNBACK", [](QWidget& w) { press(w, "OK"); });
}

QString pdfOf(const forms::ScriptedPreview& preview, const char* layout) {
  const qsizetype at = preview.reports().lastIndexOf(QString::fromLatin1(layout));
  return at < 0 ? QString() : reports::testing::pdfText(preview.pdfFiles().at(at)).simplified();
}

}  // namespace

class RoadTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;
  QString home_;

  // Runs the program until it ends, with the user's steps; all of them must have been taken.
  // The end requested by the previous run is that process's: each run starts afresh.
  void run(User& user) {
    forms::clearEndRequest();
    user.start();
    shell::runVoltrell({}, shell::programSteps);
    QVERIFY2(user.finished(), qPrintable(QStringLiteral("still waiting for %1; windows seen: %2")
                                             .arg(user.waitingFor(), user.seen().join(u' '))));
  }

 private slots:
  void initTestCase() {
    if (reports::testing::pdftotext().isEmpty()) QSKIP("pdftotext is not installed");
    home_ = root_.filePath(QStringLiteral("home"));
    qputenv("VOLTRELL_HOME", home_.toUtf8());
    qputenv("XDG_RUNTIME_DIR", root_.filePath(QStringLiteral("run")).toUtf8());
    qputenv("VOLTRELL_TODAY", "2024-03-13");
    qunsetenv("WINDIR");
  }

  void reportsAndUtilitiesAcrossRestarts() {
    const QString data = home_ + QStringLiteral("/VoltrellData/");
    const QString logo = root_.filePath(QStringLiteral("logo.png"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(logo));

    GoingOn messages;
    const forms::ScopedService<forms::MessageService> messageScope(messages);
    forms::ScriptedPreview preview(root_.path());
    const forms::ScopedService<forms::PreviewService> previewScope(preview);
    forms::ScriptedChoosers choosers;
    choosers.answer(logo);
    const forms::ScopedService<forms::ChooserService> chooserScope(choosers);

    // First start: the database, the appliances, both reports and the utilities.
    User first;
    addAndOpen(first, QStringLiteral("SITE1"), QStringLiteral("HEAD OFFICE"));
    first.then("MENUMAIN", [](QWidget& w) { press(w, "Assets"); });
    addAppliance(first, "SN1", "ACME", "KETTLE", "01/09/2023");
    addAppliance(first, "SN2", "BREVILLE", "TOASTER", "20/09/2023");
    first.then("ASSETS", [](QWidget& w) { press(w, "Events"); });
    first.then("listevents", [](QWidget& w) { press(w, "AddEvent"); });
    first.then("addevent", [](QWidget& w) {
      typeDate(w, QStringLiteral("05/03/2024"));
      press(w, "Save");
    });
    first.then("listevents", [](QWidget& w) { press(w, "Quit"); });
    first.then("ASSETS", [&](QWidget& w) {
      QCOMPARE(registerRows(w), kTwoAppliances);
      child<QPushButton>(w, "PrintBtn")->click();  // the toaster, added last, is current
      const QString history = pdfOf(preview, "PRNASSDETAIL");
      QVERIFY2(history.contains(QStringLiteral("TOASTER")), qPrintable(history));
      QVERIFY(history.contains(QStringLiteral("BREVILLE")));
      QVERIFY(history.indexOf(QStringLiteral("05/03/2024")) <
              history.indexOf(QStringLiteral("20/09/2023")));  // newest first
      QVERIFY(history.contains(QStringLiteral("Latest")));
      press(w, "Quit");
    });
    first.then("MENUMAIN", [](QWidget& w) { press(w, "Reports"); });
    first.then("REPORTS", [](QWidget& w) { press(w, "Assets"); });
    first.then("prnasset", [](QWidget& w) {
      child<QPushButton>(w, "RenewThisMonth")->click();
      QCOMPARE(child<forms::DateBox>(w, "RenewDate")->text(), QStringLiteral("01/03/2024"));
      QCOMPARE(child<forms::DateBox>(w, "RenewDateTo")->text(), QStringLiteral("01/04/2024"));
      auto* from = child<forms::DateBox>(w, "RenewDate");
      from->setFocus();
      QMetaObject::invokeMethod(
          from, [from] { QTest::keyClick(from, Qt::Key_F7); }, Qt::QueuedConnection);
    });
    first.then("calendar", [](QWidget& w) {
      QCOMPARE(child<QLineEdit>(w, "Month")->text(), QStringLiteral("March"));
      for (int n = 1; n <= 35; ++n) {
        auto* cell = child<QPushButton>(w, qPrintable(QStringLiteral("D%1").arg(n)));
        if (cell->isVisible() && cell->text() == QStringLiteral("20"))
          QTest::mouseClick(cell, Qt::RightButton);  // Wednesday 20 March becomes a holiday
      }
      press(w, "Quit");
    });
    first.then("prnasset", [&](QWidget& w) {
      QCOMPARE(child<forms::DateBox>(w, "RenewDate")->text(), QStringLiteral("01/03/2024"));
      child<QPushButton>(w, "PrintBtn")->click();
      // Only each appliance's latest test counts: the toaster's older test fell due on 20
      // March, its latest one falls due next year; the kettle is overdue.
      const QString due = pdfOf(preview, "PRNALLASSET");
      QVERIFY2(due.contains(QStringLiteral("KETTLE")), qPrintable(due));
      QVERIFY(!due.contains(QStringLiteral("TOASTER")));
      QVERIFY(due.contains(QStringLiteral("01/09/2023 01/03/2024 OVERDUE")));
      QVERIFY(due.contains(QStringLiteral("From: 01/03/2024 To: 01/04/2024")));
      QVERIFY(due.contains(QStringLiteral("Page 1 of 1")));
      press(w, "Quit");
    });
    first.then("REPORTS", [](QWidget& w) { press(w, "Quit"); });
    first.then("MENUMAIN", [](QWidget& w) { press(w, "OtherUtil"); });
    first.then("OTHUTILS", [](QWidget& w) { press(w, "Selproj"); });
    first.then("EDITPROJ", [](QWidget& w) {
      type(w, "ProjTitle", QStringLiteral("HEAD OFFICE LTD"));
      child<QPushButton>(w, "changeLogo")->click();
      press(w, "Save");
    });
    // The project is loaded again, and it has not been backed up yet.
    first.then("WARNBACK", [](QWidget& w) { press(w, "OK"); });
    first.then("OTHUTILS", [&](QWidget& w) {
      messages.takeTexts();
      child<QPushButton>(w, "SaveDefaults")->click();
      QCOMPARE(messages.takeTexts(),
               QStringList({QStringLiteral("Save current Database settings as defaults for "
                                           "new Databases"),
                            QStringLiteral("Saved Database Settings")}));
      press(w, "Reindex");
    });
    first.then("MAKETABL", [](QWidget& w) { press(w, "DOIT"); });
    run(first);
    QCOMPARE(messages.takeTexts().value(0),
             QStringLiteral("Sorry - You Now Have To Exit and ReLoad Voltrell System"));
    {
      auto pophol =
          engine::Table::open(store::nativePath(data + QStringLiteral("SITE1/POPHOL.DBF")));
      std::vector<engine::Date> holidays;
      for (pophol->goTop(); !pophol->eof(); pophol->skip())
        holidays.push_back(pophol->date(store::fields::HDATE));
      QCOMPARE(holidays, std::vector<engine::Date>{reports::testing::ymd(2024, 3, 20)});
    }

    // Second start: the same appliances under the new title and logo, then a new number.
    User second;
    reopen(second, data + QStringLiteral("SITE1/"), "SITE1", true);
    second.then("MENUMAIN", [](QWidget& w) {
      QCOMPARE(w.parentWidget()->windowTitle().simplified(),
               QStringLiteral("Voltrell Project:SITE1 Name:HEAD OFFICE LTD"));
      press(w, "Assets");
    });
    second.then("ASSETS", [&](QWidget& w) {
      QCOMPARE(registerRows(w), kTwoAppliances);
      child<QPushButton>(w, "PrintBtn")->click();
      QVERIFY(pdfOf(preview, "PRNASSDETAIL").contains(QStringLiteral("HEAD OFFICE LTD")));
      QCOMPARE(reports::testing::pdfImageCount(preview.pdfFiles().last()), 1);  // the logo
      press(w, "Quit");
    });
    second.then("MENUMAIN", [](QWidget& w) { press(w, "OtherUtil"); });
    second.then("OTHUTILS", [](QWidget& w) { press(w, "ChangeProj"); });
    second.then("CHANPROJ", [](QWidget& w) {
      type(w, "JobNo", QStringLiteral("SITE2"));
      press(w, "ChangeNumber");
    });
    messages.takeTexts();
    run(second);
    QCOMPARE(
        messages.takeTexts(),
        QStringList({QStringLiteral("Change Database Number"),
                     QStringLiteral("Attempt to Change Data Location:\r\nFrom:") + data +
                         QStringLiteral("SITE1/\r\nTo:") + data + QStringLiteral("SITE2/"),
                     QStringLiteral("Data Location Changed on this workstation for Voltrell "
                                    "only.\r\nYou must check other workstations manually."),
                     QStringLiteral("Sorry - You Now Have To Exit and ReLoad Voltrell System")}));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("SITE2/Voltrell.DBC")));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("SITE1")));

    // Third start: the renamed folder with the appliances still there; a back-up with the
    // real zip program, a third appliance, and the restore of the back-up, which ends it.
    const QString exportFolder = root_.filePath(QStringLiteral("export"));
    QVERIFY(QDir().mkpath(exportFolder));
    choosers.answer(exportFolder);
    User third;
    reopen(third, data + QStringLiteral("SITE2/"), "SITE2", true);
    third.then("MENUMAIN", [](QWidget& w) {
      QCOMPARE(child<QLineEdit>(w, "Project")->text().trimmed(), QStringLiteral("SITE2"));
      press(w, "Assets");
    });
    third.then("ASSETS", [](QWidget& w) {
      QCOMPARE(registerRows(w), kTwoAppliances);
      press(w, "Quit");
    });
    third.then("MENUMAIN", [](QWidget& w) { press(w, "OtherUtil"); });
    third.then("OTHUTILS", [](QWidget& w) { press(w, "BackUp"); });
    third.then("BACKUP", [&](QWidget& w) {
      child<QPushButton>(w, "GetPathToExpt")->click();
      messages.takeTexts();
      child<QPushButton>(w, "BackUpData")->click();
      QCOMPARE(messages.takeTexts(),
               QStringList{QStringLiteral("*** Insert Removable Disc In Selected Drive ***")});
      press(w, "Quit");
    });
    // Backed up today: the project loaded again after its details are saved reminds of nothing.
    third.then("OTHUTILS", [](QWidget& w) { press(w, "Selproj"); });
    third.then("EDITPROJ", [](QWidget& w) { press(w, "Save"); });
    third.then("OTHUTILS", [](QWidget& w) { press(w, "Quit"); });
    third.then("MENUMAIN", [](QWidget& w) { press(w, "Assets"); });
    addAppliance(third, "SN3", "ACME", "IRON", "01/03/2024");
    third.then("ASSETS", [](QWidget& w) {
      QCOMPARE(registerRows(w).size(), 3);
      press(w, "Quit");
    });
    third.then("MENUMAIN", [](QWidget& w) { press(w, "OtherUtil"); });
    third.then("OTHUTILS", [](QWidget& w) { press(w, "Restore"); });
    third.then("RESTORE", [&](QWidget& w) {
      QCOMPARE(QDir(child<QLineEdit>(w, "PathToExpt")->text()), QDir(exportFolder));
      messages.takeTexts();
      press(w, "RestoreData");
    });
    run(third);
    QCOMPARE(QDir(exportFolder).entryList(QDir::Files).size(), 1);  // the archive
    QCOMPARE(
        messages.takeTexts(),
        QStringList({QStringLiteral("Restore Data from Back-up"),
                     QStringLiteral("Sorry - You Now Have To Exit and ReLoad Voltrell System")}));

    // Fourth start: the appliances of the back-up; Quit. The back-up's date was recorded
    // after its archive was made, so the restored database reminds of it again.
    User fourth;
    reopen(fourth, data + QStringLiteral("SITE2/"), "SITE2", true);
    fourth.then("MENUMAIN", [](QWidget& w) { press(w, "Assets"); });
    fourth.then("ASSETS", [](QWidget& w) {
      QCOMPARE(registerRows(w), kTwoAppliances);
      press(w, "Quit");
    });
    fourth.then("MENUMAIN", [](QWidget& w) { press(w, "Quit"); });
    run(fourth);
  }
};

QTEST_MAIN(RoadTest)
#include "road_test.moc"

// The new-database window on the offscreen platform: its three choices, the abbreviation
// rules, the checks of a new entry, and the folder search with its summary.
#include "projects/windows/new_project_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "projects/databases/list_test_support.h"
#include "projects/databases/window_test_support.h"

using namespace voltrell;
using namespace voltrell::projects;
using forms::Message;
using forms::MessageButtons;
using forms::MessageIcon;
using testing::child;

// Drives a NewProjectWindow through its boxes and buttons and checks what it leaves behind: the
// texts shown, the outcome value, the records in the list and the recorded messages. openWindow
// builds a two-entry list and a window over it, and the helpers for boxes, buttons, choices and
// typing then act on that window, so they can only be called after openWindow. A refused entry or
// folder leaves the window open, while an accepted choice hides it and leaves an outcome to be
// read.
class NewProjectWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testing::WindowTestRun> run_;
  std::unique_ptr<DatabaseList> list_;
  std::unique_ptr<NewProjectWindow> window_;

  common::RunState& state() { return run_->workstation.state(); }
  QString base() { return state().base_path; }

  NewProjectWindow& openWindow() {
    // NORTH has the very path that the abbreviation NORTH would give under the base folder, while
    // SOUTH lies elsewhere. One entry can therefore clash by path and the other by description
    // alone.
    list_ = testing::openList(state().doclocation, {{"NORTH", base() + QStringLiteral("NORTH/")},
                                                    {"SOUTH", "/elsewhere/SOUTH/"}});
    window_ = std::make_unique<NewProjectWindow>(state(), *list_, nullptr);
    window_->show();
    return *window_;
  }
  QLineEdit* box(const char* name) { return child<QLineEdit>(*window_, name); }
  QPushButton* button(const char* name) { return child<QPushButton>(*window_, name); }
  void choose(int choice) {
    child<QRadioButton>(*window_, QStringLiteral("Option%1").arg(choice).toLatin1().constData())
        ->click();
  }
  void typeAbbreviation(const QString& text) {
    box("SubDir")->setFocus();
    QTest::keyClicks(box("SubDir"), text);
  }

 private slots:
  void init() { run_ = std::make_unique<testing::WindowTestRun>(); }
  void cleanup() {
    // The window works on the list, and the list was opened in the run's doclocation, so they are
    // released in that order.
    window_.reset();
    list_.reset();
    run_.reset();
  }

  void opensOnChoiceOneWithItsStartValues() {
    openWindow();
    QCOMPARE(window_->windowTitle(), QStringLiteral("New Database"));
    QCOMPARE(child<QLabel>(*window_, "Heading")->text(), QStringLiteral("Add New Database"));
    QCOMPARE(box("Message")->text(), QString());
    QVERIFY(child<QRadioButton>(*window_, "Option1")->isChecked());
    QCOMPARE(child<QRadioButton>(*window_, "Option1")->text(),
             QStringLiteral("&1. Specify Details Below (normally for Completely New Databases)"));
    QCOMPARE(
        child<QRadioButton>(*window_, "Option2")->text(),
        QStringLiteral("&2. Specify Details On Database List (normally for Existing Databases)"));
    QCOMPARE(child<QRadioButton>(*window_, "Option3")->text(),
             QStringLiteral("&3. Add All Databases below specified Data Path"));
    QCOMPARE(box("Desc")->text(), QStringLiteral("<NEW DATABASE>"));
    QCOMPARE(box("DataPath")->text(), base());
    QCOMPARE(box("SubDir")->maxLength(), 10);
    // QWidget::focusWidget names the child that holds the focus within its window even when the
    // window is not active, so this check needs no wait for activation.
    QCOMPARE(window_->focusWidget(), box("SubDir"));
  }

  void eachChoiceSetsUpTheWindow_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("typing");  // SubDir and Desc
    QTest::addColumn<bool>("path");    // DataPath and GetDataPath
    QTest::addColumn<QString>("explanation");
    QTest::newRow("1") << 1 << "&Ok Create Me a New Database" << true << false
                       << "Use this option to create new databases in new folders based on THE "
                          "CURRENT BASE FOLDER AND THE "
                          "DATABASE NUMBER - WHICH YOU CAN ENTER BELOW.\nIf you are TRYING TO "
                          "ACCESS AN EXISTING DATABASE "
                          "FROM THIS WORKSTATION SELECT OPTION 2.";
    QTest::newRow("2") << 2 << "&Take Me Back and Let Me Look for The Database" << false << false
                       << "Use this option to gain access to existing databases from this "
                          "WORKSTATION - YOU WILL BE TAKEN "
                          "BACK TO THE LIST OF DATABASES AND WILL HAVE TO COMPLETE THE PATH AND "
                          "DESCRIPTION MANUALLY.";
    QTest::newRow("3") << 3 << "&Start looking for databases" << false << true
                       << "Use this option to get Voltrell to look for, and add, any "
                          "databases\nTHAT ARE BELOW THE DATA PATH "
                          "YOU SPECIFY.\nTHIS OPTION IS USEFUL IF YOU HAVE LOST YOUR LIST OF "
                          "DATABASES, OR WISH TO BRING IT "
                          "UP TO DATE.";
  }
  void eachChoiceSetsUpTheWindow() {
    QFETCH(int, choice);
    QFETCH(QString, caption);
    QFETCH(bool, typing);
    QFETCH(bool, path);
    QFETCH(QString, explanation);
    openWindow();
    // Choice 1 is already checked when the window opens, and clicking a checked radio button
    // changes nothing. Going through choice 3 first makes the row for choice 1 a real change back,
    // which has to undo what choice 3 set up.
    choose(3);
    choose(choice);
    QCOMPARE(button("Select")->text(), caption);
    QCOMPARE(box("SubDir")->isEnabled(), typing);
    QCOMPARE(box("Desc")->isEnabled(), typing);
    QCOMPARE(box("DataPath")->isEnabled(), path);
    QCOMPARE(button("GetDataPath")->isVisible(), path);
    QCOMPARE(child<QLabel>(*window_, "Explain1")->text(), explanation);
  }

  void leavingTheAbbreviationSetsThePath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("descTouched");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("folder");
    // Dots and blanks become underscores in the folder name only: "A.B C" stays as it is in the
    // description and gives "A_B_C/" below the base folder.
    QTest::newRow("dots and blank") << "A.B C" << false << "A.B C"
                                    << "A_B_C/";
    QTest::newRow("lower case forced") << "site1" << false << "SITE1"
                                       << "SITE1/";
    // A description that no longer holds its start value is kept, and only the path follows the
    // abbreviation.
    QTest::newRow("description typed first") << "S2" << true << "MY OWN TITLE"
                                             << "S2/";
    // An abbreviation of nothing but dots gives no folder name, so the path falls back to the bare
    // base folder. The same input is refused when Select is pressed, as the "dots only" row of
    // aNewEntryIsChecked shows.
    QTest::newRow("dots only") << "..." << false << "..."
                               << "";
  }
  void leavingTheAbbreviationSetsThePath() {
    QFETCH(QString, typed);
    QFETCH(bool, descTouched);
    QFETCH(QString, desc);
    QFETCH(QString, folder);
    openWindow();
    // The rules run when SubDir loses the focus, and Qt delivers that event only in an active
    // window. Without this wait the setFocus below could pass without the path being set.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    if (descTouched) box("Desc")->setText(QStringLiteral("MY OWN TITLE"));
    typeAbbreviation(typed);
    box("Desc")->setFocus();
    QCOMPARE(box("Desc")->text(), desc);
    QCOMPARE(box("DataPath")->text(), base() + folder);
  }

  void aNewEntryIsChecked_data() {
    QTest::addColumn<QString>("abbreviation");
    QTest::addColumn<QString>("desc");  // "" : left to the abbreviation
    QTest::addColumn<QString>("refusal");
    QTest::newRow("appended") << "EAST"
                              << ""
                              << "";
    QTest::newRow("own description") << "EAST"
                                     << "EAST WING"
                                     << "";
    QTest::newRow("no abbreviation") << ""
                                     << "EAST WING"
                                     << "You Must Specify a Unique Database Abbreviation";
    QTest::newRow("dots only") << ".."
                               << "EAST WING"
                               << "You Must Specify a Unique Database Abbreviation";
    // The abbreviation EAST is free here, so the refusal can come only from the description, which
    // belongs to the listed SOUTH.
    QTest::newRow("description listed") << "EAST"
                                        << "SOUTH"
                                        << "A Database with this Description Already Exists";
    // The description is new, but the base folder followed by NORTH/ is the path of the first
    // entry.
    QTest::newRow("path listed") << "NORTH"
                                 << "NEW NORTH"
                                 << "An Entry For This Database Already Exists";
    // The listed path starts with the base folder and NOR, but the new path ends in NOR/ and so
    // differs. The listed description NORTH begins with NOR as well, so both checks have to
    // compare whole values, not leading parts.
    QTest::newRow("listed path begins with it") << "NOR"
                                                << ""
                                                << "";
  }
  void aNewEntryIsChecked() {
    QFETCH(QString, abbreviation);
    QFETCH(QString, desc);
    QFETCH(QString, refusal);
    openWindow();
    if (!desc.isEmpty()) box("Desc")->setText(desc);
    // Select pressed while the focus is still in SubDir applies its rules first.
    QTest::keyClicks(box("SubDir"), abbreviation);
    button("Select")->click();
    if (!refusal.isEmpty()) {
      QCOMPARE(run_->messages.shown(),
               (std::vector<Message>{{refusal, QStringLiteral("Error"), MessageIcon::Exclamation,
                                      MessageButtons::Ok}}));
      QVERIFY(window_->isVisible());
      // A refusal must come before anything is appended, so the two entries from openWindow are
      // still the only records.
      QCOMPARE(list_->table().recordCount(), 2u);
      return;
    }
    QVERIFY(run_->messages.shown().empty());
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->outcome(), NewDatabaseOutcome::EntryAppended);
    const QString expectedDesc = desc.isEmpty() ? abbreviation : desc;
    // The list is read without a seek, so this also checks that the window leaves it on the new
    // entry.
    QCOMPARE(list_->desc(), expectedDesc);
    // The typed abbreviation can be used unchanged here because the accepted rows hold only
    // capital letters, with no dots or blanks to replace.
    QCOMPARE(list_->path(), base() + abbreviation + QLatin1Char('/'));
    QVERIFY(!QFileInfo::exists(list_->path()));  // the picker's Select makes the folder
  }

  void manualEntryAndCloseButtonOnlyReportTheChoice_data() {
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("option");
    QTest::newRow("choice 2") << true << 2;
    QTest::newRow("close button") << false << 0;
  }
  void manualEntryAndCloseButtonOnlyReportTheChoice() {
    QFETCH(bool, manual);
    QFETCH(int, option);
    openWindow();
    // A usable abbreviation is typed first, so the unchanged record count shows that neither way
    // out appends an entry that was already filled in.
    typeAbbreviation(QStringLiteral("EAST"));
    if (manual) {
      choose(2);
      button("Select")->click();
    } else {
      QTest::keyClick(window_.get(), Qt::Key_Escape);
    }
    QVERIFY(!window_->isVisible());
    // The row holds the number behind the enumerator, so the cast ties this test to the numeric
    // values of NewDatabaseOutcome: 2 for manual entry and 0 for a window closed without a choice.
    QCOMPARE(window_->outcome(), static_cast<NewDatabaseOutcome>(option));
    QCOMPARE(list_->table().recordCount(), 2u);
  }

  void folderSearchReportsItsCounts() {
    const QString regs = run_->workstation.folder() + QStringLiteral("regs/");
    testing::makeDatabase(regs + QStringLiteral("SITE1/"), QStringLiteral("FIRST SITE"));
    testing::makeDatabase(regs + QStringLiteral("SITE2/"), QStringLiteral("SECOND SITE"));
    QDir().mkpath(regs + QStringLiteral("EMPTY"));
    openWindow();
    // SITE2 is listed under a description other than its own title SECOND SITE, so the search can
    // recognise it only by its path. The entry is added after openWindow because that call creates
    // the list.
    list_->append(QStringLiteral("SITE TWO"), regs + QStringLiteral("SITE2/"));
    choose(3);
    // The path is given without its closing separator, and the window is expected to add it before
    // searching, as the comparison with regs below shows.
    box("DataPath")->setText(run_->workstation.folder() + QStringLiteral("regs"));
    button("Select")->click();
    // The three folders are split without overlap: SITE1 is added, SITE2 is already listed and
    // EMPTY holds no data, so 1 + 1 + 1 makes the 3 located.
    QCOMPARE(run_->messages.shown(),
             (std::vector<Message>{
                 {QStringLiteral("Located :3 'Real' Possibilities.\r\n"
                                 "ADDED :1 Database(s) to the list.\r\n"
                                 "1 Database(s) were found, but already existed in the list.\r\n"
                                 "1 Folder(s) without any data to add."),
                  QStringLiteral("Done"), MessageIcon::Exclamation, MessageButtons::Ok}}));
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->outcome(), NewDatabaseOutcome::FolderSearched);
    QCOMPARE(box("DataPath")->text(), regs);
    QCOMPARE(box("Message")->text(), QStringLiteral("Adding FIRST SITE"));
    QVERIFY(list_->seekDescription(QStringLiteral("FIRST SITE")));
    QCOMPARE(list_->path(), regs + QStringLiteral("SITE1/"));
  }

  void folderSearchOverAMissingFolderStays() {
    openWindow();
    choose(3);
    box("DataPath")->setText(run_->workstation.folder() + QStringLiteral("not-there"));
    button("Select")->click();
    QCOMPARE(run_->messages.shown(),
             (std::vector<Message>{
                 {QStringLiteral("Sorry the path you have specified is NOT valid"),
                  QStringLiteral("Problem"), MessageIcon::Exclamation, MessageButtons::Ok}}));
    // The progress text still names the first step, which shows that the search stopped at the
    // check of the path.
    QCOMPARE(box("Message")->text(), QStringLiteral("Checking Base Data Path..."));
    QVERIFY(window_->isVisible());
  }

  void folderChooserReplacesThePath() {
    forms::ScriptedChoosers choosers;
    // The scripted chooser takes the place of the chooser service for as long as scope lives. It
    // is declared after choosers and so is destroyed before the object it refers to.
    forms::ScopedService<forms::ChooserService> scope(choosers);
    choosers.answer(QStringLiteral("/srv/regs/"));
    // Makes the base folder, so that the start folder passed to the chooser exists on disk.
    QDir().mkpath(base());
    openWindow();
    // GetDataPath is visible only under choice 3.
    choose(3);
    button("GetDataPath")->click();
    QCOMPARE(choosers.folderRequests().size(), std::size_t{1});
    QCOMPARE(choosers.folderRequests()[0].startFolder, base());
    QCOMPARE(box("DataPath")->text(), QStringLiteral("/srv/regs/"));
  }
};

// QTEST_MAIN supplies main with an application object, which widgets need. As the class with
// Q_OBJECT is defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(NewProjectWindowTest)
#include "new_project_window_test.moc"

// MENUMAIN on the offscreen platform: captions and hints from `lbltitle`, the work of each
// activation (caption, `date`, non-working days, general handler), buttons whose windows are
// not installed, Reports, Quit and Switch; and the entry with its project menu.
// Today is 13 March 2024 (VOLTRELL_TODAY, set by the test's environment).
#include "shell/windows/main_menu_window.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/navigator.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "projects/project/project_test_support.h"
#include "projects/windows/project_menu_window.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageAnswer;
using forms::MessageButtons;
using forms::MessageIcon;
using shell::MainMenuWindow;

namespace {

// Text longer than the width is not cut, as leftJustified only adds blanks. padded("SITE1", 10)
// gives SITE1 and five blanks, and the comparisons below count those blanks.
QString padded(const char* text, int width) {
  return QString::fromLatin1(text).leftJustified(width, QLatin1Char(' '));
}

using Step = std::function<void(QWidget&)>;

// Runs work; each modal window that appears meanwhile gets the step given for its name
// (closed when there is none), once. Returns the names in the order they appeared.
QStringList driveWindows(const std::function<void()>& work, const std::map<QString, Step>& steps) {
  QStringList shown;
  QList<QPointer<QWidget>> handled;
  // A modal window holds up work until it closes, so the steps have to run from a timer that its
  // event loop serves. When work opens no modal window the timer gets no turn and the returned
  // list stays empty.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // A window that is still open at the next tick must not get its step twice. The QPointer turns
    // null when its window is deleted, so a later window at the same address counts as new.
    if (modal == nullptr || handled.contains(modal)) return;
    handled << modal;
    shown << modal->objectName();
    // Steps are found by name but remembered by window, so a second window of the same name gets
    // the step again.
    const auto step = steps.find(modal->objectName());
    if (step != steps.end()) {
      step->second(*modal);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      // Rejecting an unplanned dialog lets work return instead of hanging, and its name is already
      // in the list, so the caller's comparison still fails on it.
      dialog->done(QDialog::Rejected);
    }
  });
  driver.start(20);
  work();
  return shown;
}

// The step keeps the pointer and not a copy of the text, so the button name must outlive the step;
// a string literal does.
Step click(const char* button) {
  return [button](QWidget& window) { child<QPushButton>(window, button)->click(); };
}

}  // namespace

// Qt Test calls init before and cleanup after each test function and each of its data rows, all on
// one object. A row therefore starts with a new database and a reset run state, while the menu
// itself is built when the test calls openMenu or MENUMAIN, after the test has set up what the
// menu is to read.
class MainMenuWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The end request belongs to no object of this fixture, so one made by an earlier test would
    // carry over into the next.
    forms::clearEndRequest();
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    qputenv("VOLTRELL_HOME", db_->program().toUtf8());
    db_->addHeader("SITE1", "THE SITE");
    common::RunState& state = runState();
    // The state is a member of the one test object and would otherwise keep the item word, fixed
    // days or date of the row before.
    state = common::RunState();
    state.datalocation = db_->folder();
    state.whereami = db_->program();
    // Number and title are padded to 10 and 80 characters, the widths in which the project menu is
    // expected to hand them over in the entry tests below.
    state.project = padded("SITE1", 10);
    state.projtitle = padded("THE SITE", 80);
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // From here on questions go to messages_, which answers from the script and records them. The
    // scope refers to that object, so messages_ has to be made first and dropped last.
    scope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    mainWindow_ = std::make_unique<QMainWindow>();
    // The real project menu is installed, so the entry tests run through both windows. The lambda
    // reads windows_ when it is called and so passes on whatever a test has added by then.
    windows_.projectMenu = [this](common::RunState& run, store::DataFolder& folder,
                                  QWidget* parent) {
      projects::MENUPROJ(run, folder, windows_, parent);
    };
  }
  // The menu goes first because it was built on the folder, the run state, the navigator and the
  // setup, and must not outlive what it was given.
  void cleanup() {
    menu_.reset();
    folder_.reset();
    // A test may have put a handler in here that refers to its own local list, which is gone once
    // the test function has returned.
    setup_ = {};
    scope_.reset();
    windows_ = {};
    // The installed handler can refer to such a local list too, so it is dropped before anything
    // can report a failure to it.
    forms::setFailureHandler({});
    forms::clearEndRequest();
  }

  // The item word goes in as it is, without a change of case. In the caption an ampersand marks
  // the shortcut key; the hint quotes the same caption without it.
  void theRegisterCaptionAndHintFollowTheItemWord_data() {
    QTest::addColumn<QString>("lbltitle");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Asset") << QStringLiteral("Asset") << QStringLiteral("&Main Asset Register")
                           << QStringLiteral(
                                  "If you are entering or reviewing Asset details. You "
                                  "can click on the 'Main Asset Register' button.");
    // An empty word leaves the blank before it and the blank after it, hence two blanks in "Main
    // Register" and in "reviewing  details".
    QTest::newRow("missing") << QString() << QStringLiteral("&Main  Register")
                             << QStringLiteral(
                                    "If you are entering or reviewing  details. You can "
                                    "click on the 'Main  Register' button.");
    QTest::newRow("APPLIANCE") << QStringLiteral("APPLIANCE")
                               << QStringLiteral("&Main APPLIANCE Register")
                               << QStringLiteral(
                                      "If you are entering or reviewing APPLIANCE "
                                      "details. You can click on the 'Main APPLIANCE "
                                      "Register' button.");
  }
  void theRegisterCaptionAndHintFollowTheItemWord() {
    QFETCH(QString, lbltitle);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    // The word must be set before openMenu, whose activation turns it into caption and hint.
    runState().lbltitle = lbltitle;
    MainMenuWindow& window = openMenu();
    QCOMPARE(child<QPushButton>(window, "Assets")->text(), caption);
    QCOMPARE(child<QLabel>(window, "AssetsHint")->text(), hint);
  }

  void theWindowShowsItsFixedTexts() {
    runState().subver = QStringLiteral("b");
    MainMenuWindow& window = openMenu();
    QCOMPARE(window.windowTitle(), QStringLiteral("Main Menu"));
    QCOMPARE(child<QLabel>(window, "SystemLabel")->text(), QStringLiteral("Voltrell"));
    QVERIFY(child<QLabel>(window, "SystemLabel")->font().italic());
    // The "b" set above follows the version number, and the run of blanks between them is part of
    // the expected text.
    QCOMPARE(child<QLineEdit>(window, "Version")->text(), QStringLiteral("1.01       b"));
    // The field shows the number with its padding, unlike the main window's caption, which drops
    // it.
    QCOMPARE(child<QLineEdit>(window, "Project")->text(), padded("SITE1", 10));
    QCOMPARE(child<QLineEdit>(window, "Message")->text(), QString());
    QCOMPARE(child<QPushButton>(window, "PickProject")->text(),
             QStringLiteral("&Switch to an Alternative Database"));
    // isVisible can hold here because openMenu has shown the window; a child of a window not yet
    // shown reports false.
    QVERIFY(child<QPushButton>(window, "PickProject")->isVisible());
    QCOMPARE(child<QLabel>(window, "PickProjectHint")->text(),
             QStringLiteral("If you want to go back to the list of Databases, click on the "
                            "'Switch to an Alternative Database' button."));
    QCOMPARE(child<QPushButton>(window, "Reports")->text(), QStringLiteral("&Reports"));
    QCOMPARE(
        child<QLabel>(window, "ReportsHint")->text(),
        QStringLiteral("If you need to print a report, you can click on the 'Reports' button."));
    QCOMPARE(child<QPushButton>(window, "OtherUtil")->text(), QStringLiteral("&Other Utilities"));
    QCOMPARE(child<QLabel>(window, "OtherUtilHint")->text(),
             QStringLiteral("If you need to make a back-up, or change any other details, click "
                            "on the 'Other Utilities' button."));
    QCOMPARE(child<QLabel>(window, "QuitLabel")->text(), QStringLiteral("Quit System"));
  }

  void activationSetsTheCaptionTheDateAndTheDays_data() {
    QTest::addColumn<QString>("fixdays");
    QTest::addColumn<QString>("stored");  // "-" for no stored days
    QTest::addColumn<QString>("inhibitdays");
    // Without stored days, or with blank ones, the days fall back to SAT,SUN, which comes without
    // padding.
    QTest::newRow("none stored") << QString() << QStringLiteral("-") << QStringLiteral("SAT,SUN");
    QTest::newRow("blank stored") << QString() << QString() << QStringLiteral("SAT,SUN");
    // Stored days come back at the full width of 30: the 8 characters of "SUN,SAT," and 22 blanks.
    QTest::newRow("stored") << QString() << QStringLiteral("SUN,SAT,") << padded("SUN,SAT,", 30);
    // Fixed days win over stored ones: MON, is the result although SUN, is in the database.
    QTest::newRow("fixed") << QStringLiteral("MON,") << QStringLiteral("SUN,")
                           << QStringLiteral("MON,");
  }
  void activationSetsTheCaptionTheDateAndTheDays() {
    QFETCH(QString, fixdays);
    QFETCH(QString, stored);
    QFETCH(QString, inhibitdays);
    // Skipping the write is what separates "none stored" from "blank stored", where an empty text
    // is written.
    if (stored != QStringLiteral("-")) db_->setText(store::kNonWorkingDays, stored.toStdString());
    common::RunState& state = runState();
    state.fixdays = fixdays;
    // Starting from the root folder makes sure that the check of the current folder below can hold
    // only if activation has moved to the database's folder.
    QDir::setCurrent(QDir::rootPath());
    openMenu();
    QCOMPARE(mainWindow_->windowTitle(), QStringLiteral("Voltrell Project:SITE1 Name:THE SITE"));
    QCOMPARE(state.date, *engine::Date::fromYmd(2024, 3, 13));
    QCOMPARE(state.inhibitdays, inhibitdays);
    // The temporary folder may be reached through a symbolic link, while currentPath gives the
    // resolved path, so the expected side is resolved as well.
    QCOMPARE(QDir::currentPath() + QLatin1Char('/'),
             QDir(db_->folder()).canonicalPath() + QLatin1Char('/'));
  }

  void activationPutsTheGeneralHandlerBack() {
    QStringList handled;
    // This handler plays the part of one left behind by another window. It is installed before the
    // menu opens, so activation has something to replace.
    forms::setFailureHandler(
        [&handled](const forms::Failure&) { handled << QStringLiteral("other"); });
    // The handler must be in setup_ before openMenu, because setup() hands the menu a copy made at
    // that moment.
    setup_.errorHandler = [&handled](const forms::Failure& failure) { handled << failure.message; };
    openMenu();
    forms::Failure failure;
    failure.message = QStringLiteral("boom");
    forms::reportFailure(failure);
    // A single "boom" shows that the menu's own handler got the failure; "other" in the list would
    // mean that the earlier one was still installed.
    QCOMPARE(handled, QStringList{QStringLiteral("boom")});
  }

  void buttonsWithoutTheirWindowsAreDisabled_data() {
    QTest::addColumn<bool>("installed");
    QTest::newRow("not installed") << false;
    QTest::newRow("installed") << true;
  }
  void buttonsWithoutTheirWindowsAreDisabled() {
    QFETCH(bool, installed);
    if (installed) {
      // An empty body is enough, since the buttons depend on whether a function is installed and
      // this test clicks none of them.
      windows_.assets = [](common::RunState&, store::DataFolder&, QWidget*) {};
      windows_.otherUtilities = [](common::RunState&, store::DataFolder&, QWidget*) {};
    }
    MainMenuWindow& window = openMenu();
    QCOMPARE(child<QPushButton>(window, "Assets")->isEnabled(), installed);
    QCOMPARE(child<QPushButton>(window, "OtherUtil")->isEnabled(), installed);
    // Reports and Switch are enabled in both rows, as neither needs an entry for its window in the
    // navigator.
    QVERIFY(child<QPushButton>(window, "Reports")->isEnabled());
    QVERIFY(child<QPushButton>(window, "PickProject")->isEnabled());
  }

  void closingAChildWindowActivatesTheMenuAgain_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Reports") << QStringLiteral("Reports");
    QTest::newRow("Assets") << QStringLiteral("Assets");
    QTest::newRow("OtherUtil") << QStringLiteral("OtherUtil");
  }
  void closingAChildWindowActivatesTheMenuAgain() {
    QFETCH(QString, button);
    // A child that changes the stored days and the item word, as the settings window does.
    auto changeSettings = [this](common::RunState& state, store::DataFolder&, QWidget*) {
      db_->setText(store::kNonWorkingDays, "FRI,");
      state.lbltitle = QStringLiteral("ITEM");
    };
    // For Assets and OtherUtil the function itself is the child: it makes its changes and returns
    // at once, without showing a window.
    windows_.assets = changeSettings;
    windows_.otherUtilities = changeSettings;
    MainMenuWindow& window = openMenu();
    const QStringList shown =
        driveWindows([&] { child<QPushButton>(window, button.toLatin1().constData())->click(); },
                     {{QStringLiteral("REPORTS"), [&](QWidget& reports) {
                         changeSettings(runState(), dataFolder(), &reports);
                         child<QPushButton>(reports, "Quit")->click();
                       }}});
    // Just the Reports row has a modal window to list; in the other two rows the list is empty.
    QCOMPARE(shown, button == QStringLiteral("Reports") ? QStringList{QStringLiteral("REPORTS")}
                                                        : QStringList{});
    // openMenu found no stored days and set SAT,SUN. FRI, padded to 30 can get here only through a
    // second activation after the child has returned, and the same goes for the new caption.
    QCOMPARE(runState().inhibitdays, padded("FRI,", 30));
    QCOMPARE(child<QPushButton>(window, "Assets")->text(), QStringLiteral("&Main ITEM Register"));
    QVERIFY(window.isVisible());
  }

  void aChildThatEndsTheProgramClosesTheMenu() {
    // The child asks for the end of the program and returns; the menu has to notice the request
    // afterwards and close itself.
    windows_.assets = [](common::RunState&, store::DataFolder&, QWidget*) { forms::requestEnd(); };
    MainMenuWindow& window = openMenu();
    child<QPushButton>(window, "Assets")->click();
    QVERIFY(!window.isVisible());
  }

  void quit_data() {
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("No") << MessageAnswer::No << false;
    QTest::newRow("Yes") << MessageAnswer::Yes << true;
  }
  void quit() {
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, ends);
    // The answer is queued before the key press, because the question is asked and answered while
    // keyClick is still running.
    messages_->answer(answer);
    MainMenuWindow& window = openMenu();
    const common::RunState before = runState();
    // Escape has to lead to the same question as leaving by the Quit button would.
    QTest::keyClick(&window, Qt::Key_Escape);
    // The question is the same for both answers; what differs is what follows. Yes sets the end
    // request and closes the window, No does neither.
    QCOMPARE(messages_->shown(),
             (std::vector<Message>{{QStringLiteral("Quit System"), QStringLiteral("Exit Now"),
                                    MessageIcon::Exclamation, MessageButtons::YesNo}}));
    QCOMPARE(forms::endRequested(), ends);
    QCOMPARE(window.isVisible(), !ends);
    // Neither answer may clear the current project.
    QCOMPARE(runState().project, before.project);
  }

  void switchingDatabaseClosesTheMenu() {
    MainMenuWindow& window = openMenu();
    child<QPushButton>(window, "PickProject")->click();
    QVERIFY(!window.isVisible());
    // Closing without an end request and without a question is what sets a switch apart from Quit,
    // so the caller can go on to the list of databases.
    QVERIFY(!forms::endRequested());
    QVERIFY(messages_->shown().empty());
  }

  void theEntryRunsTheProjectMenuOnlyWithoutAProject_data() {
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("windows");
    // Without a project the project menu has to come first and the main menu after it; with one
    // the main menu opens directly.
    QTest::newRow("no project") << QString()
                                << QStringList{QStringLiteral("MENUPROJ"),
                                               QStringLiteral("MENUMAIN")};
    QTest::newRow("current project")
        << padded("SITE1", 10) << QStringList{QStringLiteral("MENUMAIN")};
  }
  void theEntryRunsTheProjectMenuOnlyWithoutAProject() {
    QFETCH(QString, project);
    QFETCH(QStringList, windows);
    common::RunState& state = runState();
    state.project = project;
    QString shownProject;
    // MENUMAIN returns when its menu has closed, so the whole dialogue has to be scripted
    // beforehand.
    const QStringList shown =
        driveWindows([&] { shell::MENUMAIN(state, dataFolder(), windows_, setup()); },
                     {{QStringLiteral("MENUPROJ"), click("SelectBtn")},
                      {QStringLiteral("MENUMAIN"), [&](QWidget& menu) {
                         // The menu can be looked at only while it is open, so the text is copied
                         // out and compared later. A failing QCOMPARE in here would leave just the
                         // lambda and not the test.
                         shownProject = child<QLineEdit>(menu, "Project")->text();
                         child<QPushButton>(menu, "PickProject")->click();
                       }}});
    QCOMPARE(shown, windows);
    QCOMPARE(shownProject, padded("SITE1", 10));
    // Switching leaves the project in the run state; here it is either the one picked or the one
    // that was current at the start.
    QCOMPARE(state.project, padded("SITE1", 10));
    QVERIFY(!forms::endRequested());
  }

  void aNewDatabaseGetsItsHeaderBeforeTheMenuOpens() {
    db_ = std::make_unique<projects::testing::ProjectDatabase>();  // a database without header
    common::RunState& state = runState();
    state.datalocation = db_->folder();
    state.project.clear();
    // This is the title as it comes from a picked list entry, 60 wide. The new header has to bring
    // it to 80, as checked below.
    state.projtitle = padded("THE PICKED ENTRY", 60);
    QString caption;
    QString mainCaption;
    const QStringList shown =
        driveWindows([&] { shell::MENUMAIN(state, dataFolder(), windows_, setup()); },
                     {{QStringLiteral("MENUPROJ"),
                       [](QWidget& menu) {
                         // The step enters neither number nor name: SITE1 has to be supplied by
                         // the menu itself, and the title comes from projtitle.
                         child<QPushButton>(menu, "Add")->click();
                         child<QPushButton>(menu, "SelectBtn")->click();
                       }},
                      {QStringLiteral("MENUMAIN"), [&](QWidget& menu) {
                         caption = child<QPushButton>(menu, "Assets")->text();
                         // The main window's caption is taken while the menu is open, since after
                         // the switch it is plain "Voltrell" again.
                         mainCaption = mainWindow_->windowTitle();
                         child<QPushButton>(menu, "PickProject")->click();
                       }}});
    QCOMPARE(shown, (QStringList{QStringLiteral("MENUPROJ"), QStringLiteral("MENUMAIN")}));
    QVERIFY(messages_->shown().empty());
    QCOMPARE(state.project, padded("SITE1", 10));
    QCOMPARE(state.projtitle, padded("THE PICKED ENTRY", 80));
    // init left the item word empty and the new database does not bring one, hence the two blanks.
    QCOMPARE(caption, QStringLiteral("&Main  Register"));
    QCOMPARE(mainCaption, QStringLiteral("Voltrell Project:SITE1 Name:THE PICKED ENTRY"));
    QCOMPARE(mainWindow_->windowTitle(), QStringLiteral("Voltrell"));  // the picker comes next
    QVERIFY(!forms::endRequested());
  }

  void leavingTheProjectMenuWithoutAProjectEndsTheProgram() {
    db_ = std::make_unique<projects::testing::ProjectDatabase>();  // a database without header
    common::RunState& state = runState();
    state.datalocation = db_->folder();
    state.project.clear();
    // This answers the "Modified Details" question that Escape raises on the project menu.
    messages_->answer(MessageAnswer::No);
    const QStringList shown =
        driveWindows([&] { shell::MENUMAIN(state, dataFolder(), windows_, setup()); },
                     {{QStringLiteral("MENUPROJ"),
                       [](QWidget& menu) { QTest::keyClick(&menu, Qt::Key_Escape); }}});
    // Scripted messages open no window and so do not appear here. The missing MENUMAIN shows that
    // the main menu was not opened at all.
    QCOMPARE(shown, QStringList{QStringLiteral("MENUPROJ")});
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    QCOMPARE(messages_->shown()[0].title, QStringLiteral("Modified Details"));
    QVERIFY(forms::endRequested());
    QVERIFY(state.project.isEmpty());
  }

 private:
  common::RunState& runState() { return state_; }
  // The folder of the test's database, made afresh when a test replaces the database.
  store::DataFolder& dataFolder() {
    if (!folder_ || folder_->path() != db_->folder()) {
      // The old folder object is destroyed here, so a reference from an earlier call must no
      // longer be in use. Tests that replace the database therefore do so before they open a
      // window.
      folder_ = std::make_unique<store::DataFolder>(db_->folder());
    }
    return *folder_;
  }
  // Tests put just the parts they care about into setup_; the main window is added at each call
  // because init builds a new one each time. The pointer does not pass on ownership.
  shell::MainMenuSetup setup() {
    shell::MainMenuSetup setup = setup_;
    setup.mainWindow = mainWindow_.get();
    return setup;
  }
  // Activation is called directly, so the results do not depend on the platform making the window
  // active. The reference is good until the next openMenu or cleanup.
  MainMenuWindow& openMenu() {
    menu_ = std::make_unique<MainMenuWindow>(runState(), dataFolder(), windows_, setup());
    menu_->activate();
    menu_->show();
    return *menu_;
  }

  // Members are destroyed in reverse order, so the menu goes before the folder and the database,
  // and the scope before the messages it refers to.
  common::RunState state_;
  forms::Navigator windows_;
  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> scope_;
  std::unique_ptr<QMainWindow> mainWindow_;
  std::unique_ptr<MainMenuWindow> menu_;
  shell::MainMenuSetup setup_;
};

// QTEST_MAIN supplies the application object that the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MainMenuWindowTest)
#include "main_menu_window_test.moc"

// MENUPROJ on the offscreen platform: its two states, the number cleaning, Save with its
// refusals and seeding of the settings keys, Edit with view-only rights, Select, and Quit
// with its question. Today is 13 March 2024 (VOLTRELL_TODAY, set by the test's environment).
#include "projects/windows/project_menu_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/date_text.h"
#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "projects/project/project_test_support.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageAnswer;
using forms::MessageButtons;
using forms::MessageIcon;
using projects::ProjectMenuWindow;

namespace {

// Expected while the folder holds no header with a number. A header whose number is blank does not
// end this state, as saveRefusals shows.
const QString kNewStatus = QStringLiteral(
    "Complete Database No. & Title - Then Click on 'Save Database Details' to Save.");
// The trailing blank belongs to the text, because QCOMPARE matches the whole string.
const QString kExistingStatus =
    QStringLiteral("Click 'Select Database' to continue, or 'Edit Database' to set Defaults ");
// Compared as a whole Message, so text, title, icon and buttons must all match. Yes loads part of
// the shown project, No leaves the run state's project alone.
const Message kQuestion{QStringLiteral("You May Have Modified The Database Details.\r\n"
                                       "Do you want to apply them from Now"),
                        QStringLiteral("Modified Details"), MessageIcon::Exclamation,
                        MessageButtons::YesNo};

// Builds the blank-filled form of a fixed-width field: padded("SITE1", 10) is SITE1 and five
// blanks. A text already as long as the width comes back unchanged and is not cut.
QString padded(const char* text, int width) {
  return QString::fromLatin1(text).leftJustified(width, QLatin1Char(' '));
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row.
// init() does not create the window: a test first adds its headers, keys and rights, then calls
// open(), so that the window reads them as it starts. Messages and child windows are replaced by
// recorders whose contents the tests compare.
class ProjectMenuWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The end request and the date order are held outside this object, so they are reset here and
    // in cleanup() to keep one row from influencing the next.
    forms::clearEndRequest();
    common::setDateOrderInForce(common::DateOrder::British);
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    qputenv("VOLTRELL_HOME", db_->program().toUtf8());
    common::RunState& state = runState();
    // Back to the defaults before the paths are filled in; a project or user id left by an earlier
    // row would change which state the menu opens in.
    state = common::RunState();
    state.datalocation = db_->folder();
    state.whereami = db_->program();
    // Sixty wide, where a title read from a header is eighty. The width therefore tells the tests
    // which source the title box was filled from.
    state.projtitle = padded("THE PICKED ENTRY", 60);
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // Puts the scripted messages in place of real dialogs while scope_ lives. messages_ must exist
    // before it and outlast it.
    scope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    reminders_ = 0;
    edits_.clear();
    // Counts the calls instead of opening a window, so a test can tell whether the reminder ran,
    // and how often.
    windows_.backupReminder = [this](common::RunState&, store::DataFolder&, QWidget*) {
      ++reminders_;
    };
    // Without a settings window Edit is disabled; tests that need it call installEditWindow()
    // before open().
    windows_.projectSettings = nullptr;
  }
  // The window goes first because it was built on *folder_, and the scope ends before the next
  // init() replaces the messages object it was given.
  void cleanup() {
    window_.reset();
    folder_.reset();
    scope_.reset();
    windows_ = {};
    forms::clearEndRequest();
    common::setDateOrderInForce(common::DateOrder::British);
  }

  void aNewDatabaseProposesTheFolderNameAndThePickedTitle() {
    ProjectMenuWindow& window = open();
    QCOMPARE(window.windowTitle(), QStringLiteral("Select Database"));
    QCOMPARE(child<QLabel>(window, "Heading")->text(), QStringLiteral("Database Selection Menu"));
    QCOMPARE(status(), kNewStatus);
    QCOMPARE(number()->text(), QStringLiteral("SITE1"));
    QCOMPARE(title()->text(), padded("THE PICKED ENTRY", 60));
    QVERIFY(!number()->isReadOnly());
    QVERIFY(!title()->isReadOnly());
    QCOMPARE(number()->maxLength(), 10);
    QCOMPARE(title()->maxLength(), 80);
    QVERIFY(number()->options().upperCase && title()->options().upperCase);
    QVERIFY(button("Add")->isVisible());
    QCOMPARE(button("Add")->text(), QStringLiteral("&Save Database Details"));
    QVERIFY(!button("Edit")->isVisible());
    QVERIFY(!button("SelectBtn")->isVisible());
    // Focus arrives through the event loop, so the check is repeated until it holds or times out.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(number()));
  }

  void theTypedNumberIsCleanedOnLeavingAndSaved() {
    open();
    // Set before Save so that the stored flag checked below must come from the run state.
    runState().backupwarning = true;
    number()->setFocus();
    number()->clear();
    // Typed in lower case; the box turns letters into capitals at once but leaves blanks and signs
    // until the focus moves.
    QTest::keyClicks(number(), QStringLiteral("a b/c+d.e"));
    QCOMPARE(number()->text(), QStringLiteral("A B/C+D.E"));
    QTest::keyClick(number(), Qt::Key_Tab);
    // The blank, slash, plus and dot each become an underscore. That gives nine characters, and
    // one blank fills the number to its width of ten.
    QCOMPARE(number()->text(), QStringLiteral("A_B_C_D_E "));
    button("Add")->click();

    QVERIFY(messages_->shown().empty());
    QCOMPARE(runState().project, QStringLiteral("A_B_C_D_E "));
    QCOMPARE(status(), kExistingStatus);
    QVERIFY(number()->isReadOnly() && title()->isReadOnly());
    QVERIFY(!button("Add")->isVisible());
    QVERIFY(button("Edit")->isVisible());
    QVERIFY(button("SelectBtn")->isVisible());
    // Save hides its own button, so the focus has to move to the one that comes next.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button("SelectBtn")));
    auto poppj = db_->open(store::POPPJ);
    QCOMPARE(poppj->recordCount(), 1u);
    QCOMPARE(poppj->text(store::fields::PROJECTNO), std::string("A_B_C_D_E "));
    QCOMPARE(store::trimmed(poppj->text(store::fields::PROJTITLE)),
             std::string("THE PICKED ENTRY"));
    auto poppm = db_->open(store::POPPM);
    QVERIFY(store::GETFLAGBYREF(*poppm, store::kBackup));
    // UK follows from the British order set in init(): Save seeds the key from the order in force.
    QCOMPARE(store::trimmed(store::GETDESCBYREF(*poppm, store::kDateOrder)), std::string("UK"));
  }

  // The last two rows depend on the conversion of the typed text. "site1" meets the held SITE1
  // only in capitals, and "SITE 2" meets SITE_2 only after its blank has become an underscore.
  void saveRefusals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("Database Must Be Entered");
    QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("Database Must Be Entered");
    QTest::newRow("held") << QStringLiteral("site1") << QStringLiteral("Database Already Exists");
    QTest::newRow("held once cleaned")
        << QStringLiteral("SITE 2") << QStringLiteral("Database Already Exists");
  }
  void saveRefusals() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    db_->addHeader("", "");  // a header without number: the menu stays in its new state
    db_->addHeader("SITE1", "HELD");
    db_->addHeader("SITE_2", "HELD TOO");
    open();
    QCOMPARE(status(), kNewStatus);
    number()->setFocus();
    number()->clear();
    QTest::keyClicks(number(), typed);
    // click() does not itself move the focus, so no Tab has cleaned the number beforehand; it
    // still has to be clean by the time Save compares it.
    button("Add")->click();
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    QCOMPARE(messages_->shown()[0], (Message{message, QStringLiteral("Error"),
                                             MessageIcon::Exclamation, MessageButtons::Ok}));
    QCOMPARE(status(), kNewStatus);
    QVERIFY(button("Add")->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(number()));
    // The three headers added above and no fourth. Together with the absent keys and the empty
    // project this shows that a refusal leaves nothing half done.
    QCOMPARE(db_->open(store::POPPJ)->recordCount(), 3u);
    QVERIFY(!db_->hasKey(store::kDateOrder));
    QVERIFY(!db_->hasKey(store::kBackup));
    QVERIFY(runState().project.isEmpty());
  }

  // Edit needs both a settings window and more than view-only rights, so just one of the four
  // combinations enables it.
  void anExistingProjectIsShownReadOnly_data() {
    QTest::addColumn<QString>("userid");
    QTest::addColumn<bool>("settingsWindow");
    QTest::addColumn<bool>("editEnabled");
    QTest::newRow("no settings window") << QStringLiteral("C") << false << false;
    QTest::newRow("view only, no settings window") << QStringLiteral("U") << false << false;
    QTest::newRow("full rights") << QStringLiteral("C") << true << true;
    QTest::newRow("view only") << QStringLiteral("U") << true << false;
  }
  void anExistingProjectIsShownReadOnly() {
    QFETCH(QString, userid);
    QFETCH(bool, settingsWindow);
    QFETCH(bool, editEnabled);
    db_->addHeader("SITE1", "THE SITE");
    runState().userid = userid;
    if (settingsWindow) installEditWindow();
    open();
    QCOMPARE(status(), kExistingStatus);
    // Values read from a header come back at full field width, ten and eighty, unlike the bare
    // SITE1 proposed for a new database.
    QCOMPARE(number()->text(), padded("SITE1", 10));
    QCOMPARE(title()->text(), padded("THE SITE", 80));
    QVERIFY(number()->isReadOnly() && title()->isReadOnly());
    QVERIFY(!button("Add")->isVisible());
    QVERIFY(button("Edit")->isVisible());
    QCOMPARE(button("Edit")->text(), QStringLiteral("&Edit Database Details"));
    QCOMPARE(button("Edit")->isEnabled(), editEnabled);
    QVERIFY(button("SelectBtn")->isEnabled());
    QCOMPARE(button("SelectBtn")->text(), QStringLiteral("&Select Database"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button("SelectBtn")));
  }

  // With an empty project the menu shows SITE1 in the other tests. Here SITE1 is also the first
  // header, so showing SITE2 proves that the run state's project decides.
  void theCurrentProjectIsTheOneShown() {
    db_->addHeader("SITE1", "FIRST");
    db_->addHeader("SITE2", "SECOND");
    runState().project = padded("SITE2", 10);
    open();
    QCOMPARE(number()->text(), padded("SITE2", 10));
    QCOMPARE(title()->text(), padded("SECOND", 80));
  }

  void selectLoadsTheProjectAndCloses() {
    db_->addHeader("SITE1", "THE SITE");
    db_->setText(store::kAssetLabel, "APPLIANCE");
    db_->setText(store::kDateOrder, "US");
    // The stored flag is what makes Select call the reminder, counted once below.
    db_->setFlag(store::kBackup, true);
    common::RunState& state = runState();
    state.userid = QStringLiteral("U");  // view-only rights still select
    ProjectMenuWindow& window = open();
    button("SelectBtn")->click();
    QVERIFY(!window.isVisible());
    QVERIFY(messages_->shown().empty());
    QCOMPARE(state.project, padded("SITE1", 10));
    QCOMPARE(state.projtitle, padded("THE SITE", 80));
    QCOMPARE(state.lbltitle, QStringLiteral("APPLIANCE"));
    // init() set British, so American can only have come from the stored US.
    QCOMPARE(common::dateOrderInForce(), common::DateOrder::American);
    QCOMPARE(reminders_, 1);
  }

  // The question depends on whether the shown project is already the current one. Yes on a new
  // database has no header to load, so the project stays empty.
  void quit_data() {
    QTest::addColumn<QString>("header");  // "" for a new database
    QTest::addColumn<QString>("projectBefore");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QString>("projectAfter");
    QTest::newRow("new database, No")
        << QString() << QString() << true << MessageAnswer::No << QString();
    QTest::newRow("new database, Yes")
        << QString() << QString() << true << MessageAnswer::Yes << QString();
    QTest::newRow("no project yet, No")
        << QStringLiteral("SITE1") << QString() << true << MessageAnswer::No << QString();
    QTest::newRow("no project yet, Yes") << QStringLiteral("SITE1") << QString() << true
                                         << MessageAnswer::Yes << padded("SITE1", 10);
    // No question is expected, so the scripted answer goes unused. The project keeps its five
    // characters, which shows that it was not loaded again at width ten.
    QTest::newRow("current project") << QStringLiteral("SITE1") << QStringLiteral("SITE1") << false
                                     << MessageAnswer::No << QStringLiteral("SITE1");
  }
  void quit() {
    QFETCH(QString, header);
    QFETCH(QString, projectBefore);
    QFETCH(bool, asked);
    QFETCH(MessageAnswer, answer);
    QFETCH(QString, projectAfter);
    if (!header.isEmpty()) db_->addHeader(header.toStdString(), "THE SITE");
    runState().project = projectBefore;
    // Queued before the window opens, because the question is asked while the key press is still
    // being handled.
    messages_->answer(answer);
    ProjectMenuWindow& window = open();
    // Escape has to act like the Quit button.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(messages_->shown(), asked ? std::vector<Message>{kQuestion} : std::vector<Message>{});
    QCOMPARE(runState().project, projectAfter);
    // Quit closes the menu only; it does not ask the whole program to end.
    QVERIFY(!forms::endRequested());
  }

  // Each stored value differs from what the run state holds, so a field that still has its old
  // value was not loaded. Select, by contrast, loads the label too and runs the reminder.
  void applyingOnQuitLoadsOnlyTheDaysDateOrderAndReminderFlag() {
    db_->addHeader("SITE1", "THE SITE");
    db_->setText(store::kNonWorkingDays, "SUN,");
    db_->setText(store::kDateOrder, "US");
    db_->setText(store::kAssetLabel, "APPLIANCE");
    db_->setFlag(store::kBackup, true);
    db_->setFlag(store::kAutoIds, false);
    common::RunState& state = runState();
    // Cleared so that the true expected below must come from the stored flag.
    state.backupwarning = false;
    messages_->answer(MessageAnswer::Yes);
    open();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QCOMPARE(state.project, padded("SITE1", 10));
    QCOMPARE(state.projtitle, padded("THE SITE", 80));
    QCOMPARE(state.inhibitdays, padded("SUN,", 30));
    QCOMPARE(common::dateOrderInForce(), common::DateOrder::American);
    QVERIFY(state.backupwarning);
    // Still the default label and the default for automatic ids, although the database holds
    // APPLIANCE and false.
    QCOMPARE(state.lbltitle, QStringLiteral("Asset"));
    QVERIFY(state.autoids);
    // The flag is taken over but the reminder itself does not run on this path.
    QCOMPARE(reminders_, 0);
  }

  // In both rows the shown project is already current when Quit is pressed, a case that otherwise
  // closes without asking. The question must therefore come from the earlier Save or Edit.
  void savingOrEditingMakesQuitAsk_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("after Save") << false;
    QTest::newRow("after Edit") << true;
  }
  void savingOrEditingMakesQuitAsk() {
    QFETCH(bool, edit);
    if (edit) {
      db_->addHeader("SITE1", "THE SITE");
      runState().project = QStringLiteral("SITE1");
      installEditWindow();
    }
    open();
    if (edit) {
      button("Edit")->click();
      // The settings window is handed the number at field width, although the run state holds it
      // without blanks.
      QCOMPARE(edits_, QStringList{padded("SITE1", 10)});
      QCOMPARE(status(), kExistingStatus);
    } else {
      button("Add")->click();
      QCOMPARE(runState().project, padded("SITE1", 10));
    }
    messages_->answer(MessageAnswer::No);
    button("Quit")->click();
    QCOMPARE(messages_->shown(), std::vector<Message>{kQuestion});
    // After Edit the project is still the five characters set above, since No loads nothing; after
    // Save it is the ten-wide number that Save stored.
    QCOMPARE(runState().project, padded("SITE1", edit ? 5 : 10));
  }

 private:
  common::RunState& runState() { return state_; }
  // Destroys an old window before replacing the folder it was built on, then shows the new one.
  // The focus checks need an active window, but failing to get one only gives a warning, so the
  // tests that don't look at the focus can still pass.
  ProjectMenuWindow& open() {
    window_.reset();
    folder_ = std::make_unique<store::DataFolder>(db_->folder());
    window_ = std::make_unique<ProjectMenuWindow>(runState(), *folder_, windows_, nullptr);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    if (!QTest::qWaitForWindowActive(window_.get())) qWarning("window not active");
    return *window_;
  }
  // Records the number passed instead of showing a window. Call it before open(), so that the menu
  // finds the entry when it decides whether Edit is enabled.
  void installEditWindow() {
    windows_.projectSettings = [this](common::RunState&, store::DataFolder&, const QString& number,
                                      QWidget*) { edits_ << number; };
  }
  // This and the next three helpers search the present window by object name, so they need open()
  // first, and their pointers die with the next open().
  forms::TextBox* number() { return child<forms::TextBox>(*window_, "ProjectNo"); }
  forms::TextBox* title() { return child<forms::TextBox>(*window_, "ProjTitle"); }
  QPushButton* button(const char* name) { return child<QPushButton>(*window_, name); }
  QString status() { return child<QLineEdit>(*window_, "Message")->text(); }

  // Members are destroyed in reverse order, so the window goes before the scope, the messages, the
  // folder and the state it works on. Keep the window below them.
  common::RunState state_;
  forms::Navigator windows_;
  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> scope_;
  std::unique_ptr<ProjectMenuWindow> window_;
  int reminders_ = 0;
  QStringList edits_;
};

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(ProjectMenuWindowTest)
#include "project_menu_window_test.moc"

// OTHUTILS on the offscreen platform: its pages and buttons leading to their windows, the
// view-only rule at each activation, the printer choice, the change of project details with
// the reload after it, and the saving of defaults that a new database then starts from (all
// but the last backup date).
// Today is 13 March 2024 (VOLTRELL_TODAY, set by the test's environment).
#include "shell/windows/other_utilities_window.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/navigator.h"
#include "forms/page_frame.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "projects/project/project_header.h"
#include "projects/project/project_test_support.h"
#include "shell/state/settings_file.h"
#include "store/data_folder.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageAnswer;
using forms::MessageButtons;
using forms::MessageIcon;
using shell::OtherUtilitiesWindow;

namespace {

// These are compared as whole messages, so text, title, icon and buttons must all match.
const Message kDefaultPrinterQuestion{
    QStringLiteral("Do you want to select the 'Windows DEFAULT' Printer"),
    QStringLiteral("Select Default"), MessageIcon::Exclamation, MessageButtons::YesNo};
const Message kSaveDefaultsQuestion{
    QStringLiteral("Save current Database settings as defaults for new Databases"),
    QStringLiteral("Are You Sure"), MessageIcon::Exclamation, MessageButtons::YesNo};
// The length is given because these are bytes and not text: 8 in the leading signature and 15 in
// the words after it. The control characters and the first byte, which is above 127, would show up
// a copy that treats the picture as text.
const QByteArray kLogo("\x89PNG\r\n\x1a\n a logo's bytes", 23);

// Stored descriptions may carry trailing blanks, so they are compared without them.
std::string trimmedDescrip(engine::Table& poppm, store::ParameterKey key) {
  return store::trimmed(store::GETDESCBYREF(poppm, key));
}

}  // namespace

// The navigator gets functions that note a name in opened_ instead of opening windows, and
// messages and printers are scripted. Each test sets up the database and the answers first, calls
// open(), and then works the buttons.
class OtherUtilitiesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    forms::clearEndRequest();
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    // A second header stands beside the current project's, so the saved defaults can be checked to
    // hold SITE1 alone and not the whole table.
    db_->addHeader("OTHER     ", "ANOTHER PROJECT");
    db_->addHeader("SITE1     ", "HEAD OFFICE");
    state_ = common::RunState();
    state_.whereami = db_->program();
    state_.inifile = db_->program() + QStringLiteral("Voltrell.INI");
    state_.datalocation = db_->folder();
    state_.project = QStringLiteral("SITE1     ");
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // The scopes put the scripted services in place and refer to them, so each service is made
    // before its scope and has to outlive it.
    messageScope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
    printers_ = std::make_unique<forms::ScriptedPrinters>(
        QStringList{QStringLiteral("Office Laser"), QStringLiteral("Label Printer")});
    printerScope_ = std::make_unique<forms::ScopedService<forms::PrinterService>>(*printers_);
    opened_.clear();
    // Makes a function for the navigator that records the name and returns at once, as if the
    // window had been opened and closed again.
    const auto recording = [this](const char* name) {
      return [this, name](common::RunState&, store::DataFolder&, QWidget*) {
        opened_ << QString::fromLatin1(name);
      };
    };
    // Clearing first drops functions that an earlier test installed, some of which refer to that
    // test's local variables. The project settings window is left out here, so a test that needs
    // it installs its own.
    windows_ = {};
    windows_.changeProjectNumber = recording("CHANPROJ");
    windows_.packAndReindex = recording("MAKETABL");
    windows_.backup = recording("BACKUP");
    windows_.restore = recording("RESTORE");
    windows_.zipLocation = recording("ZIPLOC");
    windows_.backupReminder = recording("WARNBACK");
  }
  void cleanup() {
    // The window goes before the folder it works on and before the services it may call.
    window_.reset();
    folder_.reset();
    printerScope_.reset();
    messageScope_.reset();
    forms::clearEndRequest();
  }

  // Each row gives the button's object name, its caption with the shortcut mark, and the name that
  // the recording function notes.
  void everyButtonOpensItsWindow_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::newRow("renumbering") << QByteArray("ChangeProj") << "&Change Database No."
                                 << "CHANPROJ";
    QTest::newRow("pack") << QByteArray("Reindex") << "Pack and Reinde&x"
                          << "MAKETABL";
    QTest::newRow("backup") << QByteArray("BackUp") << "&Back-Up Data"
                            << "BACKUP";
    QTest::newRow("restore") << QByteArray("Restore") << "&Restore Data"
                             << "RESTORE";
    QTest::newRow("zip") << QByteArray("ZipFile") << "Location of &Zip program"
                         << "ZIPLOC";
  }
  void everyButtonOpensItsWindow() {
    QFETCH(QByteArray, button);
    QFETCH(QString, caption);
    QFETCH(QString, window);
    open();
    QCOMPARE(this->button(button.constData())->text(), caption);
    // The buttons are spread over two pages and the click is a real mouse event, so the page that
    // holds the button, its parent, is brought to the front first.
    pages()->setCurrentWidget(this->button(button.constData())->parentWidget());
    QTest::mouseClick(this->button(button.constData()), Qt::LeftButton);
    QCOMPARE(opened_, QStringList{window});
    // A child that simply returns leaves this window open.
    QVERIFY(window_->isVisible());

    // A window that ends the program (renumbering, pack and reindex, restore) closes this one.
    windows_.restore = [](common::RunState&, store::DataFolder&, QWidget*) { forms::requestEnd(); };
    // The functions are replaced while the window is open, so the window has to look them up at
    // the click and not keep copies from when it was built.
    windows_.packAndReindex = windows_.restore;
    windows_.changeProjectNumber = windows_.restore;
    QTest::mouseClick(this->button(button.constData()), Qt::LeftButton);
    // BACKUP and ZIPLOC still have their recording functions, so the window stays. In the "pack"
    // row, for example, the second click asks for the end and the window must be gone.
    QCOMPARE(window_->isVisible(),
             window == QStringLiteral("BACKUP") || window == QStringLiteral("ZIPLOC"));
  }

  void captionsAndButtonsWithoutTheirWindow() {
    // The navigator is emptied before open(), so the window finds nothing installed when it sets
    // its buttons.
    windows_ = {};
    OtherUtilitiesWindow& window = open();
    QCOMPARE(window.windowTitle(), QStringLiteral("Other Utilities"));
    QCOMPARE(pages()->tabText(0), QStringLiteral("&Advanced Settings / Utilities"));
    // The doubled ampersand shows as a single one; the one before Import marks the shortcut key.
    QCOMPARE(pages()->tabText(1), QStringLiteral("&Import / Export Back-Up && Restore"));
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(button("SETPRINTER")->text(), QStringLiteral("Select &Printer"));
    QCOMPARE(button("Selproj")->text(), QStringLiteral("Change Project Details"));
    QCOMPARE(button("SaveDefaults")->text(),
             QStringLiteral("&Save Settings as Defaults for New Projects"));
    for (const char* name : {"ChangeProj", "Reindex", "Selproj", "BackUp", "Restore", "ZipFile"}) {
      QVERIFY2(!button(name)->isEnabled(), name);
    }
    // These two do their work without a window from the navigator and stay enabled.
    QVERIFY(button("SETPRINTER")->isEnabled() && button("SaveDefaults")->isEnabled());
  }

  void viewOnlyRightsLeaveOnlyTheBackupPage() {
    // "U" gives view-only rights and "C" below gives back the right to change.
    state_.userid = QStringLiteral("U");
    OtherUtilitiesWindow& window = open();
    QVERIFY(!pages()->isTabEnabled(0));
    // The first page is normally in front; as it is disabled, the window has to move on to the
    // second.
    QCOMPARE(pages()->currentIndex(), 1);
    for (const char* name : {"SETPRINTER", "ChangeProj", "Reindex", "Selproj"}) {
      QVERIFY2(!button(name)->isEnabled(), name);  // a disabled page disables its buttons
    }
    for (const char* name : {"BackUp", "Restore", "ZipFile", "SaveDefaults"}) {
      QVERIFY2(button(name)->isEnabled(), name);
    }

    // The rule is applied again at every activation, in both directions.
    state_.userid = QStringLiteral("C");
    // The event is sent by hand, so the test does not depend on the platform moving the focus.
    // sendEvent returns after the event has been handled, so one local event can serve twice.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    QVERIFY(pages()->isTabEnabled(0));
    QVERIFY(button("SETPRINTER")->isEnabled());
    state_.userid = QStringLiteral("U");
    // With the second page in front already, the activation has to disable the first and leave the
    // current page alone.
    pages()->setCurrentIndex(1);
    QApplication::sendEvent(&window, &activate);
    QVERIFY(!pages()->isTabEnabled(0));
    QCOMPARE(pages()->currentIndex(), 1);
  }

  void printerChoice() {
    // Run state and printer service start out agreeing, so any difference later comes from the
    // button.
    state_.printername = QStringLiteral("Office Laser");
    printers_->setCurrentPrinter(QStringLiteral("Office Laser"));
    open();

    // No, then a printer picked in the chooser.
    messages_->answer(MessageAnswer::No);
    printers_->answerChooser(QStringLiteral("Label Printer"));
    button("SETPRINTER")->click();
    QCOMPARE(messages_->shown(), std::vector<Message>{kDefaultPrinterQuestion});
    // A choice has to reach three places: the run state, the printer service and the settings
    // file.
    QCOMPARE(state_.printername, QStringLiteral("Label Printer"));
    QCOMPARE(printers_->currentPrinter(), QStringLiteral("Label Printer"));
    QCOMPARE(storedPrinter(), QStringLiteral("Label Printer"));

    // No, then the chooser cancelled: nothing changes.
    messages_->answer(MessageAnswer::No);
    // nullopt stands for a cancelled chooser, as opposed to a printer name.
    printers_->answerChooser(std::nullopt);
    button("SETPRINTER")->click();
    QCOMPARE(state_.printername, QStringLiteral("Label Printer"));

    // Yes: the system's default, stored as "DEFAULT" although a named printer was in use.
    messages_->answer(MessageAnswer::Yes);
    button("SETPRINTER")->click();
    QCOMPARE(state_.printername, QStringLiteral("DEFAULT"));
    // The service marks the system's default by an empty name, while the run state and the file
    // hold the word DEFAULT.
    QCOMPARE(printers_->currentPrinter(), QString());
    QCOMPARE(storedPrinter(), QStringLiteral("DEFAULT"));
  }

  void changedProjectDetailsTakeEffectAtOnce() {
    // Two values share this key: the flag switches the reminder on and the text holds the date of
    // the last backup, which is left unset here.
    db_->setFlag(store::kBackup, true);  // never backed up: the reminder is due
    QStringList asked;
    // Plays the settings window: it notes the project number it was given and changes the stored
    // days through the window's own folder.
    windows_.projectSettings = [&](common::RunState&, store::DataFolder& folder,
                                   const QString& number, QWidget*) {
      asked << number;
      store::SETDESCBYREF(folder.parameterTable(), store::kNonWorkingDays, "SUN,");
    };
    open();
    button("Selproj")->click();
    // The number is passed on with its padding.
    QCOMPARE(asked, QStringList{QStringLiteral("SITE1     ")});
    // The function changed only the table, so the new days in the run state show that the details
    // were read again after it returned.
    QCOMPARE(state_.inhibitdays.trimmed(), QStringLiteral("SUN,"));
    QVERIFY(state_.backupwarning);
    // The reload found the reminder due, and its window was opened without a further click.
    QCOMPARE(opened_, QStringList{QStringLiteral("WARNBACK")});
  }

  void savedDefaultsSeedANewDatabase() {
    {
      auto poppj = db_->open(store::POPPJ);
      // seek works on the current order, so the order is set first; replace then writes to the
      // record that seek has found. The block closes the table before the window opens.
      poppj->setOrder(store::POPPJ);
      QVERIFY(poppj->seek("SITE1"));
      poppj->replace(store::fields::LOGO, kLogo.toStdString());
    }
    db_->setText(store::kNonWorkingDays, "SUN,MON,");
    // Flag and date under the backup key are set separately, because the new database is to take
    // over the flag but not the date.
    db_->setFlag(store::kBackup, false);
    db_->setText(store::kBackup, "12/03/2024");  // this database's last backup
    db_->setFlag(store::kAutoIds, true);
    db_->setText(store::kDateOrder, "US");
    open();
    messages_->answer(MessageAnswer::No);
    button("SaveDefaults")->click();
    // After No there must be no file at all; the same button with Yes then writes it.
    QVERIFY(!QFile::exists(db_->defaults() + QStringLiteral("POPPJ.DBF")));
    messages_->answer(MessageAnswer::Yes);
    button("SaveDefaults")->click();
    // The question comes at both clicks, the confirmation just after Yes.
    QCOMPARE(messages_->shown(),
             (std::vector<Message>{kSaveDefaultsQuestion,
                                   kSaveDefaultsQuestion,
                                   {QStringLiteral("Saved Database Settings"), QStringLiteral("Ok"),
                                    MessageIcon::Exclamation}}));
    {
      // The block closes the saved table again before the second save further down has to replace
      // it.
      auto header =
          engine::Table::open(store::nativePath(db_->defaults() + QStringLiteral("POPPJ.DBF")));
      QCOMPARE(header->recordCount(), 1u);  // the current project's header alone
      header->goTop();
      QCOMPARE(header->text(store::fields::PROJECTNO), std::string("SITE1     "));
    }

    // A new database in another folder starts from these defaults.
    QTemporaryDir other;
    // This folder starts without tables, so what is found in it below comes from the creation and
    // its defaults.
    store::DataFolder fresh(other.path());
    Quiet quiet;
    QCOMPARE(store::createPackAndReindex(fresh, store::DataFolder(db_->defaults()), quiet),
             store::CreationOutcome::Done);
    engine::Table& poppm = fresh.parameterTable();
    QCOMPARE(trimmedDescrip(poppm, store::kNonWorkingDays), std::string("SUN,MON,"));
    QVERIFY(!store::GETFLAGBYREF(poppm, store::kBackup));
    QCOMPARE(trimmedDescrip(poppm, store::kBackup), std::string());  // never backed up
    QVERIFY(store::GETFLAGBYREF(poppm, store::kAutoIds));
    QCOMPARE(trimmedDescrip(poppm, store::kDateOrder), std::string("US"));
    auto poppj = fresh.open(store::POPPJ);
    // A copy, so that saving the new header does not alter the run state the open window works
    // with.
    common::RunState newRun = state_;
    // Only number and name are passed in, so the logo compared below must have come from the saved
    // defaults.
    QCOMPARE(projects::saveNewHeader(newRun, *poppj, poppm, QStringLiteral("SITE9"),
                                     QStringLiteral("NEW SITE")),
             projects::SaveOutcome::Saved);
    const std::string logo = poppj->text(store::fields::LOGO);
    // The length is passed along so that the comparison covers each byte of the logo.
    QCOMPARE(QByteArray(logo.data(), static_cast<qsizetype>(logo.size())), kLogo);

    // A later save replaces both copies.
    db_->setText(store::kNonWorkingDays, "SAT,");
    messages_->answer(MessageAnswer::Yes);
    button("SaveDefaults")->click();
    // The table is opened afresh from the defaults folder to read what the second save wrote.
    auto saved =
        engine::Table::open(store::nativePath(db_->defaults() + QStringLiteral("POPPM.DBF")));
    QCOMPARE(trimmedDescrip(*saved, store::kNonWorkingDays), std::string("SAT,"));
  }

  void defaultsThatCannotBeWrittenAreReported() {
    QDir(db_->defaults()).removeRecursively();
    // With a plain file of that name in place, the folder can be neither found nor created.
    QFile blocker(db_->program() + QStringLiteral("DEFAULTS"));  // a file where the folder goes
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open();
    messages_->answer(MessageAnswer::Yes);
    button("SaveDefaults")->click();
    // The first message is the question, so the error is looked for at the end of the list.
    QCOMPARE(messages_->shown().back().title, QStringLiteral("Error"));
    // Only the start is compared, because the folder that follows differs from run to run.
    QVERIFY(messages_->shown().back().text.startsWith(
        QStringLiteral("Unable to save the Database Settings in ")));
  }

 private:
  // Creating a database needs somewhere to report its progress; the test looks at the outcome
  // alone, so the reports are dropped.
  struct Quiet : store::CreationProgress {
    void status(const QString&) override {}
    void box(const QString&, const QString&) override {}
  };

  // The old window is destroyed before the folder it was built on is replaced. Tests fill the
  // database before calling this, so the window finds their values when it opens.
  OtherUtilitiesWindow& open() {
    window_.reset();
    folder_ = std::make_unique<store::DataFolder>(db_->folder());
    window_ = std::make_unique<OtherUtilitiesWindow>(state_, *folder_, windows_, nullptr);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // The view-only rule and others are applied on activation, so the test waits for it. A
    // platform that does not activate the window gives a warning here, and the checks that follow
    // decide.
    if (!QTest::qWaitForWindowActive(window_.get())) qWarning("window not active");
    return *window_;
  }
  // Looks in the current window, so open() must have been called first.
  QPushButton* button(const char* name) { return child<QPushButton>(*window_, name); }
  forms::PageFrame* pages() { return child<forms::PageFrame>(*window_, "PageFrame1"); }
  QString storedPrinter() {
    QFile file(state_.inifile);
    // This text matches no printer name, so a missing file fails the comparison with a readable
    // reason.
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<no settings file>");
    // The printer's name is the fourth line of the settings file, index 3.
    return shell::settingsFileLines(file.readAll()).at(3);
  }

  // Reverse destruction takes the window first, then each scope before the service it refers to,
  // and the folder before the database.
  common::RunState state_;
  forms::Navigator windows_;
  QStringList opened_;
  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> messageScope_;
  std::unique_ptr<forms::ScriptedPrinters> printers_;
  std::unique_ptr<forms::ScopedService<forms::PrinterService>> printerScope_;
  std::unique_ptr<OtherUtilitiesWindow> window_;
};

QTEST_MAIN(OtherUtilitiesWindowTest)
#include "other_utilities_window_test.moc"

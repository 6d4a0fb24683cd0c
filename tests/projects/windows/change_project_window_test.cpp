// CHANPROJ on the offscreen platform: SITE1 renumbered to SITE2 in every table that has a
// project number, with the data folder moved and the database list corrected (or left where
// it is), the refusals that change nothing, the refusal while another user has the database
// open, and the failures of the move. Every path through the change ends the program.
#include "projects/windows/change_project_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "common/run_state.h"
#include "engine/container.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "forms/text_box.h"
#include "projects/databases/database_list.h"
#include "projects/project/project_test_support.h"
#include "store/lock_file.h"

using namespace voltrell;
using forms::child;
using forms::Message;
using forms::MessageAnswer;
using forms::MessageButtons;
using forms::MessageIcon;
using projects::ChangeProjectWindow;

namespace {

// Drives the window that renumbers a database: a test opens it on a fresh SITE1 database, enters a
// number, scripts the answers and presses the button. It then compares the whole sequence of
// messages and reads the numbers and the database list back from disk. Answers must be queued
// before the button is pressed, since the messages come up during the click. init() and cleanup()
// run around each test and each data row, so no row sees the changes of another.
const Message kAreYouSure{QStringLiteral("Change Database Number"), QStringLiteral("Are You Sure"),
                          MessageIcon::Exclamation, MessageButtons::YesNo};
const Message kRestart{QStringLiteral("Sorry - You Now Have To Exit and ReLoad Voltrell System"),
                       QStringLiteral("Quit"), MessageIcon::None};
// Both kinds of failed move show this text; only the title tells them apart.
const QString kManually = QStringLiteral(
    "Unable to change Data Location.\r\n\r\nIf you need to do this you will have to do it "
    "manually.");

Message notice(const QString& text, const char* title) {
  return {text, QString::fromLatin1(title), MessageIcon::Exclamation};
}

}  // namespace

class ChangeProjectWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The request to end the program is shared by the whole process, so one left by an earlier
    // test would falsify the checks of endRequested().
    forms::clearEndRequest();
    db_ = std::make_unique<projects::testing::ProjectDatabase>();
    db_->addHeader("SITE1     ", "HEAD OFFICE");
    // Done before any window or data folder is open, because it opens the container exclusively.
    addNumberedForeignTable();
    state_ = common::RunState();
    state_.whereami = db_->program();
    state_.doclocation = db_->program() + QStringLiteral("WorkStation/");
    state_.datalocation = db_->folder();
    state_.project = QStringLiteral("SITE1     ");
    // The parent of the data folder, with a closing slash; a move to SITE2 must end up directly
    // below it.
    root_ = QDir(db_->folder() + QStringLiteral("..")).absolutePath() + QLatin1Char('/');
    {
      // The inner block releases the list before the window under test needs it.
      projects::ListFailure failure = projects::ListFailure::None;
      auto list = projects::DatabaseList::open(state_.doclocation, state_.dtafile, failure);
      QVERIFY(list);
      list->append(QStringLiteral("HEAD OFFICE"), db_->folder());
      list->append(QStringLiteral("HEAD OFFICE ARCHIVE"), db_->folder() + QStringLiteral("OLD/"));
      // Also contains SITE1 but lies outside the data folder, so it shows that the correction goes
      // by the folder's whole path and not by the number alone.
      list->append(QStringLiteral("ELSEWHERE"), QStringLiteral("/elsewhere/SITE1/"));
    }
    messages_ = std::make_unique<forms::ScriptedMessages>();
    // Holds a reference to the messages, so it is made after them and released before them.
    messageScope_ = std::make_unique<forms::ScopedService<forms::MessageService>>(*messages_);
  }
  void cleanup() {
    // The window was built on *folder_, so it has to go first.
    window_.reset();
    folder_.reset();
    messageScope_.reset();
    forms::clearEndRequest();
    // Keeps the current folder out of the test database, which is deleted when the next init()
    // replaces db_.
    QDir::setCurrent(QDir::tempPath());
  }

  void renumberedWithTheFolderMovedAndTheListCorrected() {
    ChangeProjectWindow& window = open();
    QCOMPARE(window.windowTitle(), QStringLiteral("Change Database Number"));
    QCOMPARE(child<QLineEdit>(window, "DataPath")->text(), db_->folder());
    QCOMPARE(jobNo()->text(), QStringLiteral("SITE1     "));
    // The box already holds the ten characters of the padded old number, so it is emptied before
    // typing.
    jobNo()->clear();
    // Typed in lower case on purpose: the moved folder and the stored numbers are expected as
    // SITE2.
    QTest::keyClicks(jobNo(), QStringLiteral("site2"));
    // The first Yes confirms the change and the second accepts the move.
    messages_->answer(MessageAnswer::Yes);
    messages_->answer(MessageAnswer::Yes);
    change();

    const QString moved = root_ + QStringLiteral("SITE2/");
    QCOMPARE(messages_->shown(),
             (std::vector<Message>{
                 kAreYouSure,
                 {QStringLiteral("Attempt to Change Data Location:\r\nFrom:") + db_->folder() +
                      QStringLiteral("\r\nTo:") + moved,
                  QStringLiteral("Change Data Location"), MessageIcon::Exclamation,
                  MessageButtons::YesNo},
                 notice(QStringLiteral("Data Location Changed on this workstation for Voltrell "
                                       "only.\r\nYou must check other workstations manually."),
                        "Changed"),
                 kRestart}));
    QVERIFY(forms::endRequested());
    QVERIFY(!window.isVisible());
    QVERIFY(!QDir(db_->folder()).exists());
    // Read from the new folder: the header and the foreign table must both have the new number.
    QCOMPARE(numbers(moved), QStringLiteral("SITE2,SITE2"));
    // The lock taken for the change must not travel with the folder and stay behind there.
    QVERIFY(!QFile::exists(moved + QStringLiteral("LOCKED.DCT")));
    // In description order: ELSEWHERE is untouched, the data folder itself becomes SITE2/, and its
    // subfolder SITE1/OLD/ becomes SITE2/OLD/.
    QCOMPARE(listPaths(), (QStringList{QStringLiteral("/elsewhere/SITE1/"), moved,
                                       moved + QStringLiteral("OLD/")}));
  }

  void renumberedWithTheFolderLeftWhereItIs() {
    open();
    jobNo()->setText(QStringLiteral("SITE2"));
    messages_->answer(MessageAnswer::Yes);
    messages_->answer(MessageAnswer::No);  // no move
    change();
    // The confirmation, the offer to move and the restart notice; nothing reports a changed
    // location.
    QCOMPARE(messages_->shown().size(), std::size_t(3));
    QCOMPARE(messages_->shown().back(), kRestart);
    QVERIFY(forms::endRequested());
    QCOMPARE(numbers(db_->folder()), QStringLiteral("SITE2,SITE2"));
    // Entry 1 is HEAD OFFICE, the data folder's own entry.
    QCOMPARE(listPaths().at(1), db_->folder());
  }

  void noMoveIsOfferedWhenTheNewFolderExists() {
    // The target is already taken, so the offer is left out and one answer is enough; the
    // renumbering itself still goes ahead in the old folder.
    QDir(root_).mkpath(QStringLiteral("SITE2"));
    open();
    jobNo()->setText(QStringLiteral("SITE2"));
    messages_->answer(MessageAnswer::Yes);
    change();
    QCOMPARE(messages_->shown(), (std::vector<Message>{kAreYouSure, kRestart}));
    QCOMPARE(numbers(db_->folder()), QStringLiteral("SITE2,SITE2"));
  }

  void refusalsChangeNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("emptyFolder");
    QTest::addColumn<QString>("message");
    // Lower case and without padding, yet it must be recognised as the number SITE1 with its five
    // blanks.
    QTest::newRow("same number") << QStringLiteral("site1") << false
                                 << QStringLiteral("Current and New Project Numbers are the same!");
    QTest::newRow("no number") << QStringLiteral("   ") << false
                               << QStringLiteral("Database Must Be Entered");
    // The number is acceptable here; the refusal comes from opening the window on a folder without
    // a database.
    QTest::newRow("no database") << QStringLiteral("SITE2") << true
                                 << QStringLiteral("Voltrell Database Does Not Exist");
  }
  void refusalsChangeNothing() {
    QFETCH(QString, typed);
    QFETCH(bool, emptyFolder);
    QFETCH(QString, message);
    QTemporaryDir empty;
    ChangeProjectWindow& window = emptyFolder ? open(empty.path() + QLatin1Char('/')) : open();
    jobNo()->setText(typed);
    change();
    // A single message and no queued answer: these checks come before the question Are You Sure.
    QCOMPARE(messages_->shown(), std::vector<Message>{notice(message, "Error")});
    QVERIFY(window.isVisible());
    QVERIFY(!forms::endRequested());
    QCOMPARE(numbers(db_->folder()), QStringLiteral("SITE1,SITE1"));
  }

  void refusedWhileAnotherUserHasTheDatabase_data() {
    QTest::addColumn<bool>("lockFile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::newRow("a table open elsewhere")
        << false << QStringLiteral("Cannot Update - the Project is in use by another User")
        << QStringLiteral("Problem");
    QTest::newRow("another job's lock")
        << true << QStringLiteral("Unable to Lock System") << QStringLiteral("Error");
  }
  void refusedWhileAnotherUserHasTheDatabase() {
    QFETCH(bool, lockFile);
    QFETCH(QString, message);
    QFETCH(QString, title);
    // Declared outside the branches so that the table or the lock is still held while the change
    // is attempted.
    std::unique_ptr<engine::Table> openElsewhere;
    std::unique_ptr<store::DataFolderLock> lock;
    if (lockFile) {
      // The test takes the lock itself and so plays the other job.
      lock = store::DataFolderLock::take(db_->folder());
    } else {
      // One open table is enough to deny the change the sole use of the database.
      openElsewhere = db_->open(store::POPASSET);
    }
    ChangeProjectWindow& window = open();
    jobNo()->setText(QStringLiteral("SITE2"));
    messages_->answer(MessageAnswer::Yes);
    change();
    QCOMPARE(messages_->shown(),
             (std::vector<Message>{kAreYouSure, {message, title, MessageIcon::Exclamation}}));
    QVERIFY(window.isVisible());
    QVERIFY(!forms::endRequested());
    // In the lock row the test's own lock must go before the file is looked for; in the table row
    // this does nothing, and the check shows that the refused change removed its lock.
    lock.reset();
    QVERIFY(!QFile::exists(db_->folder() + QStringLiteral("LOCKED.DCT")));
    QCOMPARE(numbers(db_->folder()), QStringLiteral("SITE1,SITE1"));
  }

  void aFailedMoveIsReported_data() {
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("title");
    QTest::newRow("rename refused") << false << QStringLiteral("System Problem");
    QTest::newRow("moved without its database") << true << QStringLiteral("Problem");
  }
  void aFailedMoveIsReported() {
    QFETCH(bool, renamed);
    QFETCH(QString, title);
    // Stands in for the real rename. It either refuses outright, or moves the folder and then
    // deletes the container, so that the move seems to succeed but no database is found at the new
    // place.
    projects::FolderRename rename = [renamed](const QString& from, const QString& to) {
      if (!renamed) return false;
      return QDir().rename(from, to) && QFile::remove(to + QStringLiteral("/Voltrell.DBC"));
    };
    open(db_->folder(), rename);
    jobNo()->setText(QStringLiteral("SITE2"));
    messages_->answer(MessageAnswer::Yes);
    messages_->answer(MessageAnswer::Yes);
    change();
    // The confirmation, the offer, the failure and the restart notice: the program has to end even
    // though the move failed.
    QCOMPARE(messages_->shown().size(), std::size_t(4));
    QCOMPARE(messages_->shown().at(2), (Message{kManually, title, MessageIcon::Exclamation}));
    QCOMPARE(messages_->shown().back(), kRestart);
    QVERIFY(forms::endRequested());
    QCOMPARE(listPaths().at(1), db_->folder());  // the list is left alone
  }

 private:
  ChangeProjectWindow& open(const QString& folder = {},
                            projects::FolderRename rename = projects::renameFolder) {
    // The previous window goes before the data folder it was built on is replaced below.
    window_.reset();
    // An empty argument stands for the test database's folder.
    folder_ = std::make_unique<store::DataFolder>(folder.isEmpty() ? db_->folder() : folder);
    window_ = std::make_unique<ChangeProjectWindow>(state_, *folder_, nullptr, std::move(rename));
    window_->show();
    // Key events sent to the number box count on an active window; if activation fails, the test
    // only warns and goes on.
    QApplication::setActiveWindow(window_.get());
    if (!QTest::qWaitForWindowActive(window_.get())) qWarning("window not active");
    return *window_;
  }
  forms::TextBox* jobNo() { return child<forms::TextBox>(*window_, "JobNo"); }
  // click() runs the window's handler before it returns, so the messages and files can be checked
  // straight afterwards.
  void change() { child<QPushButton>(*window_, "ChangeNumber")->click(); }

  // EXTRA, a table of another program registered in the container, with a project number.
  void addNumberedForeignTable() {
    auto container =
        engine::Container::open(store::nativePath(db_->folder() + QStringLiteral("Voltrell.DBC")),
                                {.mode = engine::OpenMode::Exclusive});
    auto extra =
        engine::Table::create(store::nativePath(db_->folder() + QStringLiteral("EXTRA.DBF")),
                              {{"PROJECTNO", engine::FieldType::Character, 10},
                               {"NOTE", engine::FieldType::Character, 8}});
    // Has the old number, so that the renumbering has something to change outside the program's
    // own tables.
    extra->append({{"PROJECTNO", std::string("SITE1     ")}, {"NOTE", std::string("KEPT")}});
    // Registration is what makes the table part of the database; the file alone would just lie in
    // the folder.
    container->registerTable(*extra);
  }
  // The project numbers of POPPJ's header and of EXTRA's record in `folder`, trimmed.
  static QString numbers(const QString& folder) {
    QStringList found;
    for (const char* table : {"POPPJ.DBF", "EXTRA.DBF"}) {
      // Opened afresh from the given folder, so the same check works before and after a move.
      auto opened = engine::Table::open(store::nativePath(folder + QString::fromLatin1(table)));
      opened->goTop();
      found << QString::fromStdString(opened->text("PROJECTNO")).trimmed();
    }
    return found.join(QLatin1Char(','));
  }
  // The paths of the list in description order: ELSEWHERE, HEAD OFFICE, HEAD OFFICE ARCHIVE.
  QStringList listPaths() {
    projects::ListFailure failure = projects::ListFailure::None;
    auto list = projects::DatabaseList::open(state_.doclocation, state_.dtafile, failure);
    QStringList paths;
    // path() belongs to the record the list's table stands on, so moving the table steps through
    // the entries.
    for (list->table().goTop(); !list->table().eof(); list->table().skip()) {
      paths << list->path();
    }
    return paths;
  }

  common::RunState state_;
  QString root_;
  std::unique_ptr<projects::testing::ProjectDatabase> db_;
  // Declared before window_, so that it outlives the window when members are destroyed in reverse
  // order.
  std::unique_ptr<store::DataFolder> folder_;
  std::unique_ptr<forms::ScriptedMessages> messages_;
  std::unique_ptr<forms::ScopedService<forms::MessageService>> messageScope_;
  std::unique_ptr<ChangeProjectWindow> window_;
};

// Supplies main() with the application object that widgets need, then runs the test slots; the moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ChangeProjectWindowTest)
#include "change_project_window_test.moc"

// The database picker on the offscreen platform: first start, the lists it cannot open, the
// entry it starts on, browse and edit modes with every refusal, delete, select, quit, add in
// its three outcomes, the folder chooser and find.
#include "projects/windows/pick_data_window.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "forms/end_of_program.h"
#include "forms/failure.h"
#include "forms/paged_grid.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/text_box.h"
#include "projects/databases/list_test_support.h"
#include "projects/databases/window_test_support.h"

using namespace voltrell;
using namespace voltrell::projects;
using forms::Message;
using forms::MessageAnswer;
using forms::MessageButtons;
using forms::MessageIcon;
using testing::child;

namespace {

// Checks the picker in two ways. Most tests call openPicker, which builds a list of three entries
// and a window that they drive by button name, then compare the view, the list and the run state
// that the window writes to. The tests of starting up call PICKDATA instead, which opens the list
// itself and returns when the picker is done, so any steps inside it must be handed to whenShown
// beforehand. Answers to questions are queued before the click that asks them, and the helpers
// that use window_ need openPicker to have run.
Message error(const char* text, const char* title = "Error") {
  return {QString::fromUtf8(text), QString::fromUtf8(title), MessageIcon::Exclamation,
          MessageButtons::Ok};
}

// Goes through key events instead of setText, so the box applies its own typing rules, such as
// turning letters into capitals. An empty text just leaves the box cleared.
void retype(QLineEdit* box, const QString& text) {
  box->clear();
  QTest::keyClicks(box, text);
}

}  // namespace

// window_ works on list_, and list_ was opened in the folder of run_, so cleanup releases them in
// the reverse of that order. Tests that call PICKDATA leave list_ and window_ null.
class PickDataWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testing::WindowTestRun> run_;
  std::unique_ptr<DatabaseList> list_;
  std::unique_ptr<PickDataWindow> window_;

  common::RunState& state() { return run_->workstation.state(); }
  // Only builds the path. Nothing is created on disk, so a test that needs the folder or file has
  // to make it.
  QString data(const char* name) const {
    return run_->workstation.folder() + QString::fromLatin1(name);
  }

  // The picker over a list holding three entries, the last one without a path.
  PickDataWindow& openPicker(const char* lastproject = "") {
    // Set before the window is built, because the picker takes the entry it starts on from
    // lastproject.
    state().lastproject = QString::fromLatin1(lastproject);
    list_ = testing::openList(
        state().doclocation,
        {{"ALPHA SITE", data("alpha/")}, {"BETA SITE", data("beta/")}, {"GAMMA", ""}});
    window_ = std::make_unique<PickDataWindow>(state(), *list_, nullptr);
    window_->show();
    return *window_;
  }
  QString shownDesc() { return child<QLineEdit>(*window_, "Desc")->text(); }
  QString shownPath() { return child<QLineEdit>(*window_, "DataPath")->text(); }
  bool enabled(const char* button) { return child<QPushButton>(*window_, button)->isEnabled(); }
  bool visible(const char* button) { return child<QPushButton>(*window_, button)->isVisible(); }
  void click(const char* button) { child<QPushButton>(*window_, button)->click(); }
  // Static and without use of window_, so that it can be handed to whenShown as the callback for
  // the NEWPROJ window.
  static void chooseManualEntry(QWidget& window) {
    child<QRadioButton>(window, "Option2")->click();
    child<QPushButton>(window, "Select")->click();
  }
  void pickRow(int row) {
    // Rows follow description order: 0 is ALPHA SITE, 1 is BETA SITE and 2 is GAMMA. Setting the
    // current index moves to the row as the arrow keys would, without the double click that also
    // selects the entry.
    auto* grid = child<forms::PagedGrid>(*window_, "Grid1");
    grid->setCurrentIndex(grid->model()->index(row, 0));
  }

 private slots:
  void init() { run_ = std::make_unique<testing::WindowTestRun>(); }
  void cleanup() {
    window_.reset();
    list_.reset();
    run_.reset();
  }

  void firstStartMakesTheListAndOffersOnlyAdd() {
    bool checked = false;
    // Registered before PICKDATA is called, because that call does not return until the picker has
    // been left.
    testing::whenShown("PICKDATA", [&](QWidget& window) {
      QCOMPARE(window.windowTitle(), QStringLiteral("Pick Database"));
      QCOMPARE(child<QLabel>(window, "Heading")->text(),
               QStringLiteral("Voltrells Available from This Workstation"));
      QCOMPARE(child<QLabel>(window, "SystemName")->text(), QStringLiteral("Voltrell"));
      QVERIFY(child<QLabel>(window, "SystemName")->font().italic());
      QCOMPARE(child<QLabel>(window, "VersionLabel")->text(), QStringLiteral("Version"));
      QVERIFY(child<QLabel>(window, "Version")->text().startsWith(QStringLiteral("1.01\n")));
      auto* grid = child<forms::PagedGrid>(window, "Grid1");
      QCOMPARE(grid->model()->rowCount(), 0);
      QCOMPARE(grid->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
               QStringLiteral("Description"));
      QVERIFY(child<QPushButton>(window, "Add")->isEnabled());
      QVERIFY(child<QPushButton>(window, "Find")->isEnabled());
      for (const char* name : {"Select", "Edit", "Delete"})
        QVERIFY(!child<QPushButton>(window, name)->isEnabled());
      for (const char* name : {"Save", "Abort", "GetDataPath"})
        QVERIFY(!child<QPushButton>(window, name)->isVisible());
      QVERIFY(!child<QLineEdit>(window, "Desc")->isEnabled());
      // Set after the last check in the callback, so it is true only if the window was shown and
      // every check before it passed.
      checked = true;
      // Quit asks its question during the click, so the answer has to be waiting already.
      run_->messages.answer(MessageAnswer::Yes);
      child<QPushButton>(window, "Quit")->click();
    });
    // A value other than empty, so that the comparison after the call shows that PICKDATA cleared
    // it.
    state().datalocation = QStringLiteral("MULTIPLE");
    PICKDATA(state(), nullptr);
    QVERIFY(checked);
    QCOMPARE(run_->messages.shown(),
             (std::vector<Message>{{QStringLiteral("Exit Voltrell"), QStringLiteral("Leave Now"),
                                    MessageIcon::Exclamation, MessageButtons::YesNo}}));
    QCOMPARE(state().datalocation, QString());
    // Quitting here only returns an empty datalocation. The program end is requested when the list
    // cannot be opened, as the next test checks.
    QVERIFY(!forms::endRequested());
    QVERIFY(QFileInfo::exists(state().doclocation + QStringLiteral("VoltrellFiles.DBC")));
    QVERIFY(QFileInfo::exists(state().doclocation + QStringLiteral("VoltrellFiles.DBF")));
  }

  void aListThatCannotBeHadEndsTheProgram_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("default location")
        << "default"
        << "Unable to use the default location for creating list of Query Registers.\r\n"
           "Try specifying one on the command line e.g. -PS:\\APPS\\TILBERRY\\"
        << "Folder : %1 Does not exist.";
    QTest::newRow("command-line location")
        << "given"
        << "Unable to use the location specified as a parameter on the command line\r\n"
           "for creating list of Query Registers."
        << "Folder : %1 Does not exist.";
    QTest::newRow("locked list")
        << "locked"
        << "Unable to Access the list of Query Registers.\r\nIt seems to be locked!"
        << "File: %1VoltrellFiles.dbc is Not Available.";
  }
  void aListThatCannotBeHadEndsTheProgram() {
    QFETCH(QString, situation);
    QFETCH(QString, text);
    QFETCH(QString, title);
    std::unique_ptr<engine::Container> holder;
    if (situation == u"locked") {
      // openList makes the list files, and the list it returns is dropped at once, which closes
      // them. Only then can the container be opened exclusively, and holder keeps it locked until
      // the test ends.
      testing::openList(state().doclocation);
      holder = engine::Container::open(
          store::nativePath(state().doclocation + QStringLiteral("VoltrellFiles.DBC")),
          {.mode = engine::OpenMode::Exclusive});
    } else {
      // Opening for writing creates an ordinary file. The doclocation set next lies beneath it,
      // and no folder can be made below a file, so making the list must fail.
      QFile file(data("plain-file"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      state().doclocation = data("plain-file/WorkStation/");
      // Both location rows fail in the same way, and this flag alone decides which of the two
      // texts is shown.
      state().docdefault = situation == u"default";
    }
    state().datalocation = QStringLiteral("MULTIPLE");
    PICKDATA(state(), nullptr);
    QCOMPARE(run_->messages.shown(),
             (std::vector<Message>{{text, title.arg(state().doclocation), MessageIcon::Exclamation,
                                    MessageButtons::Ok}}));
    QVERIFY(forms::endRequested());
    QCOMPARE(state().datalocation, QString());
  }

  void aDamagedListGoesToTheGeneralHandler() {
    testing::openList(state().doclocation);
    // Only the table is overwritten, and the container beside it stays intact. The list is
    // therefore present and not locked, which leads past the messages of the previous test to the
    // failure handler.
    QFile table(state().doclocation + QStringLiteral("VoltrellFiles.DBF"));
    QVERIFY(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
    table.write("not a table");
    // Closing writes the buffered text out, so PICKDATA reads the damaged content.
    table.close();
    std::vector<forms::Failure> failures;
    forms::setFailureHandler([&](const forms::Failure& failure) {
      failures.push_back(failure);
      forms::requestEnd();
    });
    state().datalocation = QStringLiteral("MULTIPLE");
    PICKDATA(state(), nullptr);
    // The handler refers to the local vector failures, so it is removed before the checks, since a
    // failed check leaves the function early.
    forms::setFailureHandler({});
    QCOMPARE(failures.size(), std::size_t{1});
    QCOMPARE(failures[0].procedure, QStringLiteral("PICKDATA.Init"));
    QVERIFY(run_->messages.shown().empty());
    QVERIFY(forms::endRequested());
    QCOMPARE(state().datalocation, QString());
  }

  void startsOnTheEntryPickedLast_data() {
    QTest::addColumn<QString>("lastproject");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("selectable");
    // The nine characters of BETA SITE and 51 blanks make 60, the same width that Select stores in
    // lastproject. Trailing blanks must not stop the match.
    QTest::newRow("whole") << QStringLiteral("BETA SITE") + QString(51, u' ') << "BETA SITE"
                           << true;
    QTest::newRow("leading part") << "BETA"
                                  << "BETA SITE" << true;
    // The entry is found and shown, but without a path it cannot be selected.
    QTest::newRow("without path") << "GAMMA"
                                  << "GAMMA" << false;
    // With no match the picker stays on no entry: the description is blank and no row is
    // highlighted.
    QTest::newRow("no entry begins so") << "ZULU"
                                        << "" << false;
  }
  void startsOnTheEntryPickedLast() {
    QFETCH(QString, lastproject);
    QFETCH(QString, current);
    QFETCH(bool, selectable);
    openPicker(lastproject.toUtf8().constData());
    QCOMPARE(shownDesc(), current);
    QCOMPARE(enabled("Select"), selectable);
    QCOMPARE(child<forms::PagedGrid>(*window_, "Grid1")->selectionModel()->hasSelection(),
             !current.isEmpty());
  }

  void pickingARowShowsItsEntry() {
    // No entry begins with ZULU, so the picker starts without a current entry and the move to row
    // 1 is a real change.
    openPicker("ZULU");
    QVERIFY(!enabled("Select"));
    pickRow(1);
    QCOMPARE(shownDesc(), QStringLiteral("BETA SITE"));
    QCOMPARE(shownPath(), data("beta/"));
    QVERIFY(enabled("Select"));
    pickRow(2);
    QCOMPARE(shownPath(), QString());
    QVERIFY(!enabled("Select"));
  }

  void editModeLocksTheListAndTheBrowseButtons() {
    openPicker("ALPHA");
    click("Edit");
    QVERIFY(window_->editMode());
    for (const char* name : {"Add", "Edit", "Select", "Delete", "Find"})
      QVERIFY2(!enabled(name), name);
    // Browse buttons are disabled but the edit buttons are shown, and Quit remains visible
    // throughout.
    for (const char* name : {"Save", "Abort", "GetDataPath", "Quit"}) QVERIFY2(visible(name), name);
    QVERIFY(!child<forms::PagedGrid>(*window_, "Grid1")->isEnabled());
    QVERIFY(child<QLineEdit>(*window_, "Desc")->isEnabled());
    QCOMPARE(window_->focusWidget(), child<QLineEdit>(*window_, "Desc"));
  }

  void saveChecksTheEntry_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typedDesc");
    QTest::addColumn<QString>("typedPath");
    QTest::addColumn<QString>("refusal");  // "" : stored
    QTest::addColumn<QString>("storedPath");
    const QString floppy = QStringLiteral(
        "Voltrell will not allow a Database to be created on either an A: or B: drive\r\n\r\n"
        "This is because it will be too slow, and very limited in size\r\n\r\n"
        "Select another location and retry");
    // The description is typed again unchanged, so this row also shows that an entry does not
    // count as a duplicate of itself.
    QTest::newRow("closing separator added") << "ALPHA"
                                             << "ALPHA SITE"
                                             << "/srv/regs"
                                             << ""
                                             << "/srv/regs/";
    // A path that is only a drive gets no separator, unlike /srv/regs in the row above.
    QTest::newRow("bare drive kept") << "ALPHA"
                                     << "ALPHA SITE"
                                     << "D:"
                                     << ""
                                     << "D:";
    QTest::newRow("letter case kept") << "ALPHA"
                                      << "ALPHA SITE"
                                      << "/srv/Regs/Site1/"
                                      << ""
                                      << "/srv/Regs/Site1/";
    QTest::newRow("renamed, typed in lower case") << "ALPHA"
                                                  << "alpha north"
                                                  << "/srv/a/"
                                                  << ""
                                                  << "/srv/a/";
    // An entry may be stored without a path. It then stays in the list with Select disabled.
    QTest::newRow("empty path") << "ALPHA"
                                << "ALPHA SITE"
                                << ""
                                << ""
                                << "";
    QTest::newRow("drive A") << "ALPHA"
                             << "ALPHA SITE"
                             << "A:\\REGS" << floppy << "";
    // Drive letters are refused in either case and with either kind of slash. The new description
    // typed alongside must not be stored either, which the refusal branch checks by seeking the
    // old one.
    QTest::newRow("drive b") << "BETA"
                             << "NEW NAME"
                             << "b:/regs/" << floppy << "";
    QTest::newRow("another entry's description")
        << "ALPHA"
        << "BETA SITE"
        << "/srv/a/"
        << "Sorry a Database with this description Already Exists"
        << "";
    // The text goes on after the placeholder, so the check covers descriptions that begin with it
    // and not just the exact placeholder.
    QTest::newRow("placeholder description")
        << "ALPHA"
        << "<NEW DATABASE> 2"
        << "/srv/a/"
        << "You must change the description to something more meaningful!"
        << "";
  }
  void saveChecksTheEntry() {
    QFETCH(QString, entry);
    QFETCH(QString, typedDesc);
    QFETCH(QString, typedPath);
    QFETCH(QString, refusal);
    QFETCH(QString, storedPath);
    openPicker(entry.toUtf8().constData());
    // Taken before editing, so that a refused save can be checked against the description that
    // must still be in the list.
    const QString before = shownDesc();
    click("Edit");
    retype(child<QLineEdit>(*window_, "Desc"), typedDesc);
    retype(child<QLineEdit>(*window_, "DataPath"), typedPath);
    click("Save");
    if (!refusal.isEmpty()) {
      // The refusal of drives A: and B: is the one whose text begins with Voltrell, and it has its
      // own title.
      const QString title =
          refusal.startsWith(u"Voltrell") ? QStringLiteral("Problem") : QStringLiteral("Error");
      QCOMPARE(
          run_->messages.shown(),
          (std::vector<Message>{{refusal, title, MessageIcon::Exclamation, MessageButtons::Ok}}));
      QVERIFY(window_->editMode());
      QVERIFY(list_->seekDescription(before));
      QVERIFY(list_->path() != typedPath);
      return;
    }
    QVERIFY(run_->messages.shown().empty());
    QVERIFY(!window_->editMode());
    QCOMPARE(shownDesc(), typedDesc.toUpper());
    QCOMPARE(shownPath(), storedPath);
    QVERIFY(list_->seekDescription(typedDesc.toUpper()));
    QCOMPARE(list_->path(), storedPath);
    // Still three entries: a save, even with a new description, changes the entry in place and
    // appends nothing.
    QCOMPARE(testing::descriptions(*list_).size(), 3);
    QCOMPARE(enabled("Select"), !storedPath.isEmpty());
  }

  void leavingThePathGivesItItsSeparator() {
    openPicker("ALPHA");
    // The separator is added when the path box loses the focus, and that event arrives only in an
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    click("Edit");
    auto* path = child<QLineEdit>(*window_, "DataPath");
    path->setFocus();
    retype(path, QStringLiteral("/srv/regs"));
    child<QLineEdit>(*window_, "Desc")->setFocus();
    QCOMPARE(path->text(), QStringLiteral("/srv/regs/"));
  }

  void abandonKeepsTheStoredEntry() {
    openPicker("BETA");
    click("Edit");
    retype(child<QLineEdit>(*window_, "Desc"), QStringLiteral("CHANGED"));
    retype(child<QLineEdit>(*window_, "DataPath"), QStringLiteral("/changed/"));
    click("Abort");
    QVERIFY(!window_->editMode());
    QCOMPARE(shownDesc(), QStringLiteral("BETA SITE"));
    QCOMPARE(shownPath(), data("beta/"));
    QVERIFY(!list_->seekDescription(QStringLiteral("CHANGED")));
  }

  void deleteAsksFirst_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("rows");
    // After a delete the entry before it becomes current, so removing BETA SITE leads to ALPHA
    // SITE.
    QTest::newRow("yes, middle entry") << "BETA" << true << "ALPHA SITE" << 2;
    // The first entry has none before it, so the one that follows becomes current instead.
    QTest::newRow("yes, first entry") << "ALPHA" << true << "BETA SITE" << 2;
    QTest::newRow("no") << "BETA" << false << "BETA SITE" << 3;
  }
  void deleteAsksFirst() {
    QFETCH(QString, entry);
    QFETCH(bool, yes);
    QFETCH(QString, current);
    QFETCH(int, rows);
    openPicker(entry.toUtf8().constData());
    run_->messages.answer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    click("Delete");
    QCOMPARE(run_->messages.shown(),
             (std::vector<Message>{{QStringLiteral("Are You Sure"),
                                    QStringLiteral("Delete DataLocation"), MessageIcon::Exclamation,
                                    MessageButtons::YesNo}}));
    QCOMPARE(shownDesc(), current);
    QCOMPARE(child<forms::PagedGrid>(*window_, "Grid1")->model()->rowCount(), rows);
    QCOMPARE(window_->focusWidget(), child<forms::PagedGrid>(*window_, "Grid1"));
  }

  void selectHandsBackTheFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("closes");
    QTest::newRow("existing folder") << "alpha/" << true;
    // Neither new nor deeper exists, so Select has to make the parent folder as well.
    QTest::newRow("missing folder is made") << "new/deeper/" << true;
    // plain-file is an ordinary file, so no folder can be made below it, and the window stays open
    // with a message.
    QTest::newRow("folder that cannot be made") << "plain-file/sub/" << false;
  }
  void selectHandsBackTheFolder() {
    QFETCH(QString, folder);
    QFETCH(bool, closes);
    QDir().mkpath(data("alpha"));
    QFile file(data("plain-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    openPicker("ALPHA");
    // Writes the path straight into the current entry, ALPHA SITE, without edit mode. refreshView
    // is then needed for the window to show the changed entry.
    list_->storePath(run_->workstation.folder() + folder);
    window_->refreshView();
    state().datalocation = QStringLiteral("MULTIPLE");
    click("Select");
    QCOMPARE(window_->isVisible(), !closes);
    // datalocation and lastproject are written even when the folder cannot be made. In that case
    // only the open window and the message tell that the selection failed.
    QCOMPARE(state().datalocation, run_->workstation.folder() + folder);
    // The description is padded with blanks to 60 characters: 10 for ALPHA SITE and 50 blanks.
    QCOMPARE(state().lastproject, QStringLiteral("ALPHA SITE") + QString(50, u' '));
    QCOMPARE(state().projtitle, state().lastproject);
    QCOMPARE(QFileInfo(state().datalocation).isDir(), closes);
    if (closes) {
      QVERIFY(run_->messages.shown().empty());
    } else {
      QCOMPARE(run_->messages.shown(),
               (std::vector<Message>{error("System Problem - Unable to Access/Create Folder")}));
    }
  }

  void doubleClickOnARowSelects() {
    openPicker("ZULU");
    auto* grid = child<forms::PagedGrid>(*window_, "Grid1");
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    // Mouse events of an item view go to its viewport, and visualRect gives positions in the
    // viewport's coordinates. The single click first makes the row current, since the picker
    // started on no entry.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // Retries while events are processed, so the test also passes if the window closes only after
    // the double click has returned.
    QTRY_VERIFY(!window_->isVisible());
    QCOMPARE(state().datalocation, data("beta/"));
  }

  void quitAnsweredNoStays() {
    openPicker("ALPHA");
    state().datalocation = QStringLiteral("MULTIPLE");
    run_->messages.answer(MessageAnswer::No);
    // Escape works as Quit and asks the same question. When the answer is No, datalocation must
    // keep its value instead of being cleared.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QCOMPARE(run_->messages.shown().size(), std::size_t{1});
    QVERIFY(window_->isVisible());
    QCOMPARE(state().datalocation, QStringLiteral("MULTIPLE"));
  }

  void addWithoutBaseFolderGoesBackToTheList() {
    openPicker("ALPHA");
    // No whenShown callback is set in this test, so nothing would answer a NEWPROJ window. With an
    // empty base_path, Add comes straight back to browse mode with the focus on the list.
    state().base_path.clear();
    click("Add");
    QCOMPARE(window_->lastAddOutcome(), NewDatabaseOutcome::EntryAppended);
    QVERIFY(!window_->editMode());
    QCOMPARE(window_->focusWidget(), child<forms::PagedGrid>(*window_, "Grid1"));
  }

  void addNewDatabaseShowsTheNewEntry() {
    openPicker("ALPHA");
    // The click on Add does not return until the new-database window has closed, so its steps are
    // registered first. The lower-case site9 comes back as SITE9 in both description and path.
    testing::whenShown("NEWPROJ", [](QWidget& window) {
      QTest::keyClicks(child<QLineEdit>(window, "SubDir"), QStringLiteral("site9"));
      child<QPushButton>(window, "Select")->click();
    });
    click("Add");
    QCOMPARE(window_->lastAddOutcome(), NewDatabaseOutcome::EntryAppended);
    QCOMPARE(shownDesc(), QStringLiteral("SITE9"));
    QCOMPARE(shownPath(), state().base_path + QStringLiteral("SITE9/"));
    QCOMPARE(child<forms::PagedGrid>(*window_, "Grid1")->model()->rowCount(), 4);
    // Select depends on the entry having a path, as the disabled button for GAMMA shows.
    QVERIFY(enabled("Select"));
  }

  void manualEntryEditsAPlaceholderUntilItIsNamed() {
    openPicker("ALPHA");
    testing::whenShown("NEWPROJ", chooseManualEntry);
    click("Add");
    QCOMPARE(window_->lastAddOutcome(), NewDatabaseOutcome::ManualEntry);
    QVERIFY(window_->editMode());
    QCOMPARE(shownDesc(), QStringLiteral("<NEW DATABASE>"));
    QCOMPARE(shownPath(), QString());
    QCOMPARE(window_->focusWidget(), child<QLineEdit>(*window_, "Desc"));
    // The placeholder is already a fourth entry in the list while it is being edited, which is why
    // it must not be left under that name.
    QCOMPARE(child<forms::PagedGrid>(*window_, "Grid1")->model()->rowCount(), 4);

    // There is no former entry to return to, so abandoning is refused for as long as the
    // description is the placeholder.
    click("Abort");
    QCOMPARE(run_->messages.shown(),
             (std::vector<Message>{
                 error("You must change the project description to something more meaningful.")}));
    click("Save");
    QCOMPARE(run_->messages.shown().back(),
             error("You must change the description to something more meaningful!"));
    QTest::keyClick(window_.get(), Qt::Key_Escape);  // Quit stays available; answered No
    QCOMPARE(run_->messages.shown().back().text, QStringLiteral("Exit Voltrell"));
    QVERIFY(window_->editMode());

    retype(child<QLineEdit>(*window_, "Desc"), QStringLiteral("MANUAL SITE"));
    retype(child<QLineEdit>(*window_, "DataPath"), data("manual"));
    click("Save");
    QVERIFY(!window_->editMode());
    // The placeholder became MANUAL SITE in place: four entries remain and none still has the
    // placeholder text.
    QCOMPARE(testing::descriptions(*list_),
             testing::texts({"ALPHA SITE", "BETA SITE", "GAMMA", "MANUAL SITE"}));
    QVERIFY(list_->seekDescription(QStringLiteral("MANUAL SITE")));
    QCOMPARE(list_->path(), data("manual/"));
  }

  void manualEntryReusesALeftOverPlaceholder() {
    openPicker("ALPHA");
    list_->append(kPlaceholder, QString());
    // Moves off the placeholder, so that Add has to look for it in the list and cannot simply use
    // the current entry.
    list_->goTo(1);
    window_->refreshView();
    testing::whenShown("NEWPROJ", chooseManualEntry);
    click("Add");
    QVERIFY(window_->editMode());
    QCOMPARE(shownDesc(), QStringLiteral("<NEW DATABASE>"));
    // Three entries and the left-over placeholder make four. A second placeholder would make five.
    QCOMPARE(child<forms::PagedGrid>(*window_, "Grid1")->model()->rowCount(), 4);
  }

  void folderChooserStartsAtTheShownPath_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("startFolder");
    QTest::addColumn<QString>("answer");  // "-" : cancelled
    QTest::addColumn<QString>("afterwards");
    // tempPath gives no closing separator, so one is added to match the form in which the picker
    // keeps its paths.
    const QString existing = QDir::tempPath() + QStringLiteral("/");
    QTest::newRow("chosen") << existing << existing << "/srv/chosen/"
                            << "/srv/chosen/";
    QTest::newRow("cancelled") << existing << existing << "-" << existing;
    // With no path shown, the chooser is asked to start at an empty folder name, and the choice is
    // still taken over.
    QTest::newRow("nothing shown") << ""
                                   << ""
                                   << "/srv/chosen/"
                                   << "/srv/chosen/";
    // A folder name in Cyrillic letters is not taken over, and the path shown before stays, just
    // as after a cancelled choice.
    QTest::newRow("not storable") << existing << existing << "/srv/Документы/" << existing;
  }
  void folderChooserStartsAtTheShownPath() {
    QFETCH(QString, shown);
    QFETCH(QString, startFolder);
    QFETCH(QString, answer);
    QFETCH(QString, afterwards);
    forms::ScriptedChoosers choosers;
    forms::ScopedService<forms::ChooserService> scope(choosers);
    // The row's "-" becomes an empty optional, which is how the scripted chooser reports a
    // cancelled choice.
    choosers.answer(answer == u"-" ? std::nullopt : std::optional<QString>(answer));
    openPicker("ALPHA");
    click("Edit");
    child<QLineEdit>(*window_, "DataPath")->setText(shown);
    click("GetDataPath");
    QCOMPARE(choosers.folderRequests().size(), std::size_t{1});
    QCOMPARE(choosers.folderRequests()[0].startFolder, startFolder);
    QCOMPARE(shownPath(), afterwards);
  }

  void findShowsTheEntryFound() {
    openPicker("ALPHA");
    testing::whenShown("FINDDATA", [](QWidget& window) {
      // The option is left as it opens, and the lower-case text still finds GAMMA.
      QTest::keyClicks(child<QLineEdit>(window, "DESC"), QStringLiteral("gam"));
      child<QPushButton>(window, "SrchFirst")->click();
    });
    click("Find");
    QCOMPARE(shownDesc(), QStringLiteral("GAMMA"));
    // The find window moves the list, and the picker has to follow with its grid row as well as
    // its text boxes.
    QCOMPARE(child<forms::PagedGrid>(*window_, "Grid1")->currentIndex().row(), 2);
  }
};

QTEST_MAIN(PickDataWindowTest)
#include "pick_data_window_test.moc"

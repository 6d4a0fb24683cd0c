// ZIPLOC and the locating rule of the backup and restore buttons on the offscreen platform:
// a chosen program split into folder and name and stored on Save, the close button keeping
// everything, a file that cannot be run refused, the program's own ZAPZIP.EXE taken when
// nothing else is there, and the message and window when no zip program can be found.
#include "backup/windows/zip_location_window.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "backup/windows/backup_entries.h"
#include "common/run_state.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"
#include "projects/databases/window_test_support.h"
#include "store/data_folder.h"

using namespace voltrell;
using forms::child;
using projects::testing::whenShown;

namespace {

// Writes a one-line shell script and hands the path back, so a call can sit inside another
// expression. The content is the same either way: only the owner's execute bit separates a program
// that can be chosen from a file that is refused.
QString makeFile(const QString& path, bool executable) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("#!/bin/sh\n");
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
  return path;
}

}  // namespace

class ZipLocationWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function, but home_ lives as long as the test object, so
  // files made by one test are still there for the next. ZAPZIP.EXE has to be removed here, or the
  // copy made by ownZipProgramIsTakenWhenNoneIsPresent would be found by the test that expects no
  // zip program.
  void init() {
    state_ = common::RunState();
    state_.whereami = home_.path() + QStringLiteral("/program/");
    QDir().mkpath(state_.whereami);
    QFile::remove(state_.whereami + QStringLiteral("ZAPZIP.EXE"));
    saved_ = 0;
  }

  void chosenProgramIsStoredOnSave() {
    QDir().mkpath(home_.path() + QStringLiteral("/TOOLS"));
    const QString chosen = makeFile(home_.path() + QStringLiteral("/TOOLS/MYZIP.BAT"), true);
    state_.zippath = home_.path() + QStringLiteral("/TOOLS/");
    forms::ScriptedChoosers choosers;
    choosers.answer(chosen);
    const forms::ScopedService<forms::ChooserService> scope(choosers);
    backup::ZipLocationWindow window(state_, saver(), nullptr);
    QTest::mouseClick(child<QPushButton>(window, "GetImageFile"), Qt::LeftButton);
    QCOMPARE(choosers.fileRequests().back(),
             (forms::FileRequest{
                 QStringLiteral("Directory"), state_.zippath, {}, QStringLiteral("Select")}));
    QCOMPARE(child<QLineEdit>(window, "ZipPath")->text(), home_.path() + QStringLiteral("/TOOLS/"));
    QCOMPARE(child<QLineEdit>(window, "ZipEXE")->text(), QStringLiteral("MYZIP.BAT"));
    // Choosing a file fills the two edits and nothing more; the settings writer runs only once
    // Save is clicked.
    QCOMPARE(saved_, 0);
    QTest::mouseClick(child<QPushButton>(window, "Save"), Qt::LeftButton);
    QCOMPARE(state_.zipexe, QStringLiteral("MYZIP.BAT"));
    QCOMPARE(saved_, 1);
  }

  void closeButtonAndRefusedChoicesKeepEverything() {
    state_.zippath = QStringLiteral("/usr/bin/");
    state_.zipexe = QStringLiteral("zip");
    forms::ScriptedChoosers choosers;
    choosers.answer(makeFile(home_.path() + QStringLiteral("/notes.txt"), false));
    const forms::ScopedService<forms::ChooserService> scope(choosers);
    backup::ZipLocationWindow window(state_, saver(), nullptr);
    window.show();
    QTest::mouseClick(child<QPushButton>(window, "GetImageFile"), Qt::LeftButton);
    QVERIFY(
        window.statusLine()->text().endsWith(QStringLiteral("cannot be run; choose a program")));
    // The refused choice leaves the edit at the name the window opened with, not at notes.txt.
    QCOMPARE(child<QLineEdit>(window, "ZipEXE")->text(), QStringLiteral("zip"));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(state_.zippath, QStringLiteral("/usr/bin/"));
    QCOMPARE(state_.zipexe, QStringLiteral("zip"));
    QCOMPARE(saved_, 0);
  }

  void ownZipProgramIsTakenWhenNoneIsPresent() {
    makeFile(state_.whereami + QStringLiteral("ZAPZIP.EXE"), true);
    // The stored name stands beside an empty zippath, because init resets the state, and no file
    // of that name is made here. The window is therefore expected to offer the copy in whereami.
    state_.zipexe = QStringLiteral("PKZIP25.EXE");
    // Registered before the window is opened, so the handler is in place when ZIPLOC appears; its
    // Escape is what closes the window again.
    whenShown("ZIPLOC", [this](QWidget& window) {
      QCOMPARE(child<QLineEdit>(window, "ZipPath")->text(), state_.whereami);
      QCOMPARE(child<QLineEdit>(window, "ZipEXE")->text(), QStringLiteral("ZAPZIP.EXE"));
      QTest::keyClick(&window, Qt::Key_Escape);
    });
    backup::openZipLocation(state_, saver(), nullptr);
    forms::ScriptedMessages messages;
    const forms::ScopedService<forms::MessageService> scope(messages);
    QVERIFY(backup::locateZipProgram(state_, saver(), nullptr));
    QVERIFY(messages.shown().empty());
  }

  void withoutAnyZipProgramTheUserIsToldAndNothingOpens() {
    forms::ScriptedMessages messages;
    const forms::ScopedService<forms::MessageService> scope(messages);
    // The checks inside a handler prove nothing if it never runs, so the flag records that the
    // window really appeared.
    bool locationShown = false;
    whenShown("ZIPLOC", [&locationShown](QWidget& window) {
      locationShown = true;
      QTest::keyClick(&window, Qt::Key_Escape);
    });
    QTemporaryDir data;
    store::DataFolder folder(data.path());
    backup::openBackup(state_, folder, saver(), nullptr);
    QVERIFY(locationShown);
    QCOMPARE(messages.shown().size(), size_t{1});
    QCOMPARE(messages.shown()[0].text,
             QStringLiteral("Voltrell Needs to know the location of the ZAPZIP program"));
    QCOMPARE(messages.shown()[0].title, QStringLiteral("Can't back-up Without ZAPZIP"));
    QCOMPARE(saved_, 0);
  }

 private:
  // The writer ignores the state it is given and only counts the call, so tests compare state_
  // themselves. It captures this, and every writer made here shares saved_; none may be used after
  // the test object is gone.
  backup::SettingsWriter saver() {
    return [this](const common::RunState&) { ++saved_; };
  }

  // One temporary folder for the whole run, deleted with its contents when the test object is
  // destroyed.
  QTemporaryDir home_;
  common::RunState state_;
  int saved_ = 0;
};

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(ZipLocationWindowTest)
#include "zip_location_window_test.moc"

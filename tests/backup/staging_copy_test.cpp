// The copy a backup archives: every plain file of the data folder but the lock file, the
// engine's before-image files and the archive, links left alone, and each table copied only while
// no other opener is writing it.

#include "backup/staging_copy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backup/backup_test_support.h"
#include "engine/error.h"
#include "engine/table.h"
#include "store/lock_file.h"

namespace voltrell::backup {
namespace {

// Changes the shared engine setting for as long as the object lives. The destructor puts the
// earlier value back, also when a test leaves early through an assertion or an exception, so the
// tests that follow keep the normal wait.
struct ShortLockWait {
  explicit ShortLockWait(int ms) : saved(engine::engineSettings().lockWaitMilliseconds) {
    engine::engineSettings().lockWaitMilliseconds = ms;
  }
  ~ShortLockWait() { engine::engineSettings().lockWaitMilliseconds = saved; }
  int saved;
};

TEST(StagingCopy, CopiesTheFolderButItsLockFileUndoFilesArchiveAndLinks) {
  testing::ProjectDatabase db;
  testing::fillDatabase(db);
  const auto lock = store::DataFolderLock::take(db.folder());
  ASSERT_TRUE(lock);
  // The name on disk is partly in small letters while the exclusion passed below is not, so the
  // archive must be recognised whatever its case.
  QFile(db.folder() + QStringLiteral("site1(voltrell).zip")).open(QIODevice::WriteOnly);
  QFile(db.folder() + QStringLiteral("NOTES.TXT")).open(QIODevice::WriteOnly);
  QFile undo(db.folder() + QStringLiteral("POPASSET.DBF.undo"));
  ASSERT_TRUE(undo.open(QIODevice::WriteOnly));
  // With 512 bytes in it, the file cannot be missing from the copy merely because it was empty.
  undo.write(QByteArray(512, '\0'));
  undo.close();
  QFile::link(QStringLiteral("/etc/hostname"), db.folder() + QStringLiteral("LINK.DBF"));
  QTemporaryDir staging;
  QStringList copied;
  copyDataFolder(db.folder(), staging.path(), {QStringLiteral("SITE1(Voltrell).ZIP")},
                 [&](const QString& file) { copied.append(file); });

  // Both spellings of the lock file can be listed because removing an absent key from a QMap does
  // nothing. NOTES.TXT stays expected: files that are no tables are copied too.
  QMap<QString, QByteArray> expected = testing::folderBytes(db.folder());
  for (const char* left : {"LOCKED.DCT", "Locked.DCT", "site1(voltrell).zip", "LINK.DBF",
                           "POPASSET.DBF.undo", "Voltrell.DBC.undo"}) {
    expected.remove(QString::fromLatin1(left));
  }
  EXPECT_EQ(testing::folderBytes(staging.path()), expected);
  EXPECT_EQ(copied.size(), expected.size());
}

TEST(StagingCopy, WaitsForAWriterAndReportsOneThatDoesNotEnd) {
  testing::ProjectDatabase db;
  testing::fillDatabase(db);
  QTemporaryDir staging;
  const ShortLockWait wait(50);
  auto writer = db.open(store::POPEVENT);
  {
    engine::AppendLock appending(*writer);  // a write under way on another workstation
    try {
      copyDataFolder(db.folder(), staging.path(), {}, [](const QString&) {});
      ADD_FAILURE() << "copied a table while another opener was writing it";
    } catch (const engine::EngineError& e) {
      EXPECT_EQ(e.kind(), engine::ErrorKind::Locked) << e.what();
    }
  }
  // The writer's lock ended with the scope above. This copy goes into the same staging folder, so
  // whatever the refused one left there must not show in the result.
  copyDataFolder(db.folder(), staging.path(), {}, [](const QString&) {});
  EXPECT_EQ(testing::folderBytes(staging.path()),
            testing::withoutUndoFiles(testing::folderBytes(db.folder())));
}

}  // namespace
}  // namespace voltrell::backup

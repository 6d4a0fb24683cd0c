/*
 * Checks that a settings file in the Windows folder is moved to the program folder, and that no
 * failure or odd setup loses it. Each test builds both folders under one temporary root and puts
 * their paths in a RunState. migrateSettingsFile returns true only when it moved a file, and it
 * sets inifile, which READ_INIFILE then uses, so the migration must come before the read.
 */
#include "shell/state/settings_migration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/run_state.h"
#include "common/test_support.h"
#include "engine/error.h"
#include "shell/state/settings_file.h"

namespace voltrell::shell {
namespace {

using common::RunState;

class SettingsMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("program")));
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("windows")));
    state_.whereami = root_.path() + QStringLiteral("/program/");
    state_.windir = root_.path() + QStringLiteral("/windows/");
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
  }

  QTemporaryDir root_;
  RunState state_;
};

TEST_F(SettingsMigration, MovesTheFileOutOfTheWindowsFolderReplacingTheProgramFoldersOne) {
  // The name differs in case from Voltrell.INI, so the search must ignore case even where the file
  // system does not.
  write(state_.windir + QStringLiteral("VOLTRELL.ini"), "MULTIPLE\r\nold");
  write(state_.whereami + QStringLiteral("Voltrell.INI"), "newer");
  EXPECT_TRUE(migrateSettingsFile(state_));
  EXPECT_EQ(state_.inifile, state_.whereami + QStringLiteral("Voltrell.INI"));
  // The old file wins over the one already in the program folder. The second call finds no source
  // and must leave this content alone.
  EXPECT_EQ(contentOf(state_.inifile), QByteArray("MULTIPLE\r\nold"));
  EXPECT_TRUE(QDir(state_.windir).isEmpty());
  EXPECT_FALSE(migrateSettingsFile(state_)) << "nothing left to move on the next start";
  EXPECT_EQ(contentOf(state_.inifile), QByteArray("MULTIPLE\r\nold"));
}

TEST_F(SettingsMigration, TheMovedFileIsTheOneReadAfterwards) {
  write(state_.windir + QStringLiteral("Voltrell.INI"), "MULTIPLE\r\n/old/export/");
  ASSERT_TRUE(migrateSettingsFile(state_));
  // The state goes straight from the migration to the read, so this also checks the path left in
  // inifile.
  ASSERT_TRUE(READ_INIFILE(
      state_, [] { return QStringList(); }, [](const QString&, const QString&) {}));
  EXPECT_EQ(state_.export_path, QStringLiteral("/old/export/"));
}

TEST_F(SettingsMigration, IsSkippedWithoutAWindowsFolder) {
  write(state_.windir + QStringLiteral("Voltrell.INI"), "old");
  // The file stays in the folder, but an empty windir means it is not looked for. The path in
  // inifile is set all the same.
  state_.windir.clear();
  EXPECT_FALSE(migrateSettingsFile(state_));
  EXPECT_EQ(state_.inifile, state_.whereami + QStringLiteral("Voltrell.INI"));
  EXPECT_FALSE(QFile::exists(state_.inifile));
}

TEST_F(SettingsMigration, NeverDeletesTheOnlyCopyWhenBothFoldersAreOne) {
  // Source and target are now the same file, so copying and then deleting the source would destroy
  // it.
  state_.windir = state_.whereami;
  write(state_.whereami + QStringLiteral("Voltrell.INI"), "only");
  EXPECT_FALSE(migrateSettingsFile(state_));
  EXPECT_EQ(contentOf(state_.inifile), QByteArray("only"));
}

TEST_F(SettingsMigration, KeepsTheOldFileWhenTheCopyFails) {
  write(state_.windir + QStringLiteral("Voltrell.INI"), "old");
  // This folder was never created, so the copy cannot succeed. The source may be removed only
  // after a complete copy, which is why it must still be there after the exception.
  state_.whereami = root_.path() + QStringLiteral("/missing/");
  EXPECT_THROW(migrateSettingsFile(state_), engine::EngineError);
  EXPECT_EQ(contentOf(state_.windir + QStringLiteral("Voltrell.INI")), QByteArray("old"));
}

}  // namespace
}  // namespace voltrell::shell

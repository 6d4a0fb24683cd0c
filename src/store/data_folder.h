#pragma once
// A folder of tables of the schema: the data folder of a database (made once when it is
// picked) or the defaults folder whose copies seed new ones. Its path is normalised once;
// every table, the container, the lock file and the leftovers of the folder are reached
// through it, with file names matched without regard to case (new files get the schema's
// spelling). The parameter table POPPM is held open, shared, from its first use until
// closeTables(), so that the steps of opening a database read it through one opening.
// Engine failures propagate.

#include <QString>
#include <QStringView>
#include <memory>
#include <string_view>

#include "engine/table.h"
#include "store/lock_file.h"

namespace voltrell::engine {
class Container;
}

namespace voltrell::store {

struct TableDef;

class DataFolder {
 public:
  // `location` as picked or stored: trailing blanks are dropped and the closing separator
  // is added.
  explicit DataFolder(QStringView location);
  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  // The folder with its closing separator.
  const QString& path() const { return path_; }

  // Tables by their name in the schema ("POPPJ"); the file is NAME.DBF.
  bool hasTable(std::string_view name) const;
  std::unique_ptr<engine::Table> open(std::string_view name,
                                      engine::OpenMode mode = engine::OpenMode::Shared) const;
  std::unique_ptr<engine::Table> openReadOnly(std::string_view name) const;
  // Opens a table shared and read-only, without its structural index when that is too
  // damaged to be opened (the table then has no tags): tells a damaged index from a table
  // that cannot be read.
  std::unique_ptr<engine::Table> openIgnoringIndex(std::string_view name) const;
  // Opens a table exclusively for packing: an index too damaged to be opened does not stop
  // it, and the tags whose definitions can still be read are written afresh.
  std::unique_ptr<engine::Table> openForRepair(std::string_view name) const;
  // Creates the table with the definition's fields; its tags are the caller's to make.
  std::unique_ptr<engine::Table> create(const TableDef& def) const;

  // POPPM, opened shared at the first call and held until closeTables().
  engine::Table& parameterTable();
  // Closes the tables the folder holds (before work that needs them alone, and at each
  // activation of the main menu).
  void closeTables();

  // The database container Voltrell.DBC.
  bool hasContainer() const;
  std::unique_ptr<engine::Container> openContainer(engine::OpenMode mode) const;
  std::unique_ptr<engine::Container> createContainer() const;

  // The lock file LOCKED.DCT (see lock_file.h).
  bool hasLockFile() const;
  // The main loop's test: deletes a stale lock file and says whether one is still there.
  bool lockFilePresent() const;
  std::unique_ptr<DataFolderLock> takeLock(DataFolderLock::Refusal* why = nullptr) const;

  // Deletes the backups and working copies that table creation and the structure upgrade
  // leave (*.TB*, *.BAK, *.ZIP); run once the container is closed.
  void deleteLeftovers() const;

 private:
  // The folder + the existing spelling of the file, or its own spelling when none exists.
  QString fileOf(QStringView name) const;

  QString path_;
  std::unique_ptr<engine::Table> parameters_;
};

}  // namespace voltrell::store

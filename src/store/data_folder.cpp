/*
 * Turns schema names into files of one folder and opens them through the engine. Opening goes
 * through fileOf, which picks up whatever letter case is on disk, while creation joins the path
 * and the schema's own spelling directly. The open variants differ mainly in sharing, write access
 * and whether a damaged index is tolerated. Apart from the cached parameter table, the opened or
 * created objects belong to the caller.
 */
#include "store/data_folder.h"

#include "common/file_names.h"
#include "common/path_helpers.h"
#include "engine/container.h"
#include "engine/error.h"
#include "store/conversions.h"
#include "store/schema.h"

namespace voltrell::store {

namespace {

using engine::OpenMode;
using engine::Table;

// Header byte 28: the table has a structural index.
constexpr std::uint8_t kHasStructuralIndex = 0x01;

// The length is passed because a string_view need not end in a null; POPPJ becomes POPPJ.DBF.
QString tableFile(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
         QStringLiteral(".DBF");
}

}  // namespace

DataFolder::DataFolder(QStringView location) : path_(common::closedDataPath(location)) {}

DataFolder::~DataFolder() = default;

QString DataFolder::fileOf(QStringView name) const { return common::pathInFolder(path_, name); }

bool DataFolder::hasTable(std::string_view name) const {
  return common::existingName(path_, tableFile(name)).has_value();
}

std::unique_ptr<Table> DataFolder::open(std::string_view name, OpenMode mode) const {
  return Table::open(nativePath(fileOf(tableFile(name))), {.mode = mode});
}

std::unique_ptr<Table> DataFolder::openReadOnly(std::string_view name) const {
  return Table::open(nativePath(fileOf(tableFile(name))),
                     {.mode = OpenMode::Shared, .readOnly = true});
}

std::unique_ptr<Table> DataFolder::openIgnoringIndex(std::string_view name) const {
  return Table::open(nativePath(fileOf(tableFile(name))),
                     {.mode = OpenMode::Shared, .readOnly = true, .repairIndex = true});
}

std::unique_ptr<Table> DataFolder::openForRepair(std::string_view name) const {
  auto table = Table::open(nativePath(fileOf(tableFile(name))),
                           {.mode = OpenMode::Exclusive, .repairIndex = true});
  // The header promises an index but no tags were loaded, so a rebuild is tried. If that fails the
  // table is still returned, so that its records can be packed without one.
  if ((table->flags() & kHasStructuralIndex) != 0 && table->tags().empty()) {
    try {
      table->reindex();
    } catch (const engine::EngineError&) {
      // Definitions that are lost cannot be rebuilt here.
    }
  }
  return table;
}

std::unique_ptr<Table> DataFolder::create(const TableDef& def) const {
  return Table::create(nativePath(path_ + tableFile(def.name)), def.fields);
}

// The reference is valid only until closeTables(); the next call after that opens the table anew,
// so callers must not keep it across a close.
Table& DataFolder::parameterTable() {
  if (!parameters_) parameters_ = open(POPPM);
  return *parameters_;
}

void DataFolder::closeTables() { parameters_.reset(); }

bool DataFolder::hasContainer() const {
  return common::existingName(path_, QString::fromLatin1(kContainerFile)).has_value();
}

std::unique_ptr<engine::Container> DataFolder::openContainer(OpenMode mode) const {
  return engine::Container::open(nativePath(fileOf(QString::fromLatin1(kContainerFile))),
                                 {.mode = mode});
}

std::unique_ptr<engine::Container> DataFolder::createContainer() const {
  return engine::Container::create(nativePath(path_ + QString::fromLatin1(kContainerFile)));
}

bool DataFolder::hasLockFile() const {
  return common::existingName(path_, QString::fromLatin1(kLockFileName)).has_value();
}

// The qualifier is needed: inside the class the bare name finds this member, which takes no
// folder, instead of the free function.
bool DataFolder::lockFilePresent() const { return store::lockFilePresent(path_); }

std::unique_ptr<DataFolderLock> DataFolder::takeLock(DataFolderLock::Refusal* why) const {
  return DataFolderLock::take(path_, why);
}

void DataFolder::deleteLeftovers() const {
  common::deleteMatching(
      path_, {QStringLiteral("*.TB*"), QStringLiteral("*.BAK"), QStringLiteral("*.ZIP")});
}

}  // namespace voltrell::store

#pragma once
// A database container (NAME.DBC with NAME.DCT and NAME.DCX): a catalogue table whose
// records describe the database, its tables, their fields and index tags. Records this
// code did not write (relations, views, foreign properties) are read and kept as they are.
// Every failure throws EngineError.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table.h"

namespace voltrell::engine {

struct ContainerTable {
  std::string name;  // OBJECTNAME, trimmed
  std::string path;  // Path property, relative to the container's folder; "" when absent
};

class Container {
 public:
  // Creates the three files with the five standard records and the two catalogue tags;
  // throws FileExists when the .DBC exists. The new container is open exclusively.
  static std::unique_ptr<Container> create(const std::filesystem::path& path,
                                           FileSystem* fileSystem = nullptr);
  // Throws NotATable when the file is not a container.
  static std::unique_ptr<Container> open(const std::filesystem::path& path,
                                         const OpenOptions& options = {});
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  const std::filesystem::path& path() const;
  OpenMode mode() const;
  // The catalogue as an ordinary table (fields OBJECTID, PARENTID, OBJECTTYPE, OBJECTNAME,
  // PROPERTY, CODE, RIINFO, USER). Its cursor and order are the caller's.
  Table& catalogue();

  // Live Table objects in record order.
  std::vector<ContainerTable> tables();
  // Records an open table (exclusive use of both) under `name` in lower case (by default
  // its file stem), with one Field object per field and one Index object per tag, and points
  // the table's backlink at this container. A name already registered is replaced (its
  // Table, Field and Index records are deleted; other objects are kept). A table whose
  // backlink names another container that exists is refused. On failure nothing changes.
  void registerTable(Table& table, std::string_view name = {});
  // Removes deleted catalogue records (exclusive use).
  void pack();

 private:
  Container(std::unique_ptr<Table> catalogue, FileSystem& files);
  std::unique_ptr<Table> catalogue_;
  FileSystem& files_;
};

}  // namespace voltrell::engine

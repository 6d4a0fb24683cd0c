#pragma once
// Table creation, packing and reindexing of a data folder under its lock file: creates the
// container and each missing table (POPPM seeded from the defaults folder, also when an
// interrupted creation left it empty), packs and reindexes the tables that exist, packs the
// catalogue and every other table it registers, and deletes the leftover *.TB*, *.BAK and *.ZIP
// files of the folder. Engine failures propagate (the caller's general handler reports them and
// ends the program); the lock is released as they pass.

#include <QString>
#include <cstdint>
#include <vector>

namespace voltrell::engine {
class Table;
struct TagSpec;
}  // namespace voltrell::engine

namespace voltrell::store {

class DataFolder;

// Where the steps report progress; the window paints each change at once.
class CreationProgress {
 public:
  virtual ~CreationProgress() = default;
  virtual void status(const QString& text) = 0;
  // box: "POPPJ", "POPPM", "POPASSET", "POPEVENT", "PopAtt", "PopHol" or "AllOthers".
  virtual void box(const QString& box, const QString& text) = 0;
};

enum class CreationOutcome {
  Done,
  AlreadyLocked,  // a lock file exists: nothing was changed
  CannotLock,     // the lock file could not be created
};

// `defaultsFolder` is the program's DEFAULTS folder. The tables `folder` holds are closed
// first: the job needs them alone.
CreationOutcome createPackAndReindex(DataFolder& folder, const DataFolder& defaultsFolder,
                                     CreationProgress& progress);

// Whether the folder holds the container and every table of a database, each registered in
// the container. Creation registers a table once its tags are built, so a table that an
// interrupted creation left behind is not registered yet.
bool databaseComplete(const DataFolder& folder);

// Whether the table has a tag of that name with the same key, order and filter.
bool hasTag(const engine::Table& table, const engine::TagSpec& spec);
// Builds the `tags` that the table lacks or has with another key, all in one pass over the
// records (exclusive use).
void addMissingTags(engine::Table& table, const std::vector<engine::TagSpec>& tags);

// "Done:" + the record count right-aligned in 8 characters + " Records".
QString doneText(std::uint32_t records);

}  // namespace voltrell::store

// Table: writing afresh a structural index that was too damaged to open (a table opened with
// OpenOptions::repairIndex), from the tag definitions that can still be read from it.

#include "engine/dbf/table_files.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"

namespace voltrell::engine {

void Table::Impl::rebuildBrokenIndex() {
  requireExclusive("Rebuilding a damaged index");
  const BrokenIndex broken = *brokenIndex;
  const auto indexPath = dbf::sidecarPath(*fs, path, dbf::Sidecar::Index);
  std::string lost;
  for (const std::string& what : broken.salvage.lost) lost += (lost.empty() ? "" : ", ") + what;
  if (broken.salvage.tags.empty() && !lost.empty())
    throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                      "The index cannot be rebuilt, no tag definition is left: " + lost +
                          " cannot be read (" + broken.problem + ")",
                      indexPath.string());
  index = createStructuralIndex(indexContext(indexPath, header.fields));
  brokenIndex.reset();
  refreshCount();
  for (const TagSpec& tag : broken.salvage.tags) index->createTag(tag, recordSource());
  if (!lost.empty())
    throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                      "The index was rebuilt without " + lost +
                          ", whose definition cannot be read: create it again",
                      indexPath.string());
}

}  // namespace voltrell::engine

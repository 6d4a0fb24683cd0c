// Table: reindex. Every tag is rebuilt from the records into a new index file that replaces
// the old one only when complete, so a failure or a kill keeps the old index and its tag
// definitions. An index too damaged to open (a table opened with OpenOptions::repairIndex)
// is written afresh from the definitions that can still be read from it, and an index file
// beside a table whose header does not mark it is taken in and marked.

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_files.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"

namespace voltrell::engine {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

void Table::Impl::keepingOrder(const std::function<void()>& change) {
  const std::string current = order ? order->info().name : std::string();
  useOrder(nullptr);
  auto restore = [&] {
    if (current.empty() || !index) return;
    for (const TagInfo& tag : index->tags())
      if (tag.name == current) useOrder(&index->tag(current));
  };
  try {
    change();
  } catch (const EngineError&) {
    try {
      restore();
    } catch (const EngineError&) {
      // The failed change is the one to report; the cursor stays in record order.
    }
    throw;
  }
  restore();
}

std::vector<std::string> Table::Impl::rebuildBrokenIndex() {
  const BrokenIndex broken = *brokenIndex;
  const auto indexPath = dbf::sidecarPath(*fs, path, dbf::Sidecar::Index);
  std::vector<std::string> lost = broken.salvage.lost;
  if (broken.salvage.tags.empty() && !lost.empty())
    throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                      "The index cannot be rebuilt, no tag definition is left: " + joined(lost) +
                          " cannot be read (" + broken.problem + ")",
                      indexPath.string());
  refreshCount();
  const IndexContext context = indexContext(indexPath, header.fields);
  for (std::string& tag : writeStructuralIndex(context, broken.salvage.tags, recordSource()))
    lost.push_back(std::move(tag));
  index = openStructuralIndex(context);
  brokenIndex.reset();
  return lost;
}

void Table::Impl::reindex() {
  requireExclusive("Reindexing");
  const auto indexPath = dbf::sidecarPath(*fs, path, dbf::Sidecar::Index);
  // The header says there is no index, yet the file is there (the flag was cleared, or a
  // kill came between writing a first index and marking it): it is rebuilt and marked.
  const bool adopting =
      !(header.flags & dbf::kFlagCdx) && header.foxFamily() && fs->exists(indexPath);
  if (adopting) {
    header.flags |= dbf::kFlagCdx;
    try {
      openIndex(true);
    } catch (const EngineError&) {
      header.flags &= static_cast<std::uint8_t>(~dbf::kFlagCdx);
      throw;
    }
  }
  if (!index && !brokenIndex) return;
  std::vector<std::string> lost;
  std::vector<std::string> unbuilt;
  try {
    if (brokenIndex) {
      lost = rebuildBrokenIndex();
    } else {
      refreshCount();
      keepingOrder([&] { unbuilt = index->rebuild(recordSource()); });
    }
  } catch (const EngineError&) {
    if (adopting) {
      header.flags &= static_cast<std::uint8_t>(~dbf::kFlagCdx);
      dropIndex();
      brokenIndex.reset();
    }
    throw;
  }
  if (adopting) writeHeaderByte(dbf::kOffFlags, header.flags);
  if (!lost.empty())
    throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                      "The index was rebuilt without " + joined(lost) +
                          ", which cannot be read or built: create them again",
                      indexPath.string());
  if (!unbuilt.empty())
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::BadExpression,
                      "The index was rebuilt, but these tags hold no keys: " + joined(unbuilt) +
                          "; correct or delete them",
                      indexPath.string());
}

}  // namespace voltrell::engine

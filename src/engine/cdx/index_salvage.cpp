// What can still be read of a structural index too damaged to open: the tag directory is
// walked as far as it goes and every tag header it names is read on its own, so that one
// unreadable header loses only that tag's definition.

#include <algorithm>

#include "engine/cdx/btree.h"
#include "engine/cdx/cdx_format.h"
#include "engine/cdx/page_bytes.h"
#include "engine/cdx/tag_header.h"
#include "engine/error.h"
#include "engine/table_index.h"

namespace voltrell::engine {

IndexSalvage salvageStructuralIndex(const IndexContext& context) {
  using namespace cdx;
  FileSystem& fs = context.fileSystem != nullptr ? *context.fileSystem : FileSystem::real();
  IndexSalvage salvage;
  if (!fs.exists(context.path)) {
    salvage.lost.push_back("the index file");
    return salvage;
  }
  PageStore store(fs.open(context.path, OpenFlags::ReadOnly), context.path.string(), false, true);
  std::vector<std::pair<std::uint32_t, std::string>> named;  // header offset, tag name
  try {
    Tree directory(store, getLe32(store.fileHeader().data() + header::kRoot), kTagNameLength, ' ');
    for (auto at = directory.first(); at && named.size() <= store.pageCount();
         at = directory.next(*at)) {
      std::string name(at->entry().key);
      name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
      named.emplace_back(at->entry().recno, name);
    }
  } catch (const EngineError&) {
    salvage.lost.push_back("the tag directory");
  }
  std::sort(named.begin(), named.end());  // creation order
  for (const auto& [offset, name] : named) {
    TagHeader h;
    bool readable = offset >= kHeaderSize && offset % kPageSize == 0;
    try {
      if (readable) h = readTagHeader(store, offset);
    } catch (const EngineError&) {
      readable = false;
    }
    // Tags of another collation cannot be rebuilt: their weight tables are not known.
    if (!readable || !h.collation.empty()) {
      salvage.lost.push_back("tag " + name);
      continue;
    }
    salvage.tags.push_back(
        TagSpec{name, h.expression, h.forClause, h.descending, (h.options & option::kUnique) != 0});
  }
  return salvage;
}

}  // namespace voltrell::engine

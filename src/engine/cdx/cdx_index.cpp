/*
 * Keeps the tags of one .CDX in step with table records. The directory at the file header's root
 * names each tag and gives its header offset, and loadDirectory turns those entries into tag
 * objects, reusing the ones whose definition is unchanged. Record writes open a batch, refresh the
 * directory if the store's epoch moved, work out the key changes and then apply them to the trees.
 * Creating and rebuilding tags gather and pack the keys first, and only then change the file
 * through rewriteBeside. The functions at the end open an index or fill a new one under a staging
 * name.
 */
#include "engine/cdx/cdx_index.h"

#include <algorithm>
#include <cctype>

#include "engine/cdx/cdx_format.h"
#include "engine/cdx/leaf_codec.h"
#include "engine/cdx/page_bytes.h"
#include "engine/cdx/parallel_jobs.h"
#include "engine/cdx/table_records.h"
#include "engine/cdx/tag_keys.h"
#include "engine/error.h"
#include "engine/io/file_util.h"
#include "engine/text_case.h"

namespace voltrell::engine::cdx {

namespace {

// Directory entries are compared as fixed 10-byte keys, so "AGE" becomes "AGE" and seven spaces. A
// longer name would be cut to 10 bytes; checkName refuses such names before they get here.
std::string directoryKey(const std::string& name) {
  std::string key = name;
  key.resize(kTagNameLength, ' ');
  return key;
}

// Undoes directoryKey, also for names padded with zero bytes. The explicit length 2 is what puts
// the NUL into the search set; a plain literal would end before it. A key of padding only gives an
// empty name.
std::string tagName(std::string_view key) {
  auto end = key.find_last_not_of(std::string_view(" \0", 2));
  return end == std::string::npos ? std::string() : std::string(key.substr(0, end + 1));
}

// The options come to 0xE0: 0x20 compact, 0x40 compound and 0x80 tag directory.
TagHeader directoryHeader(std::uint32_t root) {
  TagHeader h;
  h.root = root;
  h.keyLength = kTagNameLength;
  h.options = option::kCompact | option::kCompound | option::kDirectory;
  return h;
}

void checkName(const std::string& name) {
  bool ok = !name.empty() && name.size() <= kTagNameLength &&
            (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  // The cast matters: a char above 127 may be negative, and the ctype functions are undefined for
  // negative values other than EOF.
  for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!ok) {
    throw EngineError(
        ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
        "Tag name \"" + name +
            "\" is not 1 to 10 letters, digits or underscores starting with a letter");
  }
}

FileSystem& fileSystemOf(const IndexContext& context) {
  return context.fileSystem != nullptr ? *context.fileSystem : FileSystem::real();
}

// Called while another failure is being handled, so an EngineError from the removal must not take
// the place of the one being reported.
void removeQuietly(FileSystem& fs, const std::filesystem::path& path) {
  try {
    fs.remove(path);
  } catch (const EngineError&) {
    // A staging file left behind is removed by the next opening of the table.
  }
}

std::unique_ptr<File> openFile(const IndexContext& context, bool create) {
  FileSystem& fs = fileSystemOf(context);
  // Creation wins over readOnly, and it replaces a file already at the path, so a leftover staging
  // file is no obstacle.
  OpenFlags flags = create ? OpenFlags::CreateOrReplace
                           : (context.readOnly ? OpenFlags::ReadOnly : OpenFlags::ReadWrite);
  return fs.open(context.path, flags);
}

}  // namespace

CdxIndex::CdxIndex(const IndexContext& context, bool create) : context_(context) {
  if (context_.fields == nullptr) throw std::logic_error("index opened without a field list");
  records_ = recordsBeside(fileSystemOf(context_), context_.path, context_.fields);
  store_ = std::make_unique<PageStore>(openFile(context_, create), context_.path.string(),
                                       context_.mode == OpenMode::Shared,
                                       context_.readOnly && !create, !context_.staging);
  // The empty file has to be complete before the directory is loaded, as loadDirectory follows the
  // root offset stored in the file header.
  if (create) writeEmptyFile();
  store_->reading([&] {
    loadDirectory();
    return true;
  });
}

void CdxIndex::writeEmptyFile() {
  WriteBatch batch(*store_);
  store_->resetFile();
  std::uint32_t root = Tree::build(*store_, kTagNameLength, ' ', 1, {});
  writeTagHeader(*store_, 0, directoryHeader(root));
  batch.commit();
}

// Rebuilds tags_ from the file. A tag with the same name, key expression, FOR clause and key
// length keeps its object, so references handed out by tag() go on working; the others are created
// anew. It must run inside a read section or a write batch.
void CdxIndex::loadDirectory() {
  loadedEpoch_ = store_->epoch();
  const Page& head = store_->fileHeader();
  Tree directory(*store_, getLe32(head.data() + header::kRoot), kTagNameLength, ' ');
  std::vector<std::pair<std::uint32_t, std::string>> found;
  for (auto at = directory.first(); at; at = directory.next(*at)) {
    // Each tag has a header of its own in the file, so more entries than pages can only come from
    // a chain of leaves that leads back into itself.
    if (found.size() > store_->pageCount()) {
      throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                        "Index is damaged: the tag directory loops", store_->name());
    }
    found.emplace_back(at->entry().recno, tagName(at->entry().key));
  }
  // The directory is in name order; sorting the pairs by their first member puts the tags in
  // header-offset order, which tags_ keeps.
  std::sort(found.begin(), found.end());
  std::vector<std::unique_ptr<CdxTag>> loaded;
  for (const auto& [offset, name] : found) {
    // The first 1024 bytes are the file header and its pool, and pages start at multiples of 512.
    // So 1536 passes, while 512 and 1600 are refused.
    if (offset < kHeaderSize || offset % kPageSize != 0) {
      throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                        "Index is damaged: tag " + name + " has its header at " + hex(offset),
                        store_->name());
    }
    TagHeader header = readTagHeader(*store_, offset);
    CdxTag* existing = findTag(name);
    if (existing != nullptr && existing->info().expression == header.expression &&
        existing->info().forClause == header.forClause &&
        existing->info().keyLength == header.keyLength) {
      // The definition is the same, but the header or the root may lie elsewhere after a rebuild
      // or in another file.
      existing->moveTo(offset, header.root);
      auto it = std::find_if(tags_.begin(), tags_.end(),
                             [&](const auto& t) { return t.get() == existing; });
      loaded.push_back(std::move(*it));
      // Taking the tag out of tags_ keeps it from being matched again and leaves there just the
      // tags to retire.
      tags_.erase(it);
      continue;
    }
    loaded.push_back(std::make_unique<CdxTag>(
        *store_, [this] { refresh(); }, offset, header, name, fields(), letters()));
  }
  for (auto& old : tags_) retire(old.release());
  tags_ = std::move(loaded);
}

void CdxIndex::refresh() {
  if (store_->epoch() != loadedEpoch_) loadDirectory();
}

// Takes ownership. The object is marked gone but kept as long as the index lives, because callers
// may still hold a reference to it.
void CdxIndex::retire(CdxTag* tag) {
  tag->gone = true;
  retired_.emplace_back(tag);
}

CdxTag* CdxIndex::findTag(std::string_view name) {
  std::string wanted = toUpper(name);
  for (auto& t : tags_) {
    if (t->info().name == wanted) return t.get();
  }
  return nullptr;
}

std::vector<TagInfo> CdxIndex::tags() const {
  std::vector<TagInfo> out;
  for (const auto& t : tags_) out.push_back(t->info());
  return out;
}

// The reference stays valid after the tag is dropped or redefined, since loadDirectory retires
// such tags instead of destroying them.
CdxTag& CdxIndex::cdxTag(std::string_view name) {
  store_->reading([&] {
    refresh();
    return true;
  });
  CdxTag* t = findTag(name);
  if (t == nullptr) {
    throw EngineError(ErrorKind::NotFound, ErrorNumber::TagNotFound,
                      "No tag is called " + std::string(name), store_->name());
  }
  return *t;
}

TagOrder& CdxIndex::tag(std::string_view name) { return cdxTag(name); }

std::vector<CdxTag*> CdxIndex::liveTags() {
  std::vector<CdxTag*> out;
  for (auto& t : tags_) out.push_back(t.get());
  return out;
}

void CdxIndex::recordAppended(std::uint32_t recno, const RecordView& record) {
  WriteBatch batch(*store_);
  refresh();
  recordHint_ = std::max(recordHint_, recno);
  // Keys are worked out for all tags before the first tree is touched, so a tag that fails in
  // requireWritable or keyOf stops the append with no tree changed.
  std::vector<std::pair<CdxTag*, std::optional<std::string>>> changes;
  for (auto& t : tags_) {
    if (!t->evaluable()) continue;  // unusable tags stay as they are
    t->requireWritable();
    changes.emplace_back(t.get(), t->keyOf(record));
  }
  for (auto& [t, key] : changes) {
    t->tree().setRecordHint(recordHint_);
    t->apply(recno, std::nullopt, key, records_);
  }
  batch.commit();
}

void CdxIndex::beginBatch() {
  store_->beginWrite(false);  // the commit's change sets the in-flight mark
  for (CdxTag* t : liveTags()) t->tree().holdWrites();
}

void CdxIndex::beginChange() {
  store_->beginWrite();
  try {
    store_->markInFlight();  // also inside an append batch, whose commit this is
  } catch (...) {
    // beginWrite has already opened the write, so it is closed here uncommitted; a caller that
    // gets the exception has no change to end.
    store_->endWrite(false);
    throw;
  }
}

void CdxIndex::endBatch(bool commit) {
  // The tags' held pages go into the batch first; the store writes them all when it ends.
  for (CdxTag* t : liveTags()) {
    if (!commit) {
      t->tree().dropHeld();
      continue;
    }
    try {
      t->tree().writeHeld();
    } catch (...) {
      // Tags already written are dropped too: their pages went into the batch that is now
      // abandoned.
      for (CdxTag* other : liveTags()) other->tree().dropHeld();
      store_->endWrite(false);
      throw;
    }
  }
  store_->endWrite(commit);
}

// An absent key counts as a value of its own: absent before and after is no difference, absent on
// one side only is one. The search stops at the first tag that differs.
bool CdxIndex::keysDiffer(const RecordView& before, const RecordView& after) {
  // Tags are defined and dropped in exclusive use only: the loaded ones are the file's.
  return std::any_of(tags_.begin(), tags_.end(), [&](const auto& t) {
    return t->evaluable() && t->keyOf(before) != t->keyOf(after);
  });
}

void CdxIndex::recordReplaced(std::uint32_t recno, const RecordView& before,
                              const RecordView& after) {
  WriteBatch batch(*store_);
  refresh();
  recordHint_ = std::max(recordHint_, recno);
  struct Change {
    CdxTag* tag;
    std::optional<std::string> before, after;
  };
  std::vector<Change> changes;
  for (auto& t : tags_) {
    if (!t->evaluable()) continue;
    auto keyBefore = t->keyOf(before);
    auto keyAfter = t->keyOf(after);
    // An update that leaves a tag's key alone costs that tag nothing, and requireWritable is asked
    // only of tags that really change.
    if (keyBefore == keyAfter) continue;
    t->requireWritable();
    changes.push_back(Change{t.get(), std::move(keyBefore), std::move(keyAfter)});
  }
  for (auto& c : changes) {
    c.tag->tree().setRecordHint(recordHint_);
    c.tag->apply(recno, c.before, c.after, records_);
  }
  batch.commit();
}

std::vector<PackedLeaves> CdxIndex::packAll(const std::vector<PreparedTag>& prepared,
                                            const std::vector<Entries>& keys) const {
  std::vector<PackedLeaves> leaves(prepared.size());
  // Each job writes only its own element of a vector sized beforehand, so the jobs need no lock.
  // Nothing here touches the store; pages are allocated later, in buildTag.
  runParallel(prepared.size(), [&](std::size_t i) {
    leaves[i] = packLeaves(keys[i], prepared[i].header.keyLength, prepared[i].pad, recordHint_);
  });
  return leaves;
}

// The header's place is allocated first, but it is written last, because the root offset is known
// only once the tree is written.
std::uint32_t CdxIndex::buildTag(const PreparedTag& tag, PackedLeaves leaves) {
  std::uint32_t offset = store_->allocateHeader();
  TagHeader h = tag.header;
  h.root = writeTree(*store_, std::move(leaves), h.keyLength);
  writeTagHeader(*store_, offset, h);
  return offset;
}

void CdxIndex::freeTag(CdxTag& tag) {
  try {
    // pages() walks the whole tree before the first release, so a tree found damaged frees none of
    // its pages.
    for (std::uint32_t page : tag.tree().pages()) store_->release(page);
  } catch (const EngineError&) {
    // A damaged tree's pages are left unused rather than put on the free list.
  }
  store_->release(tag.headerOffset());
  // The header takes two pages, the second being the expression pool: a header at 1536 also frees
  // 2048.
  store_->release(tag.headerOffset() + kPageSize);
}

void CdxIndex::rewriteBeside(bool fromCopy, const std::function<void()>& change) {
  // Must come before the copy, which reads the index by its path and would otherwise lack the
  // deferred writes.
  store_->writeDeferred();
  if (context_.replacement.empty()) {
    // In place (a rewrite's staging index among them): the file is whole on disk before
    // anyone renames it into place.
    change();
    store_->sync();
    return;
  }
  FileSystem& fs = fileSystemOf(context_);
  const std::filesystem::path& staged = context_.replacement;
  std::unique_ptr<File> original;
  try {
    if (fromCopy) io::copyFile(fs, context_.path, staged);
    // The old file stays open in `original` until the rename has succeeded. If opening or copying
    // the new one fails, `original` is still null and there is nothing to switch back.
    original = store_->swapFile(
        fs.open(staged, fromCopy ? OpenFlags::ReadWrite : OpenFlags::CreateOrReplace));
    change();
    // Synced before the rename, so that the index's name never refers to contents that are not yet
    // on disk.
    store_->sync();
    fs.rename(staged, context_.path);
  } catch (...) {
    removeQuietly(fs, staged);
    if (original) {
      store_->swapFile(std::move(original));
      try {
        store_->reading([&] {
          // Loaded outright, not through refresh(): the tags may already point at offsets of the
          // abandoned file.
          loadDirectory();
          return true;
        });
      } catch (const EngineError&) {
        // The failure of the change is the one to report; the old file is as it was.
      }
    }
    throw;
  }
  // The store's file is the renamed one now.
  original.reset();
  // The rename is an entry in the folder, so the folder is synced as well for it to outlast a
  // crash.
  fs.syncFolder(context_.path.parent_path());
}

// Names, expressions and keys are dealt with before the file is touched, so a bad spec or a
// failing record read leaves the index as it was. A tag that already has one of the names is
// replaced.
void CdxIndex::createTags(const std::vector<TagSpec>& specs, const RecordSource& records) {
  std::vector<PreparedTag> prepared;
  for (TagSpec s : specs) {
    s.name = toUpper(s.name);
    checkName(s.name);
    prepared.push_back(prepareTag(s, fields(), letters()));
  }
  std::uint32_t count = 0;
  const std::vector<Entries> keys = collectAllKeys(prepared, records, count);
  recordHint_ = std::max(recordHint_, count);
  std::vector<PackedLeaves> leaves = packAll(prepared, keys);

  rewriteBeside(true, [&] {
    WriteBatch batch(*store_);
    refresh();
    for (std::size_t i = 0; i < prepared.size(); ++i) {
      const std::string& name = prepared[i].name;
      Tree directory(*store_, getLe32(store_->fileHeader().data() + header::kRoot), kTagNameLength,
                     ' ');
      if (CdxTag* old = findTag(name)) {
        freeTag(*old);
        // Directory entries are (name, header offset) pairs, so the removal needs the old offset
        // as well as the name.
        directory.remove(directoryKey(old->info().name), old->headerOffset());
      }
      std::uint32_t offset = buildTag(prepared[i], std::move(leaves[i]));
      // The header offset is stored as the entry's record number, so the leaf's record field must
      // be wide enough for it: offset 70144 needs 17 bits.
      directory.setRecordHint(offset);
      directory.insert(directoryKey(name), offset);
      // Reloaded on each pass, so that a later spec of the same name finds this tag and replaces
      // it.
      loadDirectory();
    }
    batch.commit();
  });
}

void CdxIndex::deleteTag(std::string_view name) {
  // A missing tag is reported here, before any copy is made. The name is kept as a string and
  // looked up again inside the change, which works on the reloaded directory.
  const std::string wanted = cdxTag(name).info().name;
  rewriteBeside(true, [&] {
    WriteBatch batch(*store_);
    refresh();
    CdxTag& t = cdxTag(wanted);
    Tree directory(*store_, getLe32(store_->fileHeader().data() + header::kRoot), kTagNameLength,
                   ' ');
    freeTag(t);
    directory.remove(directoryKey(t.info().name), t.headerOffset());
    loadDirectory();
    batch.commit();
  });
}

// Returns a line for each tag whose preparation reported a problem, with the reason. An evaluable
// tag that is not writable ends the rebuild before any key is collected.
std::vector<std::string> CdxIndex::rebuild(const RecordSource& records) {
  store_->reading([&] {
    refresh();
    return true;
  });
  std::vector<PreparedTag> prepared;
  std::vector<std::string> unbuilt;
  for (auto& t : tags_) {
    if (t->evaluable()) t->requireWritable();
    std::string problem;
    prepared.push_back(prepareRebuild(*t, fields(), letters(), problem));
    if (!problem.empty()) unbuilt.push_back("tag " + t->info().name + " (" + problem + ")");
  }
  std::uint32_t count = 0;
  const std::vector<Entries> keys = collectAllKeys(prepared, records, count);
  // Set afresh rather than raised, since no old entry survives; at least 1 for an empty table.
  recordHint_ = std::max<std::uint32_t>(count, 1);
  std::vector<PackedLeaves> leaves = packAll(prepared, keys);
  rewriteBeside(false, [&] { writeAfresh(prepared, std::move(leaves)); });
  return unbuilt;
}

void CdxIndex::writeAfresh(const std::vector<PreparedTag>& prepared,
                           std::vector<PackedLeaves> leaves) {
  WriteBatch batch(*store_);
  store_->resetFile();
  std::uint32_t directoryPage = store_->allocate();
  std::vector<Entry> names;
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    std::uint32_t offset = buildTag(prepared[i], std::move(leaves[i]));
    names.push_back(Entry{directoryKey(prepared[i].name), offset, 0});
  }
  std::sort(names.begin(), names.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::uint32_t hint = names.empty() ? 1 : names.back().recno;
  // The names are sorted by key, so the last one need not have the largest offset: with A at 3072
  // and B at 1536 the hint must be 3072.
  for (const Entry& e : names) hint = std::max(hint, e.recno);
  std::uint32_t root = directoryPage;
  // When all the names fit one leaf, the page reserved at the start becomes both root and leaf.
  // Otherwise it is given back and a tree of several nodes is built.
  if (leafFit(names, leafWidths(kTagNameLength, hint), kTagNameLength, ' ') == names.size()) {
    Node leafRoot;
    leafRoot.offset = directoryPage;
    leafRoot.attributes = node::kRootBit | node::kLeafBit;
    leafRoot.entries = Entries::of(names);
    writeNodePage(*store_, leafRoot, kTagNameLength, ' ', hint);
  } else {
    store_->release(directoryPage);
    root = Tree::build(*store_, kTagNameLength, ' ', hint, names);
  }
  writeTagHeader(*store_, 0, directoryHeader(root));
  loadDirectory();
  batch.commit();
}

}  // namespace voltrell::engine::cdx

namespace voltrell::engine {

std::unique_ptr<TableIndex> openStructuralIndex(const IndexContext& context) {
  return std::make_unique<cdx::CdxIndex>(context, false);
}

namespace {

// Fills a new index by `fill` at the replacement path (exclusive, no in-flight mark), syncs
// it and renames it over context.path; without a replacement path it is filled in place. A
// failure removes the staged file and leaves the one that was there.
void writeStaged(const IndexContext& context, const std::function<void(cdx::CdxIndex&)>& fill) {
  FileSystem& fs = cdx::fileSystemOf(context);
  const bool staged = !context.replacement.empty();
  IndexContext target = context;
  if (staged) {
    target.path = context.replacement;
    // Without a replacement path, createTags works in place on the staging file instead of staging
    // a second time.
    target.replacement.clear();
    target.mode = OpenMode::Exclusive;  // nobody else reads the staging file
    target.staging = true;
  }
  try {
    // The index lives inside the try block, so its file is closed before the handler removes it.
    cdx::CdxIndex index(target, true);
    fill(index);
    if (staged) {
      // If `fill` had no tags to create, this is the only sync the new file gets before the
      // rename.
      index.store().sync();
      fs.rename(target.path, context.path);
    }
  } catch (...) {
    if (staged) cdx::removeQuietly(fs, target.path);
    throw;
  }
  if (staged) fs.syncFolder(context.path.parent_path());
}

}  // namespace

// All or nothing: one tag that fails removes the staged file and the error reaches the caller. The
// index is then opened again by the caller's own context, as the staging one was exclusive.
std::unique_ptr<TableIndex> createStructuralIndex(const IndexContext& context,
                                                  const std::vector<TagSpec>& tags,
                                                  const RecordSource& records) {
  writeStaged(context, [&](cdx::CdxIndex& index) { index.createTags(tags, records); });
  return openStructuralIndex(context);
}

std::vector<std::string> writeStructuralIndex(const IndexContext& context,
                                              const std::vector<TagSpec>& tags,
                                              const RecordSource& records) {
  std::vector<std::string> unbuilt;
  writeStaged(context, [&](cdx::CdxIndex& index) {
    for (const TagSpec& tag : tags) {
      try {
        // One call for each tag, at the cost of a pass over the records each time, so that a bad
        // expression or name loses only its own tag. Other errors are passed on and abandon the
        // whole file.
        index.createTags({tag}, records);
      } catch (const EngineError& e) {
        if (e.number() != static_cast<int>(ErrorNumber::BadExpression) &&
            e.number() != static_cast<int>(ErrorNumber::InvalidValue))
          throw;
        unbuilt.push_back("tag " + toUpper(tag.name) + " (" + e.message() + ")");
      }
    }
  });
  return unbuilt;
}

}  // namespace voltrell::engine

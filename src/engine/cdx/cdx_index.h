#pragma once
// The structural .CDX of a table: the tag directory and its tags over one PageStore. Every
// record write becomes one batch under the index lock; creating a tag bulk-loads it from
// the sorted keys; rebuild writes the whole file afresh (the repair of a damaged index).
// Creating, deleting and rebuilding tags work on a new file at the context's replacement
// path when it has one, renamed over the index only once complete and synced.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cdx/btree.h"
#include "engine/cdx/cdx_tag.h"
#include "engine/cdx/page_store.h"
#include "engine/cdx/tag_keys.h"
#include "engine/cdx/tree_build.h"
#include "engine/table_index.h"

namespace voltrell::engine::cdx {

class CdxIndex : public TableIndex {
 public:
  // Opens the file at context.path; `create` writes a new empty index there first.
  CdxIndex(const IndexContext& context, bool create);

  std::vector<TagInfo> tags() const override;
  TagOrder& tag(std::string_view name) override;
  void recordAppended(std::uint32_t recno, const RecordView& record) override;
  void recordReplaced(std::uint32_t recno, const RecordView& before,
                      const RecordView& after) override;
  bool keysDiffer(const RecordView& before, const RecordView& after) override;
  void beginBatch() override;
  void endBatch(bool commit) override;
  void beginChange() override;
  void endChange(bool commit) override { store_->endWrite(commit); }
  void writeDeferred() override { store_->writeDeferred(); }
  void createTags(const std::vector<TagSpec>& specs, const RecordSource& records) override;
  void createTag(const TagSpec& spec, const RecordSource& records) { createTags({spec}, records); }
  void deleteTag(std::string_view name) override;
  std::vector<std::string> rebuild(const RecordSource& records) override;

  // Where unique tags read other records from (default: the table file beside the index).
  void setRecordReader(RecordSource records) { records_ = std::move(records); }

  PageStore& store() { return *store_; }
  const std::vector<Field>& fields() const { return *context_.fields; }
  const LetterCase& letters() const { return LetterCase::ofMark(context_.codePageMark); }
  CdxTag& cdxTag(std::string_view name);
  std::vector<CdxTag*> liveTags();
  // Re-reads the directory when another process changed the file (inside a read section).
  void refresh();

 private:
  void writeEmptyFile();
  void loadDirectory();
  CdxTag* findTag(std::string_view name);
  void freeTag(CdxTag& tag);
  void retire(CdxTag* tag);
  // The leaves of each tag filled from its sorted keys, the tags at the same time.
  std::vector<PackedLeaves> packAll(const std::vector<PreparedTag>& prepared,
                                    const std::vector<Entries>& keys) const;
  std::uint32_t buildTag(const PreparedTag& tag, PackedLeaves leaves);
  // Empties the file and writes these tags and a directory naming them.
  void writeAfresh(const std::vector<PreparedTag>& prepared, std::vector<PackedLeaves> leaves);
  // Runs `change` on a new file at the replacement path (a copy of the index, or empty),
  // then syncs it and renames it over the index; on failure the old file is used again as
  // it was and the new one is removed. Without a replacement path, `change` runs in place and
  // the file is synced after it.
  void rewriteBeside(bool fromCopy, const std::function<void()>& change);

  IndexContext context_;
  std::unique_ptr<PageStore> store_;
  std::vector<std::unique_ptr<CdxTag>> tags_;  // in header-offset order
  std::vector<std::unique_ptr<CdxTag>> retired_;
  std::uint64_t loadedEpoch_ = 0;
  std::uint32_t recordHint_ = 1;
  RecordSource records_;
};

}  // namespace voltrell::engine::cdx

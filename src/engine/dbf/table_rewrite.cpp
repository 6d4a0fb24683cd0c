// Table: pack, zap and adding a field. The new table, memo and index files are written
// beside the old ones under staging names and moved into place as one committed rename
// set, so a failure or a kill leaves the old table or the new one, each whole.

#include "engine/dbf/dbf_format.h"
#include "engine/dbf/rewrite_journal.h"
#include "engine/dbf/table_files.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"
#include "engine/io/file_util.h"

namespace voltrell::engine {
namespace {

// A forward scan costs one read per 512 records. Output is gathered until it reaches 1 MiB: with
// 100-byte records the 10486th brings the buffer to 1,048,600 bytes and triggers the write.
constexpr std::size_t kChunkRecords = 512;
constexpr std::size_t kFlushBytes = 1 << 20;

// Reads records 1..count of a table file in chunks.
class ChunkReader {
 public:
  // Keeps references only, so the file, header and path must outlive the reader.
  ChunkReader(File& file, const dbf::TableHeader& header, const std::filesystem::path& path)
      : file_(file), header_(header), path_(path) {}
  // `n` must lie in 1..recordCount. A miss loads a chunk starting at `n`, cut at the last record:
  // of 1000 records, record(1) loads 1 to 512 and record(513) the remaining 488. The span points
  // into the buffer and holds only until a call that loads another chunk.
  std::span<const std::uint8_t> record(std::uint32_t n) {
    if (n < first_ || n >= first_ + loaded_) {
      first_ = n;
      loaded_ = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(kChunkRecords, header_.recordCount - n + 1));
      buffer_.resize(std::size_t{loaded_} * header_.recordLength);
      io::readExactly(file_, header_.headerLength + std::uint64_t{n - 1} * header_.recordLength,
                      buffer_, path_, "record " + std::to_string(n));
    }
    return std::span<const std::uint8_t>(buffer_).subspan(
        std::size_t{n - first_} * header_.recordLength, header_.recordLength);
  }

 private:
  File& file_;
  const dbf::TableHeader& header_;
  const std::filesystem::path& path_;
  std::vector<std::uint8_t> buffer_;
  std::uint32_t first_ = 0;
  std::uint32_t loaded_ = 0;
};

const Field* fieldByName(const std::vector<Field>& fields, const std::string& name) {
  for (const Field& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace

// Builds the new files from `target`, commits them, then reopens this Impl on them. Old user
// fields must keep their names and offsets in `target`, since values are carried over by both.
// Until the commit, the handle still works on the old files.
void Table::Impl::rewrite(const dbf::TableHeader& target, bool dropDeleted, bool dropAll,
                          bool backups) {
  if (header.version == 0x83 || header.version == 0x8B)
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::Unsupported,
                      "Tables with a .DBT memo file cannot be rewritten", path.string());
  // The backups and the index are copied from the files, so what is held in memory has to reach
  // them first.
  writeHeld();
  FileSystem& files = *fs;
  const auto memoPath = dbf::sidecarPath(files, path, dbf::Sidecar::Memo);
  const auto indexPath = dbf::sidecarPath(files, path, dbf::Sidecar::Index);
  std::vector<dbf::Rename> renames;
  // Noted before the file is created, so the failure path below also removes a half-written one.
  auto stage = [&](const std::filesystem::path& final) {
    renames.push_back({dbf::stagingPath(final), final});
    return renames.back().from;
  };
  const std::uint32_t count = header.recordCount;
  // A copy, because `target` may be this table's own header, which must keep describing the old
  // records during the loop. The count restarts at 0 and grows with each record kept.
  dbf::TableHeader h = target;
  h.recordCount = 0;
  h.lastUpdate = engineToday();
  if (h.lastUpdate.isEmpty()) h.lastUpdate = headerDateOnDisk;
  const bool withMemo = h.hasMemoFields();
  if (h.foxFamily())
    h.flags =
        static_cast<std::uint8_t>((h.flags & ~dbf::kFlagMemo) | (withMemo ? dbf::kFlagMemo : 0));

  std::unique_ptr<File> out;
  try {
    if (backups) {
      io::copyFile(files, path, stage(dbf::sidecarPath(files, path, dbf::Sidecar::TableBackup)));
      if (memo)
        io::copyFile(files, memoPath,
                     stage(dbf::sidecarPath(files, path, dbf::Sidecar::MemoBackup)));
    }
    std::unique_ptr<fpt::MemoFile> memoOut;
    // Only blocks that a kept record points at are copied into it, so unreferenced ones are left
    // behind.
    if (withMemo)
      memoOut = fpt::MemoFile::create(files, stage(memoPath),
                                      memo ? static_cast<int>(memo->blockSize()) : 64, false);
    const auto dbfNew = dbf::stagingPath(path);
    out = files.open(dbfNew, OpenFlags::CreateOrReplace);
    // This handle becomes the table's own after the commit, so it takes the open lock before the
    // file gets the table's name.
    if (!out->tryLock(dbf::kOpenLock, 1, LockType::Exclusive))
      throw EngineError(ErrorKind::Locked, ErrorNumber::FileInUse, "File is in use by another user",
                        dbfNew.string());

    dbf::RecordCodec outCodec(h.fields, h.memoPointerWidth());
    const Field* oldNulls = header.nullFlags();
    // _NullFlags comes last, so the bytes before it are the deletion flag and the user fields.
    const std::size_t userBytes = oldNulls ? oldNulls->offset : header.recordLength;
    const bool sameLayout =
        h.recordLength == header.recordLength && h.fields.size() == header.fields.size();
    ChunkReader reader(*dbf, header, path);
    std::vector<std::uint8_t> buffer;
    std::uint64_t at = h.headerLength;
    for (std::uint32_t n = 1; n <= count && !dropAll; ++n) {
      auto old = reader.record(n);
      if (dropDeleted && old[0] == dbf::kDeleted) continue;
      std::vector<std::uint8_t> rec;
      if (sameLayout) {
        rec.assign(old.begin(), old.end());
      } else {
        // The blank record supplies the added field and a fresh _NullFlags; the old bytes then
        // cover the rest.
        rec = outCodec.blankRecord(h.recordLength);
        std::copy_n(old.begin(), userBytes, rec.begin());
        // Null bits may sit elsewhere in the new _NullFlags, so they are carried over by field
        // name.
        for (const Field& f : header.fields) {
          if (f.nullBit < 0) continue;
          if (const Field* nf = fieldByName(h.fields, f.name))
            outCodec.setNull(*nf, codec->isNull(f, old), rec);
        }
        // The length bit lives in _NullFlags too; encoding the stored value again sets it in its
        // new place.
        for (const Field& f : header.fields)
          if (f.varLengthBit >= 0 && !codec->isNull(f, old)) {
            const Field* nf = fieldByName(h.fields, f.name);
            outCodec.encode(*nf, std::string(codec->stored(f, old)), rec);
          }
      }
      // Copied pointers still refer to the old memo file, so each is replaced, in an unchanged
      // layout as well. Pointer 0 means no memo and stays 0.
      for (const Field& f : header.fields) {
        if (!f.isMemoLike()) continue;
        const Field* nf = fieldByName(h.fields, f.name);
        std::uint32_t block = codec->memoPointer(f, old);
        std::uint32_t moved = 0;
        if (block != 0) {
          fpt::MemoBlock data = memo->read(block);
          moved = memoOut->store(data.data, data.type, 0);
        }
        outCodec.setMemoPointer(*nf, moved, rec);
      }
      buffer.insert(buffer.end(), rec.begin(), rec.end());
      ++h.recordCount;
      if (buffer.size() >= kFlushBytes) {
        io::writeBytes(*out, at, buffer);
        at += buffer.size();
        buffer.clear();
      }
    }
    // The marker also keeps this last write from being empty when no record was kept.
    buffer.push_back(dbf::kEndOfFile);
    io::writeBytes(*out, at, buffer);
    // Written after the records because the count is known only now: 5 records with 2 deleted pack
    // to a count of 3.
    io::writeBytes(*out, 0, h.serialize());
    out->sync();
    if (memoOut) memoOut->sync();

    // Copying the old index brings its tags along; their entries are then rebuilt, as dropping
    // records renumbers those that follow.
    if (index) {
      const auto indexNew = stage(indexPath);
      io::copyFile(files, indexPath, indexNew);
      // The staging copy is rebuilt in place: nothing else reads it before the commit.
      auto rebuilt = openStructuralIndex(IndexContext{
          fs, indexNew, &h.fields, OpenMode::Exclusive, false, h.codePageMark, {}, true});
      ChunkReader newRecords(*out, h, dbfNew);
      rebuilt->rebuild([&](std::uint32_t n, RecordView& view) {
        if (n < 1 || n > h.recordCount) return false;
        view = RecordView{&h.fields, newRecords.record(n)};
        return true;
      });
    }
    // Added last, so until here the staged table is not in the list and the handler removes it by
    // name.
    renames.push_back({dbfNew, path});
  } catch (const EngineError&) {
    // Closes the staged table before it is deleted.
    out.reset();
    for (const auto& r : renames) {
      try {
        files.remove(r.from);
      } catch (const EngineError&) {
        // Leftovers are removed at the next opening.
      }
    }
    files.remove(dbf::stagingPath(path));
    throw;
  }

  dbf::commitRenames(files, path, renames);
  // Dropping the index destroys the tag `order` points to, so its name is kept to find the same
  // tag in the reopened index.
  const std::string orderName = order ? order->info().name : std::string();
  dropIndex();
  memo.reset();
  dbf = std::move(out);
  // Read before `h` is moved from on the next line.
  headerDateOnDisk = h.lastUpdate;
  setHeader(std::move(h));
  openSidecars();
  if (!orderName.empty() && index) useOrder(&index->tag(orderName));
}

// Record numbers can change, so the cursor goes to the top rather than back to its old number.
void Table::pack() {
  impl_->requireExclusive("Pack");
  impl_->rewrite(impl_->header, true, false, false);
  goTop();
}

void Table::zap() {
  impl_->requireExclusive("Zap");
  impl_->rewrite(impl_->header, false, true, false);
  goTop();
}

// withField() rejects a bad or duplicate field before any file is touched. Of the three rewrites,
// this one keeps backups of the old table and memo file.
void Table::addField(const FieldSpec& field) {
  impl_->requireExclusive("Adding a field");
  impl_->rewrite(impl_->header.withField(field), false, false, true);
  goTop();
}

}  // namespace voltrell::engine

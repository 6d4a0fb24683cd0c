// Table: creating and opening (with the open lock, the recovery of an interrupted rewrite
// and the repair of an index a dead writer left), the structure, and reading field values of
// the current record.

#include <algorithm>

#include "engine/dbf/crash_repair.h"
#include "engine/dbf/dbf_format.h"
#include "engine/dbf/record_undo.h"
#include "engine/dbf/rewrite_journal.h"
#include "engine/dbf/table_files.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"
#include "engine/fpt/memo_format.h"
#include "engine/io/byte_order.h"
#include "engine/io/file_util.h"
#include "engine/text_case.h"

namespace voltrell::engine {
namespace {

[[noreturn]] void fileInUse(const std::filesystem::path& path) {
  throw EngineError(ErrorKind::Locked, ErrorNumber::FileInUse, "File is in use by another user",
                    path.string());
}

// Returns the table's file with the open lock held, after clearing up any interrupted rewrite. The
// lock is tried once, without waiting; a refusal is reported as FileInUse.
std::unique_ptr<File> openLocked(FileSystem& fs, const std::filesystem::path& path, bool readOnly,
                                 LockType lock) {
  for (int attempt = 0;; ++attempt) {
    auto file = fs.open(path, readOnly ? OpenFlags::ReadOnly : OpenFlags::ReadWrite);
    // Attempts 0, 1 and 2 look for leftovers and recover; the fourth skips the test and opens what
    // is there, so leftovers that cannot be cleared do not keep the loop going.
    if (attempt < 3 && dbf::rewriteInterrupted(fs, path)) {
      // Recovery moves and deletes files, so it needs the exclusive lock even when the caller
      // wants only to read; a read-only opening takes a second, writable handle for it. The guard
      // closes at the end of this block, before the next attempt opens the path afresh.
      auto guard = readOnly ? fs.open(path, OpenFlags::ReadWrite) : std::move(file);
      if (!guard->tryLock(dbf::kOpenLock, 1, LockType::Exclusive)) fileInUse(path);
      dbf::recoverRewrite(fs, path);
      continue;  // the file at `path` may be another one now
    }
    if (!file->tryLock(dbf::kOpenLock, 1, lock)) fileInUse(path);
    return file;
  }
}

}  // namespace

EngineSettings& engineSettings() {
  // One instance serves the whole process, built on the first call; callers get a reference and
  // change the shared settings through it.
  static EngineSettings settings;
  return settings;
}

Date engineToday() {
  return engineSettings().today ? engineSettings().today() : Date::localToday();
}

// Rebuilds everything derived from the header. The header is assigned first because the codec
// keeps a reference to header.fields, and the blank record comes from that codec. The buffers go
// back to blank since their old bytes may follow another layout; a pending record is dropped here,
// not written.
void Table::Impl::setHeader(dbf::TableHeader newHeader) {
  header = std::move(newHeader);
  codec = std::make_unique<dbf::RecordCodec>(header.fields, header.memoPointerWidth());
  blank = codec->blankRecord(header.recordLength);
  countsUp = std::any_of(header.fields.begin(), header.fields.end(),
                         [](const Field& f) { return f.isAutoIncrement(); });
  record = blank;
  keyRecord = blank;
  keyOffsets.clear();
  recordPending = false;
  dropReadAhead();
}

IndexContext Table::Impl::indexContext(const std::filesystem::path& indexPath,
                                       const std::vector<Field>& fields) const {
  // In exclusive use tag changes and rebuilds replace the file by rename (no other opener
  // holds it); in shared use they change it in place under the index lock.
  const bool replaces = mode == OpenMode::Exclusive && !readOnly;
  // An empty path stands for changing the index in place, as in shared or read-only use.
  const auto replacement = replaces ? dbf::stagingPath(indexPath) : std::filesystem::path();
  return IndexContext{fs, indexPath, &fields, mode, readOnly, header.codePageMark, replacement};
}

void Table::Impl::openSidecars() {
  memo.reset();
  if (header.hasMemoFields()) {
    // Versions 0x83 and 0x8B take the old memo file in any case. Other tables outside the Fox
    // family, except version 0xF5, take it only when no file exists under the newer memo name; the
    // rest use the newer one.
    const bool dbt = header.version == 0x83 || header.version == 0x8B ||
                     (!header.foxFamily() && header.version != 0xF5 &&
                      !fs->exists(dbf::sidecarPath(*fs, path, dbf::Sidecar::Memo)));
    auto memoPath = dbf::sidecarPath(*fs, path, dbt ? dbf::Sidecar::OldMemo : dbf::Sidecar::Memo);
    if (!fs->exists(memoPath))
      throw EngineError(ErrorKind::NotFound, ErrorNumber::FileNotFound, "Memo file missing",
                        memoPath.string());
    memo = fpt::MemoFile::open(*fs, memoPath, readOnly, shared(),
                               dbt ? fpt::Dialect::Dbt : fpt::Dialect::Fpt);
  }
  openIndex(openForRepair);
}

// Drops the present index first, so a failure leaves none attached. With allowBroken, a damaged or
// missing index does not stop the opening: the error text and what can be salvaged are kept in
// brokenIndex.
void Table::Impl::openIndex(bool allowBroken) {
  dropIndex();
  brokenIndex.reset();
  if (!(header.flags & dbf::kFlagCdx)) return;
  auto indexPath = dbf::sidecarPath(*fs, path, dbf::Sidecar::Index);
  // Outside the Fox family the flag alone does not demand an index, so a missing file means the
  // table has none. A Fox table goes on and fails below.
  if (!header.foxFamily() && !fs->exists(indexPath)) return;
  try {
    index = openStructuralIndex(indexContext(indexPath, header.fields));
  } catch (const EngineError& e) {
    // A missing file counts as damage like a corrupt one. Other errors, such as a refused lock,
    // are passed on even in an opening for repair.
    const bool damaged =
        e.number() == static_cast<int>(ErrorNumber::IndexCorrupt) || !fs->exists(indexPath);
    if (!allowBroken || !damaged) throw;
    brokenIndex =
        BrokenIndex{e.what(), salvageStructuralIndex(indexContext(indexPath, header.fields))};
  }
}

std::unique_ptr<Table> Table::open(const std::filesystem::path& path, const OpenOptions& options) {
  // Kept outside the loop so that what the first pass repaired is still known when the second pass
  // opens the table. There are at most two passes, as the second does not look for a dead writer.
  std::string repaired;
  // An opening for repair leaves the index to reindex(); any other first looks for a dead
  // writer's mark and, finding one, lets go of the table to rebuild the index and opens again.
  for (bool lookForDeadWriter = !options.repairIndex;; lookForDeadWriter = false) {
    auto impl = std::make_unique<Impl>();
    impl->fs = options.fileSystem != nullptr ? options.fileSystem : &FileSystem::real();
    impl->path = path;
    impl->mode = options.mode;
    impl->readOnly = options.readOnly;
    impl->openForRepair = options.repairIndex;
    // A read-only opening takes the shared lock even in exclusive mode, so several readers can
    // hold the table together.
    const LockType lock = options.mode == OpenMode::Exclusive && !options.readOnly
                              ? LockType::Exclusive
                              : LockType::Shared;
    impl->dbf = openLocked(*impl->fs, path, options.readOnly, lock);
    auto readHeader = [&] {
      const std::uint64_t size = impl->dbf->size();
      auto start = io::readBytes(*impl->dbf, 0, dbf::kHeaderSize);
      // The header gives its own length, so it is read twice: the fixed part for the two length
      // bytes, then the whole. A file shorter than the fixed part gives length 0, and max() still
      // asks for kHeaderSize bytes; parse() gets whatever was there.
      std::size_t headerLength =
          start.size() == dbf::kHeaderSize ? io::getLe(start, dbf::kOffHeaderLength, 2) : 0;
      auto bytes = io::readBytes(*impl->dbf, 0, std::max(headerLength, dbf::kHeaderSize));
      impl->setHeader(dbf::TableHeader::parse(bytes, size, path));
      return dbf::countHeldInMemory(bytes);
    };
    // A count that a dead exclusive writer held in memory is set first: the records put back
    // and the tags rebuilt below are those of every whole record in the file.
    if (readHeader()) {
      const bool cdx = impl->header.foxFamily() || (impl->header.flags & dbf::kFlagCdx) != 0;
      const std::string settled = dbf::settleCountHeldInMemory(
          *impl->fs, path, *impl->dbf, options.readOnly, impl->header,
          cdx ? dbf::kHeaderLock : dbf::kLegacyLockBase, engineToday());
      // The header is read again because the settled count differs from the one parsed before, and
      // restoreTornRecords checks record numbers against header.recordCount.
      if (!settled.empty()) {
        repaired += (repaired.empty() ? "" : "; ") + settled;
        readHeader();
      }
    }
    if (lookForDeadWriter) {
      // Records that a writer died in the middle of go back first: the tags are then
      // rebuilt, where they need to be, from whole records.
      if (const std::uint32_t restored = dbf::restoreTornRecords(*impl->fs, path, impl->header)) {
        repaired = std::to_string(restored) + (restored == 1 ? " record" : " records") + " of " +
                   path.string() +
                   " put back as before a write that a program stopped in the middle of";
      }
    }
    if (lookForDeadWriter && dbf::indexLeftByDeadWriter(*impl->fs, path, impl->header)) {
      // The file system is not owned by impl, so this reference outlives the reset. The reset
      // closes the table and with it gives up the open lock, which would otherwise stand in the
      // way of the repair.
      FileSystem& fs = *impl->fs;
      impl.reset();
      const std::string rebuilt = dbf::repairAfterDeadWriter(fs, path);
      repaired += (repaired.empty() || rebuilt.empty() ? "" : "; ") + rebuilt;
      continue;
    }
    impl->headerDateOnDisk = impl->header.lastUpdate;
    impl->openSidecars();
    impl->repairNotice = repaired;
    std::unique_ptr<Table> table(new Table(std::move(impl)));
    table->goTop();
    // The log is called only once the table is open and positioned, so a repair followed by a
    // failed opening is not reported here.
    if (!repaired.empty() && engineSettings().repairLog) engineSettings().repairLog(repaired);
    return table;
  }
}

std::unique_ptr<Table> Table::create(const std::filesystem::path& path,
                                     const std::vector<FieldSpec>& fields,
                                     const CreateOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->fs = options.fileSystem != nullptr ? options.fileSystem : &FileSystem::real();
  impl->path = path;
  impl->mode = OpenMode::Exclusive;
  FileSystem& fs = *impl->fs;
  dbf::TableHeader header = dbf::TableHeader::build(fields, options.codePageMark);
  if (dbf::isContainerPath(path)) header.flags |= dbf::kFlagContainer;
  header.lastUpdate = engineToday();

  // An existing file is opened as it is, not replaced, so the lock is tried while its contents are
  // still whole. If another user has it, the call fails before truncate() has destroyed anything.
  impl->dbf = fs.open(path, fs.exists(path) ? OpenFlags::ReadWrite : OpenFlags::CreateNew);
  if (!impl->dbf->tryLock(dbf::kOpenLock, 1, LockType::Exclusive)) fileInUse(path);
  impl->dbf->truncate(0);
  // Sidecars of an earlier table under this name would otherwise be taken for the new table's own.
  fs.remove(dbf::sidecarPath(fs, path, dbf::Sidecar::Index));
  fs.remove(dbf::sidecarPath(fs, path, dbf::Sidecar::Memo));
  if (header.hasMemoFields())
    impl->memo = fpt::MemoFile::create(fs, dbf::sidecarPath(fs, path, dbf::Sidecar::Memo),
                                       options.memoBlockSize, false);
  // A new table is its header followed directly by the end-of-file byte, with no records between.
  auto bytes = header.serialize();
  bytes.push_back(dbf::kEndOfFile);
  io::writeBytes(*impl->dbf, 0, bytes);
  // The date has to be copied before the next line moves the header away.
  impl->headerDateOnDisk = header.lastUpdate;
  impl->setHeader(std::move(header));
  std::unique_ptr<Table> table(new Table(std::move(impl)));
  table->goTop();
  return table;
}

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Table::~Table() {
  try {
    impl_->writeHeldCount();
  } catch (const EngineError&) {
    // The mark stays: the next opening sets the count from the records in the file.
  }
}

const std::filesystem::path& Table::path() const { return impl_->path; }
std::uint8_t Table::version() const { return impl_->header.version; }
std::uint8_t Table::codePageMark() const { return impl_->header.codePageMark; }
std::uint8_t Table::flags() const { return impl_->header.flags; }
// The date known to be in the file, which is kept apart from header.lastUpdate.
Date Table::lastUpdate() const { return impl_->headerDateOnDisk; }
std::string Table::containerBacklink() const { return impl_->header.backlink; }
const std::vector<Field>& Table::fields() const { return impl_->header.fields; }
OpenMode Table::mode() const { return impl_->mode; }
const std::string& Table::repairNotice() const { return impl_->repairNotice; }

namespace {

// Field names are short: comparing them byte by byte here costs less than a call to memcmp.
bool sameName(const std::string& fieldName, std::string_view name) {
  if (fieldName.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (fieldName[i] != name[i]) return false;
  return true;
}

}  // namespace

// Looks for an exact match first, starting at `from` and wrapping round: with 5 fields and from =
// 3 the order is 3, 4, 0, 1, 2. A caller that reads fields in order can pass the next index and
// hit at once. A `from` past the end starts at 0. Only when no name matches exactly is letter case
// ignored, and then the first such field wins.
const Field& Table::Impl::fieldNamed(std::string_view name, std::size_t from) const {
  const std::size_t count = header.fields.size();
  std::size_t i = from < count ? from : 0;
  for (std::size_t seen = 0; seen < count; ++seen) {
    const Field& f = header.fields[i];
    if (f.name.data() == name.data() || sameName(f.name, name)) return f;  // often from fields()
    if (++i == count) i = 0;
  }
  for (const Field& f : header.fields)
    if (equalIgnoringCase(f.name, name)) return f;
  throw EngineError(ErrorKind::NotFound, ErrorNumber::FieldNotFound,
                    "Field not found: " + std::string(name), path.string());
}

const Field& Table::field(std::string_view name) const { return impl_->fieldNamed(name); }

bool Table::hasField(std::string_view name) const {
  return std::any_of(impl_->header.fields.begin(), impl_->header.fields.end(),
                     [&](const Field& f) { return equalIgnoringCase(f.name, name); });
}

void Table::setContainerBacklink(std::string_view container) {
  impl_->requireExclusive("Changing the container link");
  if (!impl_->header.foxFamily())
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::Unsupported,
                      "Older tables have no container link", impl_->path.string());
  if (container.size() > dbf::kBacklinkSize)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                      "Container name over 263 bytes", std::string(container));
  // The whole fixed-size area is written, filled up with zeros, so a shorter name leaves nothing
  // of a longer one behind.
  std::vector<std::uint8_t> bytes(dbf::kBacklinkSize, 0);
  std::copy(container.begin(), container.end(), bytes.begin());
  // The link follows the descriptors and one terminator byte. With the DBF format's 32-byte header
  // and 32-byte descriptors, three fields put it at 32 + 96 + 1 = 129.
  const std::uint64_t at =
      dbf::kHeaderSize + dbf::kDescriptorSize * impl_->header.fields.size() + 1;
  io::writeBytes(*impl_->dbf, at, bytes);
  // Changed only after the write went through, so a failed write leaves the old link in memory.
  impl_->header.backlink = std::string(container);
}

Value Table::Impl::valueOf(const Field& field, const std::vector<std::uint8_t>& bytes) const {
  if (!field.isMemoLike()) return codec->decode(field, bytes);
  // NULL is tested before the pointer, so a NULL memo gives Null while a memo with block 0, which
  // has no contents, gives an empty string.
  if (codec->isNull(field, bytes)) return Null{};
  const std::uint32_t block = codec->memoPointer(field, bytes);
  if (block == 0) return std::string();
  if (!memo) io::throwCorrupt(ErrorNumber::MemoCorrupt, path, "Memo field without a memo file");
  return memo->read(block).data;
}

Value Table::get(std::string_view name) const {
  const Field& f = impl_->fieldNamed(name);
  return impl_->valueOf(f, impl_->bytesFor(f));
}

std::string Table::text(std::string_view name) const {
  const Field& f = impl_->fieldNamed(name);
  if (impl_->eof) return {};
  const std::vector<std::uint8_t>& bytes = impl_->bytesFor(f);
  // Character fields skip decoding and come back as stored. A NULL one falls through to valueOf
  // and ends as empty text.
  if (f.type == FieldType::Character && !impl_->codec->isNull(f, bytes))
    return impl_->codec->stored(f, bytes);
  Value value = impl_->valueOf(f, bytes);
  if (auto s = std::get_if<std::string>(&value)) return std::move(*s);
  if (std::holds_alternative<Null>(value)) return {};
  // These types are already text in the record, so their stored form is returned rather than one
  // made from the value. NULL has been dealt with above.
  if (f.type == FieldType::Numeric || f.type == FieldType::Float || f.type == FieldType::Logical ||
      f.type == FieldType::Date)
    return impl_->codec->stored(f, bytes);
  if (auto i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  // A width of 40 leaves ample room for ordinary values; one that still does not fit gives empty
  // text. For a DateTime, below, only the date part is returned.
  if (auto d = std::get_if<double>(&value))
    return dbf::formatNumeric(*d, 40, f.decimals).value_or("");
  if (auto t = std::get_if<DateTime>(&value)) return t->date.dtos();
  return {};
}

// A DateTime loses its time here, and NULL becomes an empty date; a caller that must tell NULL
// from a blank date needs isNull().
Date Table::date(std::string_view name) const {
  Value value = get(name);
  if (auto d = std::get_if<Date>(&value)) return *d;
  if (auto t = std::get_if<DateTime>(&value)) return t->date;
  if (std::holds_alternative<Null>(value)) return Date();
  throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                    "Field is not a date: " + std::string(name), impl_->path.string());
}

bool Table::logical(std::string_view name) const {
  Value value = get(name);
  if (auto b = std::get_if<bool>(&value)) return *b;
  // NULL reads as false, just as number() reads it as 0.
  if (std::holds_alternative<Null>(value)) return false;
  throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                    "Field is not logical: " + std::string(name), impl_->path.string());
}

double Table::number(std::string_view name) const {
  Value value = get(name);
  if (auto d = std::get_if<double>(&value)) return *d;
  // A double holds integers exactly up to 2^53; beyond that they are rounded, so 9007199254740993
  // comes back as 9007199254740992. get() keeps the integer.
  if (auto i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (std::holds_alternative<Null>(value)) return 0;
  throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                    "Field is not numeric: " + std::string(name), impl_->path.string());
}

bool Table::isNull(std::string_view name) const {
  // Past the last record the answer is false before the name is looked up, so an unknown name
  // raises no error there, whereas text() looks the name up first.
  if (impl_->eof) return false;
  const Field& f = impl_->fieldNamed(name);
  return impl_->codec->isNull(f, impl_->bytesFor(f));
}

RecordView Table::record() const { return impl_->view(impl_->current()); }

}  // namespace voltrell::engine

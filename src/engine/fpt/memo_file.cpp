/*
 * Reads and appends memo values in a file of fixed-size blocks, where a record refers to a value
 * by its first block's number. A new value goes to the next free block and earlier blocks are not
 * overwritten; next-free is kept in the file header, or in exclusive use in memory until flush
 * writes it. Appends can be collected in memory between holdAppends and writeHeld or dropHeld, and
 * read finds them there meanwhile. Files of the Dbt dialect have no block headers to read and are
 * never written.
 */
#include "engine/fpt/memo_file.h"

#include <algorithm>
#include <chrono>

#include "engine/error.h"
#include "engine/fpt/memo_format.h"
#include "engine/io/byte_order.h"
#include "engine/io/file_util.h"
#include "engine/io/lock_retry.h"

namespace voltrell::engine::fpt {

MemoFile::MemoFile(std::unique_ptr<File> file, std::filesystem::path path, std::uint32_t blockSize,
                   bool shared, bool readOnly, Dialect dialect)
    : file_(std::move(file)),
      path_(std::move(path)),
      blockSize_(blockSize),
      shared_(shared),
      readOnly_(readOnly),
      dialect_(dialect) {}

void MemoFile::corrupt(const std::string& what) const {
  io::throwCorrupt(ErrorNumber::MemoCorrupt, path_, what);
}

// A Dbt file is marked read-only whatever the caller asked, and its header is not looked at. For
// the other dialect the block size is checked first, because later offsets multiply and divide by
// it.
std::unique_ptr<MemoFile> MemoFile::open(FileSystem& fs, const std::filesystem::path& path,
                                         bool readOnly, bool shared, Dialect dialect) {
  auto file = fs.open(path, readOnly ? OpenFlags::ReadOnly : OpenFlags::ReadWrite);
  if (dialect == Dialect::Dbt)
    return std::unique_ptr<MemoFile>(
        new MemoFile(std::move(file), path, kDbtBlockSize, shared, true, dialect));
  auto header = io::readBytes(*file, 0, kHeaderSize);
  if (header.size() < kHeaderSize)
    io::throwCorrupt(ErrorNumber::MemoCorrupt, path, "Memo file header truncated");
  std::uint32_t blockSize = io::getBe(header, kOffBlockSize, 2);
  if (blockSize == 0) io::throwCorrupt(ErrorNumber::MemoCorrupt, path, "Bad memo block size 0");
  std::uint32_t next = io::getBe(header, kOffNextFree, 4);
  if (next < firstUsableBlock(blockSize))
    io::throwCorrupt(ErrorNumber::MemoCorrupt, path,
                     "Memo next free block " + std::to_string(next) + " lies inside the header");
  std::unique_ptr<MemoFile> memo(
      new MemoFile(std::move(file), path, blockSize, shared, readOnly, dialect));
  // Must come before the first append: a header left behind by an unfinished exclusive use would
  // hand out blocks that already hold memos.
  if (!readOnly) memo->settleNextFree();
  return memo;
}

std::unique_ptr<MemoFile> MemoFile::create(FileSystem& fs, const std::filesystem::path& path,
                                           int blockSize, bool shared) {
  // Values from 1 to 32 count units of 512 bytes, larger ones count bytes: 8 gives 4096, 64 gives
  // 64, and 0 or less gives 1. The header keeps the size in two bytes, hence the limit, checked
  // before an existing file is emptied.
  std::uint32_t size = blockSize <= 0    ? 1u
                       : blockSize <= 32 ? static_cast<std::uint32_t>(blockSize) * 512u
                                         : static_cast<std::uint32_t>(blockSize);
  if (size > 0xFFFF)
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::InvalidValue,
                      "Memo block size over 65535", path.string());
  auto file = fs.open(path, OpenFlags::CreateOrReplace);
  std::vector<std::uint8_t> header(kHeaderSize, 0);
  io::putBe(header, kOffNextFree, 4, firstUsableBlock(size));
  io::putBe(header, kOffBlockSize, 2, size);
  io::writeBytes(*file, 0, header);
  return std::unique_ptr<MemoFile>(
      new MemoFile(std::move(file), path, size, shared, false, Dialect::Fpt));
}

MemoBlock MemoFile::read(std::uint32_t block) {
  if (block < firstUsableBlock(blockSize_))
    corrupt("Memo pointer " + std::to_string(block) + " lies inside the memo header");
  const std::uint64_t offset = std::uint64_t{block} * blockSize_;
  // Blocks from `first` on are not in the file yet, so they are served from memory. With 64-byte
  // blocks and `first` 10, block 12 begins at byte 128 of the held bytes.
  if (held_ && block >= held_->first) {
    const std::uint64_t at = offset - std::uint64_t{held_->first} * blockSize_;
    if (at + kBlockHeaderSize > held_->bytes.size())
      corrupt("Memo pointer " + std::to_string(block) + " lies past the end of the memo file");
    std::span<const std::uint8_t> head(held_->bytes.data() + at, kBlockHeaderSize);
    const std::uint64_t length = io::getBe(head, kOffBlockLength, 4);
    if (at + kBlockHeaderSize + length > held_->bytes.size())
      corrupt("Memo block " + std::to_string(block) + " is cut short");
    const auto* data = reinterpret_cast<const char*>(held_->bytes.data() + at + kBlockHeaderSize);
    return {static_cast<std::uint32_t>(io::getBe(head, kOffBlockType, 4)),
            std::string(data, length)};
  }
  // The size known from the last look suffices unless the memo reaches past it.
  if (offset + kBlockHeaderSize > knownSize_) knownSize_ = file_->size();
  if (dialect_ == Dialect::Dbt) return readDbt(block, knownSize_);
  if (offset + kBlockHeaderSize > knownSize_)
    corrupt("Memo pointer " + std::to_string(block) + " lies past the end of the memo file");
  // One read for the block header and a short memo; a second one for the rest of a long one.
  auto head = readCached(offset, kBlockHeaderSize + kFirstRead);
  if (head.size() < kBlockHeaderSize)
    corrupt("Memo pointer " + std::to_string(block) + " lies past the end of the memo file");
  MemoBlock result;
  result.type = io::getBe(head, kOffBlockType, 4);
  std::uint64_t length = io::getBe(head, kOffBlockLength, 4);
  // A length reaching past the known size may come from a file that has grown, so the size is
  // taken again before the length is cut to what the file holds. If the data begins at 968 in a
  // file of 1000 bytes, a length of 50 becomes 32. The inner min keeps the subtraction from
  // wrapping, and the cut keeps a damaged length from forcing a huge allocation below.
  if (offset + kBlockHeaderSize + length > knownSize_) {
    knownSize_ = file_->size();
    length = std::min<std::uint64_t>(length,
                                     knownSize_ - std::min(knownSize_, offset + kBlockHeaderSize));
  }
  const std::size_t inHead =
      std::min<std::size_t>(head.size() - kBlockHeaderSize, static_cast<std::size_t>(length));
  result.data.assign(head.begin() + kBlockHeaderSize,
                     head.begin() + static_cast<std::ptrdiff_t>(kBlockHeaderSize + inHead));
  if (inHead < length) {
    result.data.resize(static_cast<std::size_t>(length));
    std::size_t got = file_->readAt(offset + kBlockHeaderSize + inHead,
                                    std::as_writable_bytes(std::span(result.data).subspan(inHead)));
    // The file may deliver less than its size promised; the value then shrinks to the bytes really
    // read.
    result.data.resize(inHead + got);
  }
  return result;
}

// The value has no stored length: blocks are joined until the terminator, which is left out, or
// until the file ends. The empty-chunk test stops the loop when nothing more can be read although
// `size` promised it.
MemoBlock MemoFile::readDbt(std::uint32_t block, std::uint64_t size) {
  std::uint64_t offset = std::uint64_t{block} * kDbtBlockSize;
  if (offset >= size)
    corrupt("Memo pointer " + std::to_string(block) + " lies past the end of the memo file");
  MemoBlock result{kTypeText, {}};
  while (offset < size) {
    auto chunk = io::readBytes(*file_, offset, kDbtBlockSize);
    auto end = std::find(chunk.begin(), chunk.end(), kDbtTerminator);
    result.data.append(chunk.begin(), end);
    if (end != chunk.end() || chunk.empty()) break;
    offset += chunk.size();
  }
  return result;
}

std::vector<std::uint8_t> MemoFile::readCached(std::uint64_t offset, std::size_t count) {
  using Clock = std::chrono::steady_clock;
  // In shared use another process may write the file, so a chunk is trusted only for a short time;
  // in exclusive use it stays good until store() clears it.
  const bool fresh = !shared_ || Clock::now() - chunk_.readAt < kSharedChunkLife;
  if (!fresh || offset < chunk_.offset || offset + count > chunk_.offset + chunk_.bytes.size()) {
    chunk_.bytes = io::readBytes(*file_, offset, std::max(count, kChunkSize));
    chunk_.offset = offset;
    chunk_.readAt = Clock::now();
  }
  // Near the end of the file the chunk can be shorter than asked, so callers must check the size
  // of what they get.
  auto from = chunk_.bytes.begin() + static_cast<std::ptrdiff_t>(offset - chunk_.offset);
  auto available = static_cast<std::size_t>(chunk_.bytes.end() - from);
  return std::vector<std::uint8_t>(from,
                                   from + static_cast<std::ptrdiff_t>(std::min(count, available)));
}

std::uint32_t MemoFile::nextFree() {
  // The cached number must win in exclusive use, since the header may be behind it; 0 means not
  // known yet. In shared use the header is read each time, as others may have appended.
  if (!shared_ && cachedNextFree_ != 0) return cachedNextFree_;
  std::uint8_t bytes[4];
  io::readExactly(*file_, kOffNextFree, bytes, path_, "the memo header");
  std::uint32_t next = io::getBe(bytes, 0, 4);
  if (next < firstUsableBlock(blockSize_))
    corrupt("Memo next free block " + std::to_string(next) + " lies inside the header");
  return next;
}

void MemoFile::writeImage(std::uint64_t offset, const std::vector<std::uint8_t>& image) {
  io::writeBytes(*file_, offset, image);
}

std::uint32_t MemoFile::append(const std::vector<std::uint8_t>& image, std::uint32_t blocks) {
  io::ScopedLock lock(*file_, kAllocationLock, shared_, path_, "The memo file");
  std::uint32_t at = nextFree();
  // Added in 64 bits, because a 32-bit sum would wrap round to a low block number and pass the
  // test.
  if (std::uint64_t{at} + blocks > 0xFFFFFFFFull) corrupt("Memo file is full");
  if (held_) {
    // Each image fills whole blocks, so the held bytes stay in step with the block numbers given
    // out.
    held_->bytes.insert(held_->bytes.end(), image.begin(), image.end());
    cachedNextFree_ = at + blocks;
    headerBehind_ = true;
    return at;
  }
  // A failed write allocates nothing: next-free stays `at`, which exclusive use may still
  // owe the header.
  writeImage(std::uint64_t{at} * blockSize_, image);
  cachedNextFree_ = at + blocks;
  // In exclusive use the header follows when the file is flushed or closed; after a kill
  // the next opening takes next-free from the file's end (see settleNextFree).
  headerBehind_ = !shared_;
  // Written after the image and still under the lock: a failure between the two leaves the blocks
  // unclaimed instead of pointing next-free past missing data.
  if (shared_) writeNextFree(at + blocks);
  knownSize_ = std::max<std::uint64_t>(knownSize_, std::uint64_t{at} * blockSize_ + image.size());
  return at;
}

bool MemoFile::holds(std::uint32_t block, std::uint32_t type, std::string_view data) {
  if (block < firstUsableBlock(blockSize_)) return false;
  const std::uint64_t offset = std::uint64_t{block} * blockSize_;
  auto head = io::readBytes(*file_, offset, kBlockHeaderSize);
  if (head.size() < kBlockHeaderSize || io::getBe(head, kOffBlockType, 4) != type ||
      io::getBe(head, kOffBlockLength, 4) != data.size())
    return false;
  auto stored = io::readBytes(*file_, offset + kBlockHeaderSize, data.size());
  return std::equal(stored.begin(), stored.end(), data.begin(), data.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

std::uint32_t MemoFile::store(std::string_view data, std::uint32_t type, std::uint32_t oldBlock) {
  // The chunk may cover bytes about to be written, or have ended at the old end of the file.
  chunk_.bytes.clear();
  if (readOnly_ || dialect_ == Dialect::Dbt)
    throw EngineError(ErrorKind::Unsupported, ErrorNumber::ReadOnly, "Memo file cannot be written",
                      path_.string());
  if (data.empty()) return 0;
  if (data.size() > 0xFFFFFFFFu - kBlockHeaderSize) corrupt("Memo value too large");
  // An unchanged value keeps its block, so saving it again does not make the file grow.
  if (oldBlock != 0 && holds(oldBlock, type, data)) return oldBlock;
  const std::uint64_t used = kBlockHeaderSize + data.size();
  // Rounds up to whole blocks: with 64-byte blocks, 64 used bytes take 1 block and 65 take 2. The
  // rest of the last block stays zero.
  const auto blocks = static_cast<std::uint32_t>((used + blockSize_ - 1) / blockSize_);
  image_.assign(std::size_t{blocks} * blockSize_, 0);
  io::putBe(image_, kOffBlockType, 4, type);
  io::putBe(image_, kOffBlockLength, 4, data.size());
  std::copy(data.begin(), data.end(), image_.begin() + kBlockHeaderSize);
  return append(image_, blocks);
}

void MemoFile::writeNextFree(std::uint32_t next) {
  std::uint8_t bytes[4];
  io::putBe(bytes, 0, 4, next);
  io::writeBytes(*file_, kOffNextFree, bytes);
}

// Remembers next-free and the header's state so that both can be put back. Appends already held
// must be written or dropped first, since a new Held replaces them.
void MemoFile::holdAppends() {
  if (readOnly_ || dialect_ == Dialect::Dbt) return;  // no appends to hold
  Held held;
  held.first = nextFree();
  held.headerBehind = headerBehind_;
  cachedNextFree_ = held.first;
  held_ = std::move(held);
}

void MemoFile::writeHeld() {
  if (!held_) return;
  Held held = std::move(*held_);
  held_.reset();
  if (held.bytes.empty()) return;
  try {
    writeImage(std::uint64_t{held.first} * blockSize_, held.bytes);
  } catch (const EngineError&) {
    // The held bytes are gone by now, so their blocks are given back, and block numbers returned
    // since holdAppends no longer refer to stored values.
    cachedNextFree_ = held.first;
    headerBehind_ = held.headerBehind;
    throw;
  }
  knownSize_ = std::max<std::uint64_t>(knownSize_,
                                       std::uint64_t{held.first} * blockSize_ + held.bytes.size());
}

// Takes back the held appends without touching the file; the next append gets the same block
// numbers again.
void MemoFile::dropHeld() {
  if (!held_) return;
  cachedNextFree_ = held_->first;
  headerBehind_ = held_->headerBehind;
  held_.reset();
}

void MemoFile::flush() {
  if (!headerBehind_) return;
  writeNextFree(cachedNextFree_);
  headerBehind_ = false;
}

void MemoFile::sync() {
  flush();
  file_->sync();
}

MemoFile::~MemoFile() {
  try {
    flush();
  } catch (const EngineError&) {
    // Nothing is lost: the next opening takes next-free from the file's end.
  }
}

void MemoFile::settleNextFree() {
  io::ScopedLock lock(*file_, kAllocationLock, shared_, path_, "The memo file");
  const std::uint64_t size = file_->size();
  // Rounds a partly filled last block up: 1000 bytes in 64-byte blocks give 16, the first block
  // wholly past the data. Next-free is only ever raised, and the cache is then cleared so that the
  // header is read afresh.
  const std::uint64_t end = (size + blockSize_ - 1) / blockSize_;
  if (end > nextFree() && end <= 0xFFFFFFFFull) writeNextFree(static_cast<std::uint32_t>(end));
  cachedNextFree_ = 0;
}

}  // namespace voltrell::engine::fpt

// Table: reading the records of a block in few system calls.

#include <algorithm>
#include <numeric>

#include "engine/dbf/table_impl.h"
#include "engine/io/file_util.h"

namespace voltrell::engine {

namespace {
// Records at most this far apart are read in one call, the bytes between them into a scrap
// buffer: copying a few KiB costs less than another call.
constexpr std::size_t kNearBytes = 4096;
// A read spans at most this many bytes of the file, which bounds the list of its pieces when a
// large block's records lie close together all through the file.
constexpr std::size_t kLongestRead = 1 << 20;
}  // namespace

void Table::Impl::readRecordsOf(std::span<const std::uint32_t> recnos,
                                std::vector<std::uint8_t>& out, std::size_t begin,
                                std::size_t length) const {
  const std::size_t stride = header.recordLength;
  out.resize(recnos.size() * length);
  const auto slot = [&](std::size_t i) { return std::span(out).subspan(i * length, length); };
  if (batch) {  // records of an open append batch come from memory
    std::vector<std::uint8_t> whole(stride);
    for (std::size_t i = 0; i < recnos.size(); ++i) {
      readRecords(recnos[i], whole);
      std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(begin), length, slot(i).begin());
    }
    return;
  }
  std::vector<std::size_t> sorted(recnos.size());
  std::iota(sorted.begin(), sorted.end(), std::size_t{0});
  std::sort(sorted.begin(), sorted.end(),
            [&](std::size_t a, std::size_t b) { return recnos[a] < recnos[b]; });
  std::vector<std::uint8_t> scrap;  // sized when a stretch first skips bytes
  std::vector<std::span<std::byte>> pieces;
  for (std::size_t from = 0; from < sorted.size();) {
    const std::uint32_t first = recnos[sorted[from]];
    std::uint32_t last = first;
    pieces.assign(1, std::as_writable_bytes(slot(sorted[from])));
    std::size_t to = from + 1;
    for (; to < sorted.size(); ++to) {
      const std::uint32_t n = recnos[sorted[to]];
      if (n == last) continue;  // the same record twice: copied below
      const std::size_t gap = std::size_t{n - last} * stride - length;
      if (gap > kNearBytes || std::size_t{n - first} * stride > kLongestRead) break;
      if (gap > 0) {
        scrap.resize(kNearBytes);
        pieces.push_back(std::as_writable_bytes(std::span(scrap).first(gap)));
      }
      pieces.push_back(std::as_writable_bytes(slot(sorted[to])));
      last = n;
    }
    const std::uint64_t offset = recordOffset(first) + begin;
    const std::size_t asked = std::size_t{last - first} * stride + length;
    const std::size_t got = pieces.size() == 1 ? dbf->readAt(offset, pieces.front())
                                               : dbf->readVectorAt(offset, pieces);
    if (got != asked)
      io::throwShortRead(path, "record " + std::to_string(first + got / stride), offset, got,
                         asked);
    for (std::size_t k = from + 1; k < to; ++k) {
      if (recnos[sorted[k]] == recnos[sorted[k - 1]])
        std::ranges::copy(slot(sorted[k - 1]), slot(sorted[k]).begin());
    }
    from = to;
  }
}

}  // namespace voltrell::engine

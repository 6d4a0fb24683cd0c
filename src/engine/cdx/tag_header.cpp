/*
 * Converts a tag header between its two pages in the file and a TagHeader. The first page holds
 * fields at fixed places; the second is a pool with the key expression and the FOR clause, found
 * through the offsets and lengths stored in the first. Reading checks the key length and the pool
 * ranges before it returns a header, and writing checks that both texts fit the pool before it
 * changes the store.
 */
#include "engine/cdx/tag_header.h"

#include <cstring>

#include "engine/cdx/cdx_format.h"
#include "engine/cdx/page_bytes.h"
#include "engine/error.h"

namespace voltrell::engine::cdx {

namespace {

[[noreturn]] void badHeader(PageStore& store, std::uint32_t offset, const std::string& what) {
  throw EngineError(ErrorKind::Corrupt, ErrorNumber::IndexCorrupt,
                    "Index is damaged: tag header " + hex(offset) + " " + what, store.name());
}

// The length counts the terminating zero, so 1 or less means an empty text and the offset is not
// looked at. strnlen stops at the first zero or at the given length, so a text without a
// terminator cannot run out of its range.
std::string poolText(PageStore& store, std::uint32_t offset, const Page& pool, int at, int length) {
  if (length <= 1) return {};
  if (at < 0 || at + length > header::kPoolSize) {
    badHeader(store, offset, "has an expression outside its pool");
  }
  const char* text = reinterpret_cast<const char*>(pool.data() + at);
  return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

}  // namespace

TagHeader readTagHeader(PageStore& store, std::uint32_t offset) {
  // Copied, because the pool page is read while the fields of this one are still needed.
  Page head = store.read(offset);
  const Page& pool = store.read(offset + kPageSize);
  const std::uint8_t* p = head.data();
  TagHeader h;
  h.root = getLe32(p + header::kRoot);
  h.keyLength = getLe16(p + header::kKeyLength);
  h.options = p[header::kOptions];
  h.descending = getLe16(p + header::kDescending) == 1;
  const char* collation = reinterpret_cast<const char*>(p + header::kCollation);
  h.collation.assign(collation, strnlen(collation, header::kCollationSize));
  if (h.keyLength < 1 || h.keyLength > kMaxKeyLength) {
    badHeader(store, offset, "has key length " + std::to_string(h.keyLength));
  }
  h.expression = poolText(store, offset, pool, getLe16(p + header::kKeyExprOffset),
                          getLe16(p + header::kKeyExprLength));
  // The offset and length of the FOR clause count only with this option; without it the clause
  // stays empty whatever they hold.
  if ((h.options & option::kForClause) != 0) {
    h.forClause = poolText(store, offset, pool, getLe16(p + header::kForOffset),
                           getLe16(p + header::kForLength));
  }
  return h;
}

void writeTagHeader(PageStore& store, std::uint32_t offset, const TagHeader& h) {
  Page head{};
  // The new page starts as zeros, so these 8 bytes must be carried over before it replaces the old
  // one.
  if (offset == 0) {
    const Page& old = store.fileHeader();
    std::memcpy(head.data() + header::kFreeList, old.data() + header::kFreeList, 8);
  }
  std::uint8_t* p = head.data();
  putLe32(p + header::kRoot, h.root);
  putLe16(p + header::kKeyLength, static_cast<std::uint32_t>(h.keyLength));
  p[header::kOptions] = h.options;
  p[header::kSignature] = 1;
  std::memcpy(p + header::kCollation, h.collation.data(),
              std::min<std::size_t>(h.collation.size(), header::kCollationSize));
  putLe16(p + header::kDescending, h.descending ? 1 : 0);
  // Both lengths include a terminating zero. The expression NAME without a FOR clause gives 5 and
  // 1: the clause starts at 5, right behind the key expression, and its length of 1 reads back as
  // empty.
  const auto keyLength = static_cast<std::uint32_t>(h.expression.size() + 1);
  const auto forLength = static_cast<std::uint32_t>(h.forClause.size() + 1);
  if (keyLength + forLength > header::kPoolSize) {
    throw EngineError(ErrorKind::InvalidArgument, ErrorNumber::BadExpression,
                      "Key and FOR expressions are longer than 510 characters together",
                      h.expression);
  }
  putLe16(p + header::kForOffset, keyLength);
  putLe16(p + header::kForLength, forLength);
  putLe16(p + header::kKeyExprOffset, 0);
  putLe16(p + header::kKeyExprLength, keyLength);
  Page pool{};
  std::memcpy(pool.data(), h.expression.data(), h.expression.size());
  std::memcpy(pool.data() + keyLength, h.forClause.data(), h.forClause.size());
  store.write(offset, head);
  store.write(offset + kPageSize, pool);
}

}  // namespace voltrell::engine::cdx

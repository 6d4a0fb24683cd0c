#pragma once
// Interior pages: from byte 12, `count` entries of full key bytes, u32 BE record and u32 BE
// child offset. Bytes past the last entry are ignored when reading and zeroed when writing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/cdx/node.h"
#include "engine/cdx/page_store.h"

namespace voltrell::engine::cdx {

std::size_t interiorCapacity(int keyLength);  // entries per page
void decodeInterior(const Page& page, std::uint32_t offset, int keyLength, const std::string& file,
                    Entries& out);
void encodeInterior(std::span<const Entry> entries, int keyLength, Page& page);
void encodeInterior(const Entries& entries, int keyLength, Page& page);

}  // namespace voltrell::engine::cdx

#pragma once
// Verifies a structural index against its table: every tree well formed (levels linked end
// to end, interior entries equal to their child's last entry, keys strictly ascending, leaf
// headers exact), each tag's key length the one its expression gives, and every tag holding
// exactly the (key, record) pairs the records give.

#include <string>
#include <vector>

#include "engine/table_index.h"

namespace voltrell::engine::cdx {

// One line per disagreement, naming the tag (empty: the index agrees with the records).
std::vector<std::string> checkIndex(TableIndex& index, const RecordSource& records);

}  // namespace voltrell::engine::cdx

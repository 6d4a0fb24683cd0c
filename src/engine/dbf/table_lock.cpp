#include "engine/dbf/dbf_format.h"
#include "engine/dbf/table_impl.h"
#include "engine/error.h"
#include "engine/io/lock_retry.h"
#include "engine/table.h"

namespace voltrell::engine {
namespace {

// From the lowest record or header lock byte of either lock layout up to the header lock.
constexpr std::uint64_t kWholeTableFirst = dbf::kLegacyLockBase;
constexpr std::uint64_t kWholeTableLength = dbf::kHeaderLock - dbf::kLegacyLockBase + 1;

}  // namespace

TableLock::TableLock(Table& table) : table_(table) {
  Table::Impl& impl = *table_.impl_;
  if (!impl.shared()) {
    impl.writeHeld();
    return;
  }
  io::acquireLock(*impl.dbf, kWholeTableFirst, kWholeTableLength, LockType::Exclusive, impl.path,
                  "The table");
}

TableLock::~TableLock() {
  Table::Impl& impl = *table_.impl_;
  if (!impl.shared()) return;
  try {
    impl.dbf->unlock(kWholeTableFirst, kWholeTableLength);
  } catch (const EngineError&) {
    // The lock dies with the descriptor at the latest; nothing better to do in a destructor.
  }
}

}  // namespace voltrell::engine

/*
 * Deletes the current appliance unless it has tests, noting its neighbour beforehand because that
 * is found by skipping from the record about to go.
 */
#include "register/asset_deletion.h"

#include "register/asset_events.h"
#include "store/schema.h"

namespace voltrell::registers {

DeleteOutcome deleteCurrentAsset(engine::Table& assets, engine::Table& events) {
  if (assets.eof() || assets.bof()) return DeleteOutcome::NothingCurrent;
  if (hasTests(events, assets.text(store::fields::CODE))) return DeleteOutcome::TestsExist;
  const std::uint32_t deleted = assets.recno();
  // On the first record this skip sets bof, and the number read next is then not used.
  assets.skip(-1);
  const bool wasFirst = assets.bof();
  const std::uint32_t before = assets.recno();
  assets.go(deleted);
  assets.deleteRecord();
  if (wasFirst) {
    assets.goTop();
  } else {
    assets.go(before);
  }
  return DeleteOutcome::Deleted;
}

}  // namespace voltrell::registers

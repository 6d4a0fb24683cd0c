#include "register/asset_find.h"

#include <optional>

#include "engine/error.h"
#include "store/field_text.h"

namespace voltrell::registers {
namespace {

constexpr std::size_t kReferenceWidth = 10;

std::optional<std::uint32_t> seekFirst(engine::Table& table, const std::string& key) {
  if (!table.seek(key)) return std::nullopt;
  return table.recno();
}

// References are right-aligned: a key with more leading blanks sorts first, so the first
// match in the list's order is the one with the most blanks in front of the typed text.
std::optional<std::uint32_t> seekReference(engine::Table& table, const std::string& typed) {
  if (typed.size() > kReferenceWidth) return std::nullopt;
  for (std::size_t blanks = kReferenceWidth - typed.size() + 1; blanks-- > 0;) {
    if (const auto found = seekFirst(table, std::string(blanks, ' ') + typed)) return found;
  }
  return std::nullopt;
}

}  // namespace

bool findAsset(engine::Table& assets, RegisterOrder order, const QString& typed) {
  const QString wanted = typed.trimmed();
  std::string key;
  try {
    key = store::tableBytes(assets, wanted);
  } catch (const engine::EngineError&) {
    return false;  // a character no stored key can hold matches nothing
  }
  const TablePlace place(assets);
  assets.setOrder(tagOf(order));
  std::optional<std::uint32_t> found;
  if (key.empty()) {
    assets.goTop();
    if (!assets.eof()) found = assets.recno();
  } else if (order == RegisterOrder::Reference) {
    found = seekReference(assets, key);
  } else {
    found = seekFirst(assets, key);
  }
  if (!found) place.restore();
  return found.has_value();
}

}  // namespace voltrell::registers

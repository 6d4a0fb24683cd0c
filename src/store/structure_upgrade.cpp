#include "store/structure_upgrade.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "engine/container.h"
#include "engine/error.h"
#include "engine/table.h"
#include "store/conversions.h"
#include "store/data_folder.h"
#include "store/lock_file.h"
#include "store/parameter_keys.h"
#include "store/schema.h"

namespace voltrell::store {

namespace {

using engine::OpenMode;
using engine::Table;

constexpr int kVersionWidth = 10;

// Positions POPPM on the version record, or past the end when it is absent.
bool seekVersionRecord(Table& poppm) {
  poppm.setOrder(POPPM);
  const std::string key = std::string(kStructureVersion.designator) + kStructureVersion.code;
  return poppm.seek(std::string_view(key));
}

std::string storedVersionIn(Table& poppm) {
  seekVersionRecord(poppm);
  return storedVersionAt(poppm);
}

std::optional<double> asNumber(std::string_view text) {
  const std::string value = trimmed(text);
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
    return std::nullopt;
  }
  return number;
}

// The old version plus 0.01, written with two decimals. The old version is the number the
// stored text begins with ("1.00" for "1.00 BETA"), as the step runs for any text beginning
// with "1.00".
std::string nextVersion(std::string_view stored) {
  const std::string value = trimmed(stored);
  double number = 0;
  std::from_chars(value.data(), value.data() + value.size(), number);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", number + 0.01);
  return text;
}

bool hasTag(const Table& table, std::string_view name) {
  for (const engine::TagInfo& tag : table.tags()) {
    if (tag.name == name) return true;
  }
  return false;
}

// Step 1.00 to 1.01. The field is added unless an earlier run added it. The tag is built
// after the references are filled (one sorted build instead of a key change per
// appliance); a tag found already is one that a killed run left, possibly part-built, so it
// is dropped and built afresh. The changed table is registered in the container again. The
// stored version only moves on once the whole step is done.
void addReferenceNumbers(const DataFolder& folder, engine::Container& container) {
  auto assets = folder.open(POPASSET, OpenMode::Exclusive);
  if (!assets->hasField(fields::REFNO)) assets->addField(popAssetRefno());
  if (hasTag(*assets, POPASS4)) assets->deleteTag(POPASS4);
  auto events = folder.open(POPEVENT, OpenMode::Exclusive);
  fillReferenceNumbers(*assets, *events);
  assets->createTag(popAss4());
  container.registerTable(*assets);
}

}  // namespace

bool structureCheckNeeded(Table& poppm, std::string_view version) {
  if (!seekVersionRecord(poppm)) return true;
  std::string program(version.substr(0, kVersionWidth));
  program.resize(kVersionWidth, ' ');
  return poppm.text(fields::DESCRIP).substr(0, kVersionWidth) != program;
}

std::string storedVersionAt(Table& poppm) {
  return poppm.eof() ? std::string() : trimmed(poppm.text(fields::DESCRIP));
}

std::string readStoredVersion(const DataFolder& folder) {
  return storedVersionIn(*folder.open(POPPM));
}

bool isNewerVersion(std::string_view stored, std::string_view program) {
  const auto storedNumber = asNumber(stored);
  const auto programNumber = asNumber(program);
  return storedNumber && programNumber && *storedNumber > *programNumber;
}

bool UPDATE_STPM(DataFolder& folder, std::string_view version) {
  SETDESCBYREF(folder.parameterTable(), kStructureVersion, version);
  return true;
}

void fillReferenceNumbers(Table& assets, Table& events) {
  assets.setOrder(POPASS1);
  events.setOrder(POPEVNT1);
  const int codeWidth = events.field(fields::ASSETNO).length;
  for (assets.goTop(); !assets.eof(); assets.skip()) {
    std::string code = assets.text(fields::CODE);
    code.resize(codeWidth, ' ');
    std::string latest(assets.field(fields::REFNO).length, ' ');
    if (events.seek(std::string_view(code))) {
      for (; !events.eof() && events.text(fields::ASSETNO) == code; events.skip()) {
        latest = events.text(fields::REFNO);
      }
    }
    assets.replace(fields::REFNO, latest);
  }
}

UpgradeOutcome upgradeStructure(DataFolder& folder, std::string_view version,
                                UpgradeProgress& progress) {
  std::string stored = storedVersionIn(folder.parameterTable());
  const auto lock = folder.takeLock();
  if (!lock) return UpgradeOutcome::CannotLock;

  std::unique_ptr<engine::Container> container;
  try {
    container = folder.openContainer(OpenMode::Exclusive);
  } catch (const engine::EngineError&) {
    return UpgradeOutcome::ContainerInUse;
  }
  progress.status(QStringLiteral("Updating Database Structure from ") +
                  QString::fromStdString(stored) + QStringLiteral(" to ") +
                  QString::fromStdString(std::string(version)));
  if (stored.empty()) {
    stored = "1.00";
    UPDATE_STPM(folder, stored);
  }
  if (stored.starts_with("1.00")) {
    progress.append(QStringLiteral("Updating structure 1.01\r"));
    addReferenceNumbers(folder, *container);
    UPDATE_STPM(folder, nextVersion(stored));
  }
  progress.append(QStringLiteral("Update Completed"));
  container.reset();
  folder.deleteLeftovers();
  return UpgradeOutcome::Done;
}

}  // namespace voltrell::store

/*
 * Reads and writes parameter entries by designator and code in a table the caller may be standing
 * on. The public functions pass a small step to withKeyFrame, which seeks the key, runs the step
 * on the outcome and then restores the caller's position. Readers give blanks or false for a
 * missing entry, while the setters append it first and then write.
 */
#include "store/parameter_keys.h"

#include "engine/table.h"
#include "store/schema.h"

namespace voltrell::store {

namespace {

using engine::Table;

// Runs `work` with POPPM switched to tag POPPM and positioned by a seek of the key (found or
// past the end), then restores the caller's order, and the caller's record when it is still
// a record of the table.
template <typename Work>
auto withKeyFrame(Table& poppm, std::string_view designator, std::string_view code, Work work) {
  const std::string savedOrder = poppm.order();
  const std::uint32_t savedRecno = poppm.recno();
  poppm.setOrder(POPPM);
  // Joined with nothing between, so AB and 01 seek AB01; any padding of the designator is up to
  // the caller.
  const std::string key = std::string(designator) + std::string(code);
  const bool found = poppm.seek(std::string_view(key));
  // The result must own its data, because the table moves off the record before it is returned.
  auto result = work(found);
  poppm.setOrder(savedOrder);
  if (savedRecno >= 1 && savedRecno <= poppm.recordCount()) poppm.go(savedRecno);
  return result;
}

void appendEntry(Table& poppm, std::string_view designator, std::string_view code) {
  poppm.append({{fields::CODE, std::string(code)}, {fields::DESIGNATOR, std::string(designator)}});
}

std::string padded(std::string_view text) {
  // Measured in bytes: longer text is cut to kDescripWidth and shorter text filled with blanks, so
  // the length is fixed either way.
  std::string value(text.substr(0, kDescripWidth));
  value.resize(kDescripWidth, ' ');
  return value;
}

}  // namespace

std::string GETDESCBYREF(Table& poppm, std::string_view designator, std::string_view code) {
  return withKeyFrame(poppm, designator, code, [&](bool found) {
    return found ? padded(poppm.text(fields::DESCRIP)) : std::string(kDescripWidth, ' ');
  });
}

bool hasParameterKey(Table& poppm, std::string_view designator, std::string_view code) {
  return withKeyFrame(poppm, designator, code, [](bool found) { return found; });
}

bool GETFLAGBYREF(Table& poppm, std::string_view designator, std::string_view code) {
  return withKeyFrame(poppm, designator, code,
                      [&](bool found) { return found && poppm.logical(fields::FLAG); });
}

std::string SETDESCBYREF(Table& poppm, std::string_view designator, std::string_view code,
                         std::string_view text) {
  return withKeyFrame(poppm, designator, code, [&](bool found) {
    // The appended record becomes the current one, so the replace below fills it without a second
    // seek.
    if (!found) appendEntry(poppm, designator, code);
    const std::string value = padded(text);
    poppm.replace(fields::DESCRIP, value);
    return value;
  });
}

bool SETFLAGBYREF(Table& poppm, std::string_view designator, std::string_view code, bool value) {
  return withKeyFrame(poppm, designator, code, [&](bool found) {
    if (!found) appendEntry(poppm, designator, code);
    poppm.replace(fields::FLAG, value);
    return true;
  });
}

}  // namespace voltrell::store

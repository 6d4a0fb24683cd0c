#pragma once
// Access to a database's settings in POPPM, found by group (DESIGNATOR, 1 character) and key
// (CODE, 2 characters) through tag POPPM. Every operation leaves the table's index order as
// it found it, and its record too when that was a record of the table; a caller positioned
// past the end is left on the record found or appended. Text is in the table code page.

#include <string>
#include <string_view>

namespace voltrell::engine {
class Table;
}

namespace voltrell::store {

// The registry of keys: group and code of every setting the program reads or writes.
struct ParameterKey {
  const char* designator;
  const char* code;
};
inline constexpr ParameterKey kStructureVersion{"0", "-1"};  // DESCRIP: "1.00", "1.01"
inline constexpr ParameterKey kNonWorkingDays{"0", "-2"};    // DESCRIP: "SUN,SAT," or "NONE"
inline constexpr ParameterKey kBackup{"0", "BK"};   // FLAG: reminder on; DESCRIP: last backup date
inline constexpr ParameterKey kAutoIds{"0", "AI"};  // FLAG: asset numbers right-aligned
inline constexpr ParameterKey kDateOrder{"0", "DT"};   // DESCRIP: "UK" or "US"
inline constexpr ParameterKey kAssetLabel{"L", "01"};  // DESCRIP: the word for an appliance

inline constexpr int kDescripWidth = 30;

// DESCRIP of the entry, padded to 30 characters; 30 blanks when the key is absent.
std::string GETDESCBYREF(engine::Table& poppm, std::string_view designator, std::string_view code);
// FLAG of the entry; false when the key is absent.
bool GETFLAGBYREF(engine::Table& poppm, std::string_view designator, std::string_view code);
// Stores text (cut to 30 characters) in DESCRIP, appending the entry when absent; returns the
// stored value padded to 30.
std::string SETDESCBYREF(engine::Table& poppm, std::string_view designator, std::string_view code,
                         std::string_view text);
// Stores the value in FLAG, appending the entry when absent; returns true.
bool SETFLAGBYREF(engine::Table& poppm, std::string_view designator, std::string_view code,
                  bool value);

// Whether the table holds an entry of the key.
bool hasParameterKey(engine::Table& poppm, std::string_view designator, std::string_view code);

// Overloads for registry keys.
inline std::string GETDESCBYREF(engine::Table& poppm, ParameterKey key) {
  return GETDESCBYREF(poppm, key.designator, key.code);
}
inline bool GETFLAGBYREF(engine::Table& poppm, ParameterKey key) {
  return GETFLAGBYREF(poppm, key.designator, key.code);
}
inline std::string SETDESCBYREF(engine::Table& poppm, ParameterKey key, std::string_view text) {
  return SETDESCBYREF(poppm, key.designator, key.code, text);
}
inline bool SETFLAGBYREF(engine::Table& poppm, ParameterKey key, bool value) {
  return SETFLAGBYREF(poppm, key.designator, key.code, value);
}
inline bool hasParameterKey(engine::Table& poppm, ParameterKey key) {
  return hasParameterKey(poppm, key.designator, key.code);
}

}  // namespace voltrell::store

#pragma once
// The in-flight mark of a structural index (file header bytes 24..27, which other tools
// ignore): it lets the next opening find that a writer died part-way through a change of the
// records and tags. In shared use a writer sets "CHNG" (with the change counter) when it takes
// the index lock for a change and clears it with the last page it writes, before it lets the
// lock go, so a mark found under the index lock is a dead writer's. In exclusive use a handle
// sets "EXCL" at its first write and clears it when it closes; no other handle can have the
// table open meanwhile, so an opener that finds it has found a dead writer's.

#include <cstdint>

namespace voltrell::engine::cdx {

enum class InFlight { None, Change, Session };

// The mark in its four bytes; bytes of any other value are no mark.
InFlight inFlightMark(const std::uint8_t* bytes);
void putInFlightMark(std::uint8_t* bytes, InFlight mark);

}  // namespace voltrell::engine::cdx

#pragma once
// FILEERR, the silent handler for operations that may fail for outside reasons (deleting a
// file, making a folder, opening a table exclusively). Each call runs one operation and
// swallows its failure; the caller then checks the outcome itself (the file is gone, the
// folder exists, the table is open), never the error. Standard C++ only, so that layers
// without windows can use it too.

#include <utility>

namespace voltrell::common {

template <class Operation>
void FILEERR(Operation&& operation) noexcept {
  try {
    std::forward<Operation>(operation)();
  } catch (...) {
  }
}

}  // namespace voltrell::common

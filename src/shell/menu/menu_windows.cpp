/*
 * Holds the one shared set of window slots, created empty on first use.
 */
#include "shell/menu/menu_windows.h"

namespace voltrell::shell {

MenuWindows& menuWindows() {
  static MenuWindows windows;
  return windows;
}

}  // namespace voltrell::shell

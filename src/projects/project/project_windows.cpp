/*
 * Keeps one shared ProjectWindows, built on the first call, so that an installed slot reaches
 * every caller.
 */
#include "projects/project/project_windows.h"

namespace voltrell::projects {

ProjectWindows& projectWindows() {
  static ProjectWindows windows;
  return windows;
}

}  // namespace voltrell::projects

/*
 * Holds one shared settings object, created on the first call.
 */
#include "forms/input_settings.h"

namespace voltrell::forms {

InputSettings& inputSettings() {
  static InputSettings settings;
  return settings;
}

}  // namespace voltrell::forms

#pragma once
// The working copy TMPEVENT in the temp folder: made afresh (replacing an earlier one) with
// POPEVENT's fields and its descending tag, filled with every test of one appliance (every
// field, the comments as stored), newest first in its tag, and closed again.

#include <QString>
#include <string>

#include "engine/table.h"

namespace voltrell::registers {

enum class TestCopyUse {
  TestList,  // the rows as they are, for the test list
  // For the appliance's print preview: only the newest row has FLAG set; an appliance
  // without tests gets one row holding only its number.
  Preview,
};

// Returns the number of tests copied. Engine failures propagate.
int makeTestCopy(const QString& tempdir, engine::Table& events, const std::string& code,
                 TestCopyUse use);

}  // namespace voltrell::registers

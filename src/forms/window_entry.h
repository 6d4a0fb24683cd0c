#pragma once
// What a window's entry function is handed, declared only (so that a window's header does not
// make its users depend on them): the run-wide state, the data folder of the open database,
// the navigator to the windows of other subsystems, and the parent widget.

class QWidget;

namespace voltrell::common {
struct RunState;
}

namespace voltrell::store {
class DataFolder;
}

namespace voltrell::forms {
struct Navigator;
}

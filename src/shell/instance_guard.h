#pragma once
// The single-instance guard: the handle file whereami + systemname + ".HDL", created (or
// emptied) and held with an exclusive operating-system lock for the whole run. The kernel
// releases the lock when the process ends, however it ends, so a file left behind by a
// finished or killed run does not block the next start. The file is not deleted at exit.

#include <QString>
#include <memory>

#include "engine/file.h"

namespace voltrell::common {
struct RunState;
}

namespace voltrell::shell {

class InstanceGuard {
 public:
  // The guard holding path, or nullptr when another running copy holds it. A failure to
  // create or open the file throws engine::EngineError.
  static std::unique_ptr<InstanceGuard> take(const QString& path);

 private:
  explicit InstanceGuard(std::unique_ptr<engine::File> file) : file_(std::move(file)) {}
  std::unique_ptr<engine::File> file_;
};

QString handleFilePath(const common::RunState& state);
// Start-up's guard step: takes the handle file, or shows the already-loaded message and
// requests the end of the program (nullptr then).
std::unique_ptr<InstanceGuard> takeHandleFile(const common::RunState& state);

}  // namespace voltrell::shell

#pragma once
// Child processes for the multi-process engine tests: fork, run a body, exit 0 when it
// returns and 1 (with the error on stderr) when it throws; and a pipe for progress reports.

#include <sys/types.h>

#include <functional>
#include <optional>

namespace voltrell::engine::testing {

pid_t forkChild(const std::function<void()>& body);
// The child's exit code; -1 when it died from a signal.
int waitChild(pid_t pid);

class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void send(long value);          // from the child
  std::optional<long> receive();  // nothing when every writer has gone
  void closeWriter();             // in the parent, after forking

 private:
  int fds_[2];
};

}  // namespace voltrell::engine::testing

/*
 * Runs a test body in a forked process and turns its outcome into an exit code, which waitChild
 * collects. A Pipe made before the fork is shared by both sides and carries whole long values
 * between them.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace voltrell::engine::testing {

pid_t forkChild(const std::function<void()>& body) {
  // Buffered output would otherwise be copied into the child and printed twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  int code = 0;
  try {
    body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()), e.what());
    code = 1;
  }
  // Flushed by hand because _exit does not do it; _exit also skips the exit handlers inherited
  // from the test runner.
  std::fflush(nullptr);
  ::_exit(code);
}

int waitChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Pipe::Pipe() {
  if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
}

Pipe::~Pipe() {
  ::close(fds_[0]);
  if (fds_[1] >= 0) ::close(fds_[1]);
}

void Pipe::send(long value) {
  if (::write(fds_[1], &value, sizeof value) != static_cast<ssize_t>(sizeof value))
    throw std::runtime_error("pipe write failed");
}

std::optional<long> Pipe::receive() {
  long value = 0;
  std::size_t got = 0;
  // A read may return fewer bytes than asked for.
  while (got < sizeof value) {
    ssize_t n = ::read(fds_[0], reinterpret_cast<char*>(&value) + got, sizeof value - got);
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return value;
}

void Pipe::closeWriter() {
  ::close(fds_[1]);
  // Keeps the destructor from closing the descriptor twice.
  fds_[1] = -1;
}

}  // namespace voltrell::engine::testing

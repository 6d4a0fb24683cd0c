#pragma once
// Long work (table creation, pack and reindex, the structure upgrade, a folder search, a
// backup) that keeps the program's windows alive: the work runs on a worker thread while the
// calling thread runs an event loop, so that every window is painted and the progress the
// work posts with postToWindow() appears as it changes. Mouse and key input and window
// closing are held back meanwhile, except Escape for work that the user may stop. The work
// must be the only user of the tables it reaches: no window reads those tables while it
// runs. A failure of the work is thrown again on the calling thread once the work has ended.

#include <QObject>
#include <atomic>
#include <functional>

namespace voltrell::forms {

// Set when the user presses Escape during work that may be stopped; the work polls it and
// ends where it can.
class StopRequest {
 public:
  bool requested() const { return flag_.load(); }
  void request() { flag_.store(true); }

 private:
  std::atomic<bool> flag_{false};
};

// Runs work that cannot be stopped (Escape is held back like every other key).
void runLongWork(const std::function<void()>& work);
// Runs work that Escape asks to stop.
void runStoppableWork(const std::function<void(const StopRequest& stop)>& work);

// Runs `update` on the thread of `receiver` (a window): at once when called there, queued
// when called from the work's thread. Dropped when the receiver is gone.
void postToWindow(QObject* receiver, std::function<void()> update);

}  // namespace voltrell::forms

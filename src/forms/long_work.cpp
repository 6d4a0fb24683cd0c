/*
 * Runs work on a second thread while the caller spins a local event loop, with an application-wide
 * filter swallowing input. The worker stores any exception and queues the loop's quit; the caller
 * then joins it and rethrows. Both entry functions share runOnWorker() and differ in whether
 * Escape sets the stop request.
 */
#include "forms/long_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <exception>
#include <thread>

namespace voltrell::forms {
namespace {

// Holds back the user's input to every window while work runs; Escape asks `stop`, if any.
class InputHold : public QObject {
 public:
  explicit InputHold(StopRequest* stop) : stop_(stop) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (stop_ != nullptr && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          stop_->request();
        }
        // Escape is swallowed as well, so it does not also close the dialog underneath.
        return true;
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Close:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  // Not owned; null when the work cannot be stopped.
  StopRequest* stop_;
};

void runOnWorker(const std::function<void(const StopRequest&)>& work, bool stoppable) {
  StopRequest stop;
  InputHold hold(stoppable ? &stop : nullptr);
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work(stop);
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued behind the progress the work posted, so that all of it is shown first.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Work that ends before this line is no problem: the queued quit waits until the loop runs,
  // whereas a direct quit() would be lost.
  loop.exec();
  // The thread uses the locals above by reference, so it must end before they go. The join also
  // makes its write to failure visible to the next line.
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void runLongWork(const std::function<void()>& work) {
  runOnWorker([&work](const StopRequest&) { work(); }, false);
}

void runStoppableWork(const std::function<void(const StopRequest& stop)>& work) {
  runOnWorker(work, true);
}

void postToWindow(QObject* receiver, std::function<void()> update) {
  if (QThread::currentThread() == receiver->thread()) {
    update();
    return;
  }
  QMetaObject::invokeMethod(receiver, std::move(update), Qt::QueuedConnection);
}

}  // namespace voltrell::forms

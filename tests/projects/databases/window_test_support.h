#pragma once
// Helpers of the database windows' tests: widgets found by object name, a fresh run state on
// a temporary workstation folder with scripted messages, and actions run on a modal window
// once it is shown.

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/run_state.h"
#include "engine/table.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"
#include "forms/testing/widget_lookup.h"

namespace voltrell::projects::testing {

using forms::child;

// A workstation folder set as VOLTRELL_HOME, and the run state of a new run on it: document
// location <home>/WorkStation/, base folder <home>/VoltrellData/.
class Workstation {
 public:
  Workstation() {
    qputenv("VOLTRELL_HOME", home_.path().toUtf8());
    forms::clearEndRequest();
    engine::engineSettings().hideDeleted = true;
    state_.whereami = folder();
    state_.doclocation = folder() + QStringLiteral("WorkStation/");
    state_.base_path = folder() + QStringLiteral("VoltrellData/");
  }
  ~Workstation() {
    forms::clearEndRequest();
    qunsetenv("VOLTRELL_HOME");
  }
  QString folder() const { return home_.path() + QLatin1Char('/'); }
  common::RunState& state() { return state_; }

 private:
  QTemporaryDir home_;
  common::RunState state_;
};

// What each window test starts from: a fresh workstation, and scripted messages in force
// until it ends.
class WindowTestRun {
 public:
  WindowTestRun() : messageScope_(messages) {}

  Workstation workstation;
  forms::ScriptedMessages messages;

 private:
  forms::ScopedService<forms::MessageService> messageScope_;
};

// Runs action once a visible window named `name` exists (polling the event loop), so that a
// test can drive a modal window that the code under test opens and waits for.
inline void whenShown(const char* name, std::function<void(QWidget&)> action) {
  auto* timer = new QTimer;
  auto polls = std::make_shared<int>(0);
  const QString wanted = QString::fromLatin1(name);
  QObject::connect(timer, &QTimer::timeout, [timer, polls, wanted, action = std::move(action)] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == wanted && widget->isVisible()) {
        timer->stop();
        timer->deleteLater();
        action(*widget);
        return;
      }
    }
    if (++*polls > 1000) {
      timer->stop();
      timer->deleteLater();
      qWarning("window %s was never shown", qPrintable(wanted));
    }
  });
  timer->start(5);
}

}  // namespace voltrell::projects::testing

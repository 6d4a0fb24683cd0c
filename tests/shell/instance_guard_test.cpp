// The single-instance guard between processes: a running copy refuses a second one with the
// already-loaded message; a handle file left by a killed copy does not block the next start.
#include "shell/instance_guard.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "common/run_state.h"
#include "forms/end_of_program.h"
#include "forms/service_registry.h"
#include "forms/testing/scripted_services.h"

using namespace voltrell;
using namespace voltrell::forms;
using namespace voltrell::shell;
using common::RunState;

namespace {

// Starts the helper on path and returns what it printed first.
QString startHolder(QProcess& holder, const QString& path) {
  // The caller owns the process object, since a QProcess kills its child when destroyed: the
  // helper must not outlive the test that started it.
  holder.start(QStringLiteral(INSTANCE_HOLDER), {path});
  // An empty result means that the helper did not start or printed nothing within ten seconds; it
  // equals neither "held" nor "refused", so the caller's comparison fails.
  if (!holder.waitForStarted() || !holder.waitForReadyRead(10000)) return {};
  return QString::fromLatin1(holder.readLine()).trimmed();
}

}  // namespace

// Plays several copies of the program against one handle file, using helper processes and the test
// process itself. A helper reports "held" or "refused" on its output, and waiting for that word
// fixes the order between the processes. The tests share one home folder, so init removes the
// handle file before each.
class InstanceGuardTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  RunState state_;

 private slots:
  void init() {
    clearEndRequest();
    state_ = RunState{};
    state_.whereami = home_.path() + QLatin1Char('/');
    QFile::remove(handleFilePath(state_));
  }
  void cleanup() { clearEndRequest(); }

  void aSecondCopyIsRefusedWithTheMessage() {
    QProcess first;
    QCOMPARE(startHolder(first, handleFilePath(state_)), QStringLiteral("held"));

    ScriptedMessages messages;
    ScopedService<MessageService> scope(messages);
    // Here the test process is the second copy: it gets no guard, and the refusal also requests
    // the end of the program.
    QVERIFY(takeHandleFile(state_) == nullptr);
    QVERIFY(endRequested());
    QCOMPARE(messages.shown().size(), std::size_t(1));
    QCOMPARE(messages.shown().front(),
             (Message{QStringLiteral("Unable to Access Voltrell\r\nIt is Probably Already "
                                     "Loaded\r\n\r\nLook on Your Taskbar"),
                      QStringLiteral("Error"), MessageIcon::Exclamation, MessageButtons::Ok}));

    QProcess second;
    QCOMPARE(startHolder(second, handleFilePath(state_)), QStringLiteral("refused"));
    QVERIFY(second.waitForFinished());
    QCOMPARE(second.exitCode(), 1);

    // The helper ends once its input is closed.
    first.closeWriteChannel();  // the first copy is unaffected and ends normally
    QVERIFY(first.waitForFinished());
    QCOMPARE(first.exitCode(), 0);
  }

  void aFileLeftByAKilledCopyDoesNotBlock() {
    QProcess killed;
    QCOMPARE(startHolder(killed, handleFilePath(state_)), QStringLiteral("held"));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    // The killed process must be gone before the file is taken again, or it could still be holding
    // it.
    QVERIFY(killed.waitForFinished());
    QVERIFY(QFile::exists(handleFilePath(state_)));

    QFile leftover(handleFilePath(state_));
    QVERIFY(leftover.open(QIODevice::WriteOnly | QIODevice::Append));
    // Five bytes of old content, so that the size of 0 checked below proves the emptying.
    leftover.write("stale");
    leftover.close();

    auto guard = takeHandleFile(state_);
    QVERIFY(guard != nullptr);
    QVERIFY(!endRequested());
    QCOMPARE(QFileInfo(handleFilePath(state_)).size(), 0);  // an existing file is emptied
  }

  void theGuardIsReleasedWhenItEnds() {
    {
      auto guard = InstanceGuard::take(handleFilePath(state_));
      QVERIFY(guard != nullptr);
    }
    // Succeeds because the guard above was destroyed with its block; this one ends with the
    // statement.
    QVERIFY(InstanceGuard::take(handleFilePath(state_)) != nullptr);
    QVERIFY(QFile::exists(handleFilePath(state_)));  // never deleted
  }
};

QTEST_MAIN(InstanceGuardTest)
#include "instance_guard_test.moc"

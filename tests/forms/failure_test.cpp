// What the failure boundary makes of each kind of exception, and the procedure names it
// derives from function signatures.
#include "forms/failure.h"

#include <QTest>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/fileerr.h"
#include "engine/error.h"
#include "forms/end_of_program.h"
#include "forms/services/printers.h"

using namespace voltrell;
using namespace voltrell::forms;
using common::FILEERR;

namespace {

// Throws exceptions of several kinds and checks the Failure made from each, then what guard and
// FILEERR do with an exception that leaves the function they run. describe calls
// describeCurrentException inside the catch block, because an exception is current only there; a
// function that throws nothing gives an empty Failure. The handler and the end request outlast a
// single test, so cleanup resets both.
Failure describe(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return describeCurrentException();
  }
  return {};
}

}  // namespace

class FailureTest : public QObject {
  Q_OBJECT

 private slots:
  // A handler may refer to locals of the test that set it, so it must be gone before another test
  // calls guard. A leftover end request would falsify later checks.
  void cleanup() {
    setFailureHandler({});
    clearEndRequest();
  }

  void describesEachKindOfException_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    QTest::newRow("engine error") << 0 << 1 << "File does not exist"
                                  << "/data/POPASSET.DBF";
    QTest::newRow("printer error") << 1 << 125 << "Error accessing printer LaserJet"
                                   << "";
    QTest::newRow("file system error")
        << 2 << int(std::errc::permission_denied) << "Permission denied"
        << "/data/x";
    QTest::newRow("other standard exception") << 3 << 0 << "bad thing"
                                              << "";
    QTest::newRow("not an exception class") << 4 << 0 << "Unknown error"
                                            << "";
  }
  void describesEachKindOfException() {
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    const Failure failure = describe([kind] {
      switch (kind) {
        case 0:
          throw engine::EngineError(engine::ErrorKind::NotFound, engine::ErrorNumber::FileNotFound,
                                    "File does not exist", "/data/POPASSET.DBF");
        case 1:
          throw PrinterError(QStringLiteral("Error accessing printer LaserJet"));
        case 2:
          // what() of this class usually adds the operation and path, but the row wants the bare
          // system message, with the path in detail.
          throw std::filesystem::filesystem_error(
              "remove", "/data/x", std::make_error_code(std::errc::permission_denied));
        case 3:
          throw std::runtime_error("bad thing");
        default:
          throw 42;
      }
    });
    QCOMPARE(failure.number, number);
    QCOMPARE(failure.message, message);
    QCOMPARE(failure.detail, detail);
  }

  // The return type, arguments and const are dropped and at most two parts of the name stay:
  // voltrell::ns::X::read gives X::read. Without a class, the innermost namespace takes its place.
  void procedureNameKeepsClassAndMethod_data() {
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("name");
    QTest::newRow("member") << "void voltrell::shell::MainMenu::onQuit()"
                            << "MainMenu::onQuit";
    QTest::newRow("with arguments") << "bool voltrell::ns::X::read(int, const char*) const"
                                    << "X::read";
    QTest::newRow("free function") << "int main(int, char**)"
                                   << "main";
    QTest::newRow("namespaced function") << "void voltrell::shell::runMainLoop()"
                                         << "shell::runMainLoop";
  }
  void procedureNameKeepsClassAndMethod() {
    QFETCH(QString, signature);
    QFETCH(QString, name);
    QCOMPARE(procedureName(signature.toUtf8().constData()), name);
  }

  void guardNamesTheCallingFunction() {
    Failure reported;
    setFailureHandler([&](const Failure& failure) { reported = failure; });
    // Must stay directly above the guard call, whose line number it works out.
    const int line = __LINE__ + 1;
    // The lambda throws, yet the report must name the function that called guard.
    guard([] { throw std::runtime_error("x"); });
    QCOMPARE(reported.procedure, QStringLiteral("FailureTest::guardNamesTheCallingFunction"));
    QCOMPARE(reported.line, line);
  }

  void withoutHandlerTheEndIsRequested() {
    guard([] { throw std::runtime_error("unhandled"); });
    QVERIFY(endRequested());
  }

  void aFailingHandlerStillEndsTheProgram() {
    // guard must hold back this second exception too and still request the end.
    setFailureHandler([](const Failure&) { throw std::runtime_error("handler broke"); });
    guard([] { throw std::runtime_error("first"); });
    QVERIFY(endRequested());
  }

  void fileerrSwallowsAndTheNextStepRuns() {
    int steps = 0;
    FILEERR([&] {
      // Counted before the throw, so steps reaches 2 only if the second FILEERR runs.
      ++steps;
      throw std::runtime_error("cannot delete");
    });
    FILEERR([&] { ++steps; });
    QCOMPARE(steps, 2);
    QVERIFY(!endRequested());
  }
};

QTEST_MAIN(FailureTest)
#include "failure_test.moc"

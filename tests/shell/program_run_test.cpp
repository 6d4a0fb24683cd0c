// The program itself on the offscreen platform: it starts, shows the splash screen and the
// main window, takes its handle file, moves a settings file left in the Windows folder, and
// reaches the database picker, which makes the database list. The picker waits for a user,
// so the test stops the program there.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class ProgramRunTest : public QObject {
  Q_OBJECT

 private slots:
  void startsAndReachesThePicker() {
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString windows = root.filePath(QStringLiteral("windows"));
    QVERIFY(QDir().mkpath(windows));
    const QByteArray settings =
        "MULTIPLE\r\n/backups/\r\n/imports/\r\nDEFAULT\r\n/\r\n/old/\r\n/base/"
        "\r\n\r\nZAPZIP.EXE\r\nSite One";
    {
      QFile old(windows + QStringLiteral("/Voltrell.INI"));
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write(settings);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VOLTRELL_HOME"), home);
    environment.insert(QStringLiteral("WINDIR"), windows);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("VOLTRELL_TODAY"), QStringLiteral("2024-03-13"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(VOLTRELL_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const QString list = home + QStringLiteral("/WorkStation/VoltrellFiles.DBC");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(list) || program.state() == QProcess::NotRunning,
                              "the database list was never made", 30000);
    QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
    program.terminate();
    QVERIFY(program.waitForFinished(10000));

    QVERIFY(QFile::exists(home + QStringLiteral("/Voltrell.HDL")));
    QVERIFY(!QFile::exists(windows + QStringLiteral("/Voltrell.INI")));
    QFile moved(home + QStringLiteral("/Voltrell.INI"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), settings);
  }
};

QTEST_MAIN(ProgramRunTest)
#include "program_run_test.moc"

// Writing ZAPZIP.EXE from the built-in resource: written byte for byte and executable when
// missing (the program's own resource holds the zip program built with it); an existing file
// is left alone; no resource writes nothing.
#include "shell/zip_program.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace voltrell::shell;

class ZipProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { Q_INIT_RESOURCE(zip_fixture); }

  void writesTheResourceWhenMissing() {
    QTemporaryDir home;
    const QString whereami = home.path() + QLatin1Char('/');
    QVERIFY(writeZipProgram(whereami, QStringLiteral(":/testzip/ZAPZIP.EXE")));
    QFile written(whereami + QStringLiteral("ZAPZIP.EXE"));
    QFile resource(QStringLiteral(":/testzip/ZAPZIP.EXE"));
    QVERIFY(written.open(QIODevice::ReadOnly) && resource.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), resource.readAll());
    QVERIFY(written.permissions() & QFile::ExeOwner);
  }

  void leavesAnExistingFileAlone() {
    QTemporaryDir home;
    const QString whereami = home.path() + QLatin1Char('/');
    QFile existing(whereami + QStringLiteral("ZAPZIP.EXE"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    QVERIFY(!writeZipProgram(whereami, QStringLiteral(":/testzip/ZAPZIP.EXE")));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("mine"));
  }

  // The program carries the zip program built with it, and the written copy runs.
  void carriesTheBuiltZipProgram() {
    QTemporaryDir home;
    const QString whereami = home.path() + QLatin1Char('/');
    QVERIFY(writeZipProgram(whereami));
    QFile written(whereami + QStringLiteral("ZAPZIP.EXE"));
    QFile built(QStringLiteral(ZAPZIP_BINARY));
    QVERIFY(written.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), built.readAll());
    QProcess usage;
    usage.start(written.fileName(), {});
    QVERIFY(usage.waitForFinished());
    QCOMPARE(usage.exitCode(), 2);
  }

  void writesNothingWithoutTheResource() {
    QTemporaryDir home;
    const QString whereami = home.path() + QLatin1Char('/');
    QVERIFY(!writeZipProgram(whereami, QStringLiteral(":/testzip/MISSING.EXE")));
    QVERIFY(!QFile::exists(whereami + QStringLiteral("ZAPZIP.EXE")));
  }
};

QTEST_MAIN(ZipProgramTest)
#include "zip_program_test.moc"

// Writing ZAPZIP.EXE from the built-in resource: written byte for byte and executable when
// missing; an existing file is left alone; no resource writes nothing.
#include "shell/zip_program.h"

#include <QFile>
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

  void writesNothingWithoutTheResource() {
    QTemporaryDir home;
    const QString whereami = home.path() + QLatin1Char('/');
    QVERIFY(!writeZipProgram(whereami, QStringLiteral(":/testzip/MISSING.EXE")));
    QVERIFY(!QFile::exists(whereami + QStringLiteral("ZAPZIP.EXE")));
  }
};

QTEST_MAIN(ZipProgramTest)
#include "zip_program_test.moc"

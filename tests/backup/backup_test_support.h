#pragma once
// What the backup and restore tests share: a database filled with appliances, tests with
// comments and a logo; the bytes of every file of a folder; the zip program built with the
// project; and a program runner that runs it without Qt (for child processes).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <string>
#include <vector>

#include "engine/date.h"
#include "engine/table.h"
#include "forms/services/program_runner.h"
#include "projects/project/project_test_support.h"
#include "store/schema.h"

extern char** environ;

namespace voltrell::backup::testing {

using projects::testing::ProjectDatabase;

inline QString zipProgramFile() { return QStringLiteral(ZAPZIP_BINARY); }

// Appliances with their tests (comments in memos), and the header with a logo of raw bytes.
inline void fillDatabase(const ProjectDatabase& db, const std::string& number = "SITE1") {
  using namespace store::fields;
  db.addHeader(number, "Site One");
  {
    auto poppj = db.open(store::POPPJ);
    poppj->goTop();
    std::string logo;
    for (int i = 0; i < 3000; ++i) logo += static_cast<char>(i % 251);
    poppj->replace(LOGO, logo);
  }
  auto assets = db.open(store::POPASSET);
  auto events = db.open(store::POPEVENT);
  for (int n = 1; n <= 12; ++n) {
    const std::string number10 = std::string(8, ' ') + (n < 10 ? " " : "") + std::to_string(n);
    assets->append({{CODE, number10},
                    {SERIALNO, "SN" + std::to_string(n)},
                    {DESCRIP, "KETTLE " + std::to_string(n)},
                    {MANUFACT, "ACME"},
                    {COMMENTS, std::string("kept in the kitchen, shelf ") + std::to_string(n)}});
    for (int t = 0; t < 3; ++t) {
      events->append({{ASSETNO, number10},
                      {EDATE, *engine::Date::fromYmd(2023, 1 + t * 4, n)},
                      {REFNO, "      " + std::to_string(1000 + n)},
                      {PERIOD, 6.0},
                      {COMMENTS, "test " + std::to_string(t) + ": plug replaced\r\nfuse 13A"}});
    }
  }
}

// Every file directly in the folder: name -> bytes.
inline QMap<QString, QByteArray> folderBytes(const QString& folder) {
  QMap<QString, QByteArray> bytes;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    QFile in(file.filePath());
    if (in.open(QIODevice::ReadOnly)) bytes.insert(file.fileName(), in.readAll());
  }
  return bytes;
}

// `bytes` without the engine's before-image files (NAME.undo), which a backup leaves out.
inline QMap<QString, QByteArray> withoutUndoFiles(QMap<QString, QByteArray> bytes) {
  for (const QString& name : bytes.keys()) {
    if (name.endsWith(QStringLiteral(".undo"), Qt::CaseInsensitive)) bytes.remove(name);
  }
  return bytes;
}

// The hidden folders beside `folder` named after it: what a restore leaves behind.
inline QStringList foldersBeside(const QString& folder) {
  QDir parent(folder);
  const QString own = parent.dirName();
  parent.cdUp();
  return parent.entryList({QLatin1Char('.') + own + QLatin1Char('*')},
                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Runs programs with posix_spawn and waitpid: usable in a forked child, where QProcess is not.
class SpawningRunner final : public forms::ProgramRunner {
 public:
  forms::ProgramOutcome run(const forms::ProgramRun& run) override {
    std::vector<std::string> args{run.program.toStdString()};
    for (const QString& arg : run.arguments) args.push_back(arg.toStdString());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    forms::ProgramOutcome outcome;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      outcome.started = true;
      int status = 0;
      waitpid(pid, &status, 0);
      outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return outcome;
  }
};

}  // namespace voltrell::backup::testing

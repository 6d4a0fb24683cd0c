#pragma once
// The run-wide state: every global variable of the program, under its own lower-case name,
// read and written directly by the windows and procedures. Created once at start-up from
// the folders of the workstation and the clock; runState() is the one instance of the run.

#include <QString>

#include "engine/date.h"

namespace voltrell::common {
class Clock;
}

namespace voltrell::shell {

// The folders outside the data folders that the start values derive from, each with a
// closing separator; fromEnvironment() asks the platform for them.
struct StartFolders {
  QString workstation;                      // the program folder `whereami`
  bool workstationFromEnvironment = false;  // chosen by $VOLTRELL_HOME
  QString documents;
  QString home;
  QString windows;  // "" when there is none
  QString temp;     // the private temp folder

  static StartFolders fromEnvironment();
};

struct RunState {
  QString systemname = QStringLiteral("Voltrell");
  QString version = QStringLiteral("1.01      ");
  QString subver;
  QString crlf = QStringLiteral("\r\n");
  QString whereami;
  QString windir;
  QString inifile;
  QString tempdir;
  QString doclocation;
  bool docdefault = true;
  QString fixdays;
  QString dtafile = QStringLiteral("VoltrellFiles");
  QString datalocation = QStringLiteral("MULTIPLE");
  QString lastlocation;
  QString base_path;
  QString export_path;
  QString import_path;
  QString graph_path;
  QString zippath;
  QString zipexe;
  QString printername = QStringLiteral("DEFAULT");
  QString lastproject;
  int filehandle = -1;  // descriptor of the held handle file; -1 before it is taken
  QString project;
  QString projtitle;
  engine::Date date;
  QString userid = QStringLiteral("C");
  QString inhibitdays;
  bool inhibithols = true;
  bool backupwarning = true;
  bool autoids = true;
  QString lbltitle = QStringLiteral("Asset");
  QString assetno;
  int lastclickt = 0;  // tenths of a second since midnight
  bool warning = true;
  bool doitnow = false;
  int option = 0;

  // The start values of a run on this workstation.
  static RunState atStart(const StartFolders& folders, const common::Clock& clock);
};

// "MON,SAT,SUN," padded with blanks to 24 characters.
QString defaultNonWorkingDays();

// The one state of the run; start-up assigns RunState::atStart(...) to it.
RunState& runState();

}  // namespace voltrell::shell

#pragma once
// The run-wide state: the program's global variables under their own lower-case names, in
// one plain object. Start-up makes it once from the workstation's folders and the clock and
// hands it to every window's entry function; a window's own result is its entry's return
// value, never a field here.

#include <QString>

#include "engine/date.h"

namespace voltrell::common {

class Clock;

// The folders outside the data folders that the start values derive from, each with a
// closing separator; fromEnvironment() asks the platform for them.
struct StartFolders {
  QString workstation;                      // the program folder `whereami`
  bool workstationFromEnvironment = false;  // chosen by $VOLTRELL_HOME
  QString documents;                        // the user's documents folder
  QString home;                             // the user's home folder
  QString windows;                          // "" when there is none
  QString temp;                             // the private temp folder

  static StartFolders fromEnvironment();
};

struct RunState {
  QString systemname = QStringLiteral("Voltrell");  // the system name, stem of its file names
  QString version = QStringLiteral("1.01      ");   // database structure version of this program
  QString subver;                                   // shown after the version
  QString crlf = QStringLiteral("\r\n");            // line break of multi-line messages
  QString whereami;                                 // the program (workstation) folder
  QString windir;          // Windows folder, only to find an old settings file
  QString inifile;         // the settings file
  QString tempdir;         // folder of the working copies
  QString doclocation;     // folder of the workstation's database list
  bool docdefault = true;  // doclocation is the default, not from "-P"
  QString fixdays;         // non-working days fixed by "-I"; "" when not given
  QString dtafile = QStringLiteral("VoltrellFiles");  // name stem of the database list
  QString datalocation = QStringLiteral("MULTIPLE");  // the picked data folder; "MULTIPLE" between
  QString lastlocation;                               // line 6 of the settings file as read
  QString base_path;                                  // folder in which new databases are made
  QString export_path;                                // backup folder
  QString import_path;                                // kept in the settings file only
  QString graph_path;                                 // kept in the settings file only
  QString zippath;                                    // folder of the zip program
  QString zipexe;                                     // file name of the zip program
  QString printername = QStringLiteral("DEFAULT");    // printer in use; "DEFAULT": the system's
  QString lastproject;                                // description of the database picked last
  int filehandle = -1;  // descriptor of the held handle file; -1 before it is taken
  QString project;      // number of the open project; "" between databases
  QString projtitle;    // title of the open project
  engine::Date date;    // today at each main-menu activation; the calendar's date
  QString userid = QStringLiteral("C");        // user rights: "U" is view only
  QString inhibitdays;                         // non-working days in force
  bool inhibithols = true;                     // holidays and non-working days count as days off
  bool backupwarning = true;                   // the backup reminder is on
  bool autoids = true;                         // typed appliance numbers are right-aligned
  QString lbltitle = QStringLiteral("Asset");  // the word for an appliance in the main menu
  QString assetno;       // the current appliance, for the register's child windows
  int lastclickt = 0;    // time of the last click, tenths of a second since midnight
  bool doitnow = false;  // table creation runs in its immediate mode while shown

  // The start values of a run on this workstation.
  static RunState atStart(const StartFolders& folders, const Clock& clock);
};

// "MON,SAT,SUN," padded with blanks to 24 characters.
QString defaultNonWorkingDays();

}  // namespace voltrell::common

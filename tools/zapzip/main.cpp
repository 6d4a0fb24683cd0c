// zapzip: packs a folder into a zip archive and unpacks one into a folder.
//   zapzip -a ARCHIVE FOLDER      archive every file below FOLDER, named relative to it
//   zapzip -e -p ARCHIVE FOLDER   unpack ARCHIVE into FOLDER, keeping the entries' folders
// Exit codes: 0 done, 1 failed (one line on standard error says why), 2 bad usage.

#include <iostream>
#include <string>
#include <vector>

#include "archive_packing.h"
#include "archive_unpacking.h"
#include "zip_failure.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "-a") {
      voltrell::zapzip::packFolder(args[1], args[2]);
      return 0;
    }
    if (args.size() == 4 && args[0] == "-e" && args[1] == "-p") {
      voltrell::zapzip::unpackArchive(args[2], args[3]);
      return 0;
    }
  } catch (const voltrell::zapzip::ZipFailure& failure) {
    std::cerr << "zapzip: " << failure.what() << '\n';
    return 1;
  } catch (const std::exception& failure) {
    std::cerr << "zapzip: " << failure.what() << '\n';
    return 1;
  }
  std::cerr << "usage: zapzip -a ARCHIVE FOLDER | zapzip -e -p ARCHIVE FOLDER\n";
  return 2;
}

// The zip program end to end: a folder packed and unpacked byte for byte, an archive that
// a standard unzip tool accepts, an old archive kept when packing fails, and hostile
// archives refused before anything is written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "entry_names.h"
#include "tools/hostile_archives.h"
#include "zip_failure.h"

// POSIX leaves this declaration to the program; run() passes it on so that a child gets the same
// environment as the test.
extern char** environ;

namespace zapzip_test {
namespace {

// The exit code stays -1 when the program could not be started or was ended by a signal, so such a
// run cannot match the codes 0, 1 and 2 that the tests expect.
struct Outcome {
  int exit = -1;
  std::string err;
};

// Every file below `folder` (relative name -> bytes), folders as names ending in "/".
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    // The trailing "/" lets an empty folder count in a comparison and keeps a folder from
    // comparing equal to an empty file of the same name.
    contents[entry.is_directory() ? name + "/" : name] =
        entry.is_directory() ? "" : fileBytes(entry.path());
  }
  return contents;
}

// Gives each test its own temporary folder and runs programs in child processes. The captured
// error text lands in that same folder, so a test that counts the entries of base_ has to include
// stderr.txt.
class Zapzip : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zapzip-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer, and
    // base_ can be set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path at(const std::string& name) const { return base_ / name; }

  Outcome run(const std::string& program, std::vector<std::string> args) const {
    args.insert(args.begin(), program);
    // The pointers refer to the strings in args, so args must not change between this loop and the
    // spawn.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string errPath = at("stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is dropped and standard error goes to a file, which, unlike a pipe, needs no
    // reading while the child runs. O_TRUNC keeps the text of an earlier run out of this result.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Outcome result;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      // Waiting first ensures that the child has finished writing before the error file is read
      // below.
      waitpid(pid, &status, 0);
      result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.err = fileBytes(errPath);
    return result;
  }
  Outcome zapzip(const std::vector<std::string>& args) const { return run(ZAPZIP_BINARY, args); }

  // A folder like a small database, with binary bytes, a subfolder and an empty folder.
  fs::path sampleFolder() const {
    const fs::path folder = at("data");
    fs::create_directories(folder / "LOGOS");
    fs::create_directories(folder / "EMPTY");
    std::string binary;
    // Since 7919 is odd, the low byte runs through all 256 values before it repeats: 0, 239, 222
    // and so on. The largest product, 69999 * 7919, still fits an int.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) % 256);
    writeBytes(folder / "POPASSET.DBF", binary);
    writeBytes(folder / "POPASSET.CDX", std::string(4096, '\0'));
    writeBytes(folder / "LOGOS" / "SITE LOGO.BMP", "BM" + binary.substr(0, 999));
    writeBytes(folder / "EMPTY.FPT", "");
    return folder;
  }

  fs::path base_;
};

TEST_F(Zapzip, PackedFolderUnpacksByteForByteAndPassesUnzipTest) {
  const fs::path folder = sampleFolder();
  const fs::path archive = at("SITE1(Voltrell).zip");
  ASSERT_EQ(zapzip({"-a", archive.string(), folder.string()}).exit, 0);
  // A second program reads the archive here, so a mistake shared by zapzip's own packing and
  // unpacking would still show. The test needs unzip on the PATH.
  EXPECT_EQ(run("unzip", {"-tq", archive.string()}).exit, 0);

  const fs::path restored = at("restored");
  const Outcome unpacked = zapzip({"-e", "-p", archive.string(), restored.string()});
  ASSERT_EQ(unpacked.exit, 0) << unpacked.err;
  EXPECT_EQ(folderContents(restored), folderContents(folder));
}

TEST_F(Zapzip, ArchiveInsideTheFolderIsLeftOutAndReplaced) {
  const fs::path folder = sampleFolder();
  const fs::path archive = folder / "SITE1(Voltrell).zip";
  // The old file already lies in the folder when packing starts, so it would be picked up as an
  // ordinary entry if the program did not leave it out.
  writeBytes(archive, "an old archive");
  ASSERT_EQ(zapzip({"-a", archive.string(), folder.string()}).exit, 0);
  ASSERT_EQ(zapzip({"-e", "-p", archive.string(), at("restored").string()}).exit, 0);
  EXPECT_FALSE(fs::exists(at("restored") / archive.filename()));
  // The sample has six entries, counting folders, and the archive makes seven in the source
  // folder; the restored folder must therefore hold exactly one fewer.
  EXPECT_EQ(folderContents(at("restored")).size() + 1, folderContents(folder).size());
}

TEST_F(Zapzip, FailedPackingKeepsTheOldArchive) {
  const fs::path folder = sampleFolder();
  const fs::path archive = at("old.zip");
  ASSERT_EQ(zapzip({"-a", archive.string(), folder.string()}).exit, 0);
  const std::string before = fileBytes(archive);
  // The link is added only after the first packing has succeeded, so the second run has a good
  // archive to lose.
  fs::create_symlink("/etc", folder / "LINK");
  const Outcome refused = zapzip({"-a", archive.string(), folder.string()});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_NE(refused.err.find("is a link"), std::string::npos) << refused.err;
  EXPECT_EQ(fileBytes(archive), before);
  EXPECT_EQ(folderContents(base_).count("old.zip"), 1u);
  // The three entries are the data folder, old.zip and the stderr.txt written by run(); a leftover
  // temporary file would be a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 3)
      << "no temporary file is left beside the archive";
}

TEST_F(Zapzip, UsageOtherThanTheTwoCommandLinesIsRefused) {
  // The cases are no arguments, a missing folder, -e without -p, an unknown option and one
  // argument too many. Exit code 2 sets them apart from the refusals with code 1 in the other
  // tests.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"-a", "x.zip"},
                                               {"-e", "x.zip", "folder"},
                                               {"-x", "x.zip", "folder"},
                                               {"-e", "-p", "x.zip", "folder", "more"}}) {
    const Outcome refused = zapzip(args);
    EXPECT_EQ(refused.exit, 2);
    EXPECT_NE(refused.err.find("usage:"), std::string::npos);
  }
}

TEST_F(Zapzip, LinkInTheTargetFolderIsNotFollowed) {
  const fs::path archive = at("plain.zip");
  writeArchive(archive, {{"SUB/POPASSET.DBF", "records"}});
  fs::create_directories(at("target"));
  fs::create_directories(at("outside"));
  // The entry's folder SUB already exists in the target as a link, so following it would put
  // POPASSET.DBF into the outside folder.
  fs::create_directory_symlink(at("outside"), at("target") / "SUB");
  const Outcome refused = zapzip({"-e", "-p", archive.string(), at("target").string()});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_NE(refused.err.find("is not a folder"), std::string::npos) << refused.err;
  EXPECT_TRUE(fs::is_empty(at("outside")));
}

class HostileArchiveTest : public Zapzip, public ::testing::WithParamInterface<HostileArchive> {};

TEST_P(HostileArchiveTest, IsRefusedBeforeAnythingIsWritten) {
  const fs::path archive = at("hostile.zip");
  const fs::path target = at("target");
  const fs::path outside = at("outside");
  fs::create_directories(target);
  fs::create_directories(outside);
  // This existing file makes an overwrite visible as well as an added file, because the comparison
  // below covers bytes and names.
  writeBytes(target / "POPASSET.DBF", "the table as it was");
  GetParam().make(archive, outside);
  // The snapshot is taken after make(), so any difference found later comes from the zapzip run
  // alone.
  const auto before = folderContents(target);

  const Outcome refused = zapzip({"-e", "-p", archive.string(), target.string()});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_NE(refused.err.find(GetParam().message), std::string::npos) << refused.err;
  // Exactly one line break means that the refusal is a single line, with no further messages after
  // the first.
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  EXPECT_EQ(folderContents(target), before);
  EXPECT_TRUE(fs::is_empty(outside));
}

INSTANTIATE_TEST_SUITE_P(Defects, HostileArchiveTest, ::testing::ValuesIn(hostileArchives()),
                         [](const ::testing::TestParamInfo<HostileArchive>& row) {
                           // The defect text becomes part of the test's name, so it must be unique
                           // among the rows and hold only letters, digits and underscores.
                           return row.param.defect;
                         });

TEST(EntryNames, AreNormalisedOrRefused) {
  using voltrell::zapzip::entryPath;
  // A ".." is accepted as long as it stays inside the archive's root: "SUB/../A.DBF" becomes
  // "A.DBF", while "SUB/../../A" in the refused list climbs one level too far.
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"POPASSET.DBF", "POPASSET.DBF"},
      {"./SUB//A.DBF", "SUB/A.DBF"},
      {"SUB/../A.DBF", "A.DBF"},
      {"SUB\\A.DBF", "SUB/A.DBF"},
      {"SUB/", "SUB"},
  };
  for (const auto& [name, path] : accepted) EXPECT_EQ(entryPath(name).path, path) << name;
  // The final slash is missing from the path, so this flag is what still tells a folder entry from
  // a file.
  EXPECT_TRUE(entryPath("SUB/").directory);
  // Refused are absolute names, drive letters, names that climb out with either kind of slash, and
  // names such as "./" or "SUB/.." that leave no path at all.
  for (const std::string name : {"", "/etc/passwd", "\\WINDOWS\\A", "C:A.DBF", "..", "../A",
                                 "SUB/../../A", "SUB\\..\\..\\A", "./", "SUB/.."}) {
    EXPECT_THROW(entryPath(name), voltrell::zapzip::ZipFailure) << name;
  }
}

}  // namespace
}  // namespace zapzip_test

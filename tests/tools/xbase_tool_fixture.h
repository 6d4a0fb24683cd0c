/*
 * Gives each test a fresh folder, starts the tool there as a child process and hands back what it
 * printed and how it ended. Output goes through two files in that folder, which every run
 * overwrites, so a Result holds its own copies of the text. Helpers build on the same folder to
 * create a table and to write import data, and teardown deletes it all.
 */
#pragma once
// Runs the xbase binary in a private temporary folder for the end-to-end tests: exit code,
// standard output and standard error of one run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace xbase_test {

namespace fs = std::filesystem;

struct Result {
  // Stays -1 when the spawn fails or a signal ends the child, so it never matches an expected exit
  // code.
  int exit = -1;
  std::string out;
  std::string err;
};

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class XbaseTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "xbase-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the real folder name is known only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path at(const std::string& name) const { return folder_ / name; }

  Result run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {XBASE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers refer into argv's strings, so argv must not change before the spawn.
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const std::string outPath = at("stdout.txt").string();
    const std::string errPath = at("stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Result result;
    if (posix_spawn(&pid, XBASE_BINARY, &actions, nullptr, pointers.data(), environ) == 0) {
      int status = 0;
      // Waiting first makes sure the child has finished writing before its output files are read.
      waitpid(pid, &status, 0);
      result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
  }

  // A table of the usual kinds of field, created by the tool.
  std::string assetTable(const std::string& name = "asset.dbf") const {
    const Result created = run({"create", at(name).string(),
                                "CODE C(10), DESCRIP C(30), ACQUIRED D, PERIOD N(5,0), "
                                "PRICE N(8,2), FLAG L, COMMENTS M"});
    // EXPECT, since ASSERT needs a function returning void.
    EXPECT_EQ(created.exit, 0) << created.err;
    return at(name).string();
  }

  std::string importText(const std::string& csv) const {
    writeFile(at("data.csv"), csv);
    return at("data.csv").string();
  }

  fs::path folder_;
};

}  // namespace xbase_test

#pragma once
// A register to measure on: POPASSET with numbered appliances and POPEVENT with the same
// number of tests for each, the latest test of an appliance the last of its run. Made in a
// child process, so that building it leaves nothing in the measuring process's heap.

#include <filesystem>
#include <string>

namespace voltrell::bench {

// "         7" for 7: a number right-aligned in 10 characters.
std::string number10(int n);
// The description of appliance n: a word and a number.
std::string descriptionOf(int n);
// POPASSET with `appliances` appliances and POPEVENT with `testsEach` tests for each, in
// `folder`.
void makeRegister(const std::filesystem::path& folder, int appliances, int testsEach);
// makeRegister in scratchFolder()/name, run in a child process; exits the program when that
// fails. Returns the folder.
std::filesystem::path registerMadeApart(const char* name, int appliances, int testsEach);

}  // namespace voltrell::bench

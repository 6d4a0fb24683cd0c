#pragma once
// The run-wide end-of-program flag. Requesting the end leaves every open modal window (their
// exec() returns); code after each modal window checks endRequested() and returns, so main
// returns without any exception crossing the event loop. Tests observe the same flag.

namespace voltrell::forms {

void requestEnd();
bool endRequested();
// Clears the flag, for tests that run several windows in one process.
void clearEndRequest();

}  // namespace voltrell::forms

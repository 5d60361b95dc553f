// Inside the platform room: what its portable part (env.cc) and the part of
// each system (env_posix.cc, env_win.cc) give each other. Nothing outside
// platform/ uses this.
#pragma once

#include <string>

#include "platform/env.h"

namespace env::detail {

// Counts a file operation (test build); true when this one is to fail, with
// errno set to the error to report (see FailNth).
bool Inject();
// Makes sure at least one unread byte of `t` is buffered, unless at the end.
int Fill(TextIn& t);
// The temporary file of a replacement not yet put in place: removed at
// exit unless forgotten first (it was renamed into place or removed).
void KeepTemp(const std::string& temp);
void ForgetTemp(const std::string& temp);
// Removes `path`, counting nothing and reporting nothing.
void RemoveQuietly(const std::string& path);
// Local time of day from the system clock.
LocalTime SystemNow();
// A seed that differs from one start to the next and between processes.
unsigned ClockSeed();

}  // namespace env::detail

// Inside the maintenance console: what each system answers for console.cc.
#pragma once

namespace console::detail {

// Sets standard output up where the system needs that (Windows: lines end
// in LF as on POSIX, the console shows ANSI sequences); true when it is a
// terminal that shows them.
bool SetUpOutput();

}  // namespace console::detail

// Inside the maintenance console: what each system answers for console.cc.
#pragma once

namespace console::detail {

// True when standard output is a terminal that shows ANSI sequences (set up
// to do so where the system needs that).
bool OutputIsTerminal();

}  // namespace console::detail

// Inside the maintenance console: what each system answers for console.cc.
#pragma once

namespace console::detail {

// Sets standard output up where the system needs that (Windows: lines end
// in LF as on POSIX, the console shows ANSI sequences); true when it is a
// terminal that shows them.
bool SetUpOutput();
// Whether that terminal shows UTF-8 (else it takes the code page 437 bytes
// as they are).
bool TerminalTakesUtf8();

}  // namespace console::detail

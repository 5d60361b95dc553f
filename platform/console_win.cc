// Windows part of the maintenance console: the same ANSI sequences as on
// POSIX, shown by the console's own terminal (virtual-terminal mode). A
// console without that mode (before Windows 10) counts as no terminal and
// gets the text without escape sequences, as a file does.
#include <windows.h>

#include "platform/console_internal.h"

namespace console {

bool detail::SetUpOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) &&
         SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// A console in code page 65001 shows UTF-8; in 437 (or the OEM code page of
// the machine) it takes the bytes as they are.
bool detail::TerminalTakesUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

}  // namespace console

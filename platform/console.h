// The maintenance utility's console: 80 columns, the 16 text colours of the
// IBM PC, the bell, clearing and cursor placement. On a terminal these are
// ANSI sequences; when standard output is not a terminal (a scheduled event
// writing to a file) the same text comes without any escape sequence.
//
// The text printed is code page 437. On a terminal whose locale says UTF-8
// (the first of LC_ALL, LC_CTYPE and LANG that is set and not empty), every
// character goes out as the UTF-8 of what the PC shows for it: code 1 is a
// smiling face, 205 a double rule. BEL, BS, TAB, LF, FF, CR and ESC stay
// what they are. Anywhere else the bytes go out as they are.
#pragma once

#include <string>

namespace console {

// Decides once whether standard output is a terminal, and its character set.
void Init();
bool IsTerminal();
// IBM PC text colour 0 to 15 (7 light grey, 10 light green, 11 light cyan,
// 13 light magenta, 14 yellow ...).
void Colour(int pc_colour);
void Print(const std::string& text);
void PrintLine(const std::string& text);
void Bell();
void Clear();
void Locate(int row, int col);
void Flush();
// Shows what was printed at once on a terminal (progress marks); into a file
// or pipe it stays buffered until the next line or the end.
void ShowProgress();

}  // namespace console

// Code page 437, the character set of the game's screens and files, as
// Unicode code points. Built into the programs so that they need no
// character-set converter of the system at run time.
#pragma once

#include <cstdint>

namespace cp437 {

// kCp437ToUnicode[b] is the code point of byte b. Bytes below 0x80 and 0x7F
// are themselves (the control codes stay control codes, as a terminal needs).
extern const char32_t kCp437ToUnicode[256];

// The byte for code point `cp`, or -1 when code page 437 has none.
int FromUnicode(char32_t cp);

}  // namespace cp437

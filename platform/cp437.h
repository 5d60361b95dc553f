// Code page 437, the IBM PC character set the programs' screens, files and
// bulletins are written in, and its one mapping to Unicode. Whatever turns
// that text into UTF-8 (the door for UTF-8 callers, the maintenance console
// on a UTF-8 terminal) uses this table, so both show the same characters.
#pragma once

#include <cstdint>
#include <string>

namespace cp437 {

// The Unicode character of each byte, as the IBM PC shows it on screen:
// 0x20 to 0x7E are ASCII, 0x80 to 0xFF the letters, box and rule characters
// and symbols of the upper half, 0x01 to 0x1F and 0x7F the pictures the PC
// draws for those codes (0x01 is U+263A, a smiling face; 0x7F U+2302).
// 0x00 has no picture and maps to U+0000. No two bytes share a character.
extern const char32_t kUnicode[256];

// Appends the UTF-8 form of `cp` (U+0000 to U+10FFFF) to `out`.
void AppendUtf8(std::string* out, char32_t cp);

// UTF-8 of `text`, every byte taken as a character by kUnicode: text meant
// for display, carrying no line ends or terminal sequences of its own.
std::string ToUtf8(const std::string& text);

// The byte whose character is `cp`: `cp` itself below 0x80, the byte of the
// upper half (0x80 to 0xFF) for a character found there, -1 otherwise (the
// pictures of the control codes are not typed text and are not looked up).
int ByteOf(char32_t cp);

}  // namespace cp437

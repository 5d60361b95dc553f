// Small pure text helpers that every room may use: the numbers typed by
// callers or read from files, the first letter of an answer, and text made
// safe to show. No state, no files, no output.
#pragma once

#include <string>

// The numeric value of a text: leading blanks, an optional sign, then
// decimal digits; anything else ends the number, and a text that does not
// begin with one is 0. Held to the 16-bit range (-32768 to 32767).
// "7", "07" and "7th" are 7; "-3" is -3; "abc" and "" are 0.
int LeadingNumber(const std::string& text);

// The same without a sign: a text whose first non-blank is "-" or "+" is 0.
int LeadingDigits(const std::string& text);

// The first character of an answer, upper-cased (A to Z only); '\0' for an
// empty answer.
char FirstUpper(const std::string& text);

// `text` without what a terminal would take as a command: every control
// character (codes below 32, and 127) and every whole escape sequence
// (ESC [ parameters final byte). Code page 437 letters and graphics
// (128-255) stay.
std::string WithoutControls(const std::string& text);

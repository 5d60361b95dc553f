// Inside the scores room: the hall-of-fame section that ends every bulletin.
#pragma once

#include <string>

#include "platform/env.h"

enum class BulletinStyle { Ascii, Ansi };

// Appends the hall of fame (a heading and the whole score file) to `text`,
// the bulletin built so far, writes what is left of `text` to `out` and
// closes it. Without a score file the bulletin ends with what it holds.
void WriteHallOfFame(env::TextOut& out, std::string& text, BulletinStyle style);

// Writes `text` to `out` and empties it (errors to the handler).
void FlushBulletin(env::TextOut& out, std::string& text);

// Blanks that centre `visible_length` characters on an 80-column line.
std::string CentreBlanks(size_t visible_length);

// Runs of one CP437 character.
std::string Repeat(char c, size_t n);

// The pieces of the board screen, for ShowBoard and its tests.
#pragma once

#include <string>
#include <vector>

#include "store/currentgame.h"

// One output of a board line: text in a colour (0: none selected, the
// colour in force carries on), blinking or not.
struct BoardPiece {
  int colour = 0;
  int blink = 0;
  std::string text;  // code page 437
};

// The pieces of one row (1 to 10) of a board: label, opening glyph, the ten
// cells each with its separator, the closing glyph in the last separator's
// place.
std::vector<BoardPiece> BoardRowPieces(const Board b, int row);

// "    Last Guess: ... # of Guesses:  n" of the current game.
std::string StatusLineText();

// The final view of a finished game: each player's misses go into the other
// player's open water (in the record itself), then ShowFleet = Fleet1 and
// ShowShots = Fleet2.
void MergeFinalView();

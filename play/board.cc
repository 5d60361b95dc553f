// The board screen: status line, names heading, the two boards side by side.
#include "play/board.h"

#include "doorio/screen.h"
#include "play/play.h"
#include "store/rules.h"

namespace {

// Code page 437 single-line box drawing.
constexpr char kHorizontal = '\xC4';
constexpr char kTopLeft = '\xDA', kTopTee = '\xC2', kTopRight = '\xBF';
constexpr char kLeftTee = '\xC3', kCross = '\xC5', kRightTee = '\xB4';
constexpr char kBottomLeft = '\xC0', kBottomTee = '\xC1', kBottomRight = '\xD9';

constexpr int kNameColumn = 32;  // width the first name is padded to

// A number as the game's texts show it: a blank before a positive one.
std::string Numeral(int n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string PadTo(const std::string& s, int width) {
  int gap = width - static_cast<int>(s.size());
  return gap > 0 ? s + std::string(static_cast<size_t>(gap), ' ') : s;
}

void Emit(const BoardPiece& p) { SayPart(p.text, p.colour, p.blink ? kBlink : kPlain); }

}  // namespace

std::vector<BoardPiece> BoardRowPieces(const Board b, int row) {
  char open = kLeftTee, sep = kCross, close = kRightTee;
  if (row == 1) open = kTopLeft, sep = kTopTee, close = kTopRight;
  if (row == 10) open = kBottomLeft, sep = kBottomTee, close = kBottomRight;

  std::vector<BoardPiece> pieces;
  pieces.push_back({7, 0, " " + std::to_string(row - 1) + " "});
  pieces.push_back({row == 1 ? 3 : 0, 0, std::string(1, open)});
  for (int col = 1; col <= 10; ++col) {
    std::string after(1, col == 10 ? close : sep);
    const char mark = CellMark(b[row][col]);
    if (mark == '-') {
      // Open water (and any code a board should not hold): the line runs on.
      pieces.push_back({0, 0, std::string(1, kHorizontal) + after});
      continue;
    }
    // Misses in cyan; hits (blinking) and ships in red.
    pieces.push_back({mark == 'O' ? 6 : 1, mark == '*' ? 1 : 0, std::string(1, mark)});
    pieces.push_back({0, 0, after});
  }
  return pieces;
}

void MergeFinalView() {
  MergeMisses(Game.Shots2, Game.Fleet1);
  MergeMisses(Game.Shots1, Game.Fleet2);
  CopyBoard(Game.Fleet1, Game.ShowFleet);
  CopyBoard(Game.Fleet2, Game.ShowShots);
}

std::string StatusLineText() {
  return "    Last Guess: " + Game.LastPlayed + "     # of Guesses: " + Numeral(Game.GuessCount);
}

void ShowBoard() {
  if (Game.GameOver == 1) MergeFinalView();
  DoorClearScreen();

  Say(StatusLineText(), kCyan);
  Blank();

  if (Game.ShowBoth == 1 || Game.GameOver == 1) {
    Say("      " + PadTo(Game.Player1Name, kNameColumn) + Game.Player2Name, kCyan);
  } else {
    SayPieces({{"      " + PadTo(Door.UserFirst, kNameColumn), kCyan},
               {PlayerName(Game, OtherSeat(Game.PlayerNumber)), kGreen}});
  }
  Game.ShowBoth = 0;
  Blank();

  for (int row = 1; row <= 10; ++row) {
    for (const BoardPiece& p : BoardRowPieces(Game.ShowFleet, row)) Emit(p);
    SayPart(std::string(7, ' '));
    for (const BoardPiece& p : BoardRowPieces(Game.ShowShots, row)) Emit(p);
    Blank();
  }

  Say("    A B C D E F G H I J            A B C D E F G H I J", kWhite);
  Blank();
}

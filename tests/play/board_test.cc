#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "play/board.h"
#include "store/currentgame.h"
#include "tests/setup/door_script.h"

namespace {

std::string Text(const std::vector<BoardPiece>& pieces) {
  std::string s;
  for (const BoardPiece& p : pieces) s += p.text;
  return s;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The empty board rows in code page 437.
const std::string kTop = "\xDA" + Repeat("\xC4\xC2", 9) + "\xC4\xBF";
const std::string kMid = "\xC3" + Repeat("\xC4\xC5", 9) + "\xC4\xB4";
const std::string kBottom = "\xC0" + Repeat("\xC4\xC1", 9) + "\xC4\xD9";

}  // namespace

TEST(BoardRows, EmptyBoardIsOnlyLines) {
  Board b = {};
  for (int row = 1; row <= 10; ++row) {
    std::string label = " " + std::to_string(row - 1) + " ";
    const std::string& lines = row == 1 ? kTop : row == 10 ? kBottom : kMid;
    std::vector<BoardPiece> p = BoardRowPieces(b, row);
    EXPECT_EQ(Text(p), label + lines) << row;
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0].colour, 7);
    // Only the top row's opening glyph chooses a colour of its own.
    EXPECT_EQ(p[1].colour, row == 1 ? 3 : 0) << row;
    for (size_t i = 2; i < p.size(); ++i) EXPECT_EQ(p[i].colour, 0) << row;
  }
}

TEST(BoardRows, MarksTakeTheirColoursAndTheLinesRunOnInThem) {
  Board b = {};
  b[4][1] = 1;   // hit at 3A
  b[4][2] = 3;   // Destroyer hole at 3B
  b[4][5] = 6;   // miss at 3E
  b[4][10] = 6;  // miss at 3J
  b[1][10] = 5;  // Broadside at 0J
  b[10][1] = 2;  // Submarine at 9A
  b[10][4] = 4;  // Cruiser at 9D

  struct Piece {
    int colour, blink;
    std::string text;
  };
  std::vector<Piece> expect = {
      {7, 0, " 3 "}, {0, 0, "\xC3"},
      {1, 1, "*"},   {0, 0, "\xC5"},
      {1, 0, "D"},   {0, 0, "\xC5"},
      {0, 0, "\xC4\xC5"}, {0, 0, "\xC4\xC5"},
      {6, 0, "O"},   {0, 0, "\xC5"},
      {0, 0, "\xC4\xC5"}, {0, 0, "\xC4\xC5"}, {0, 0, "\xC4\xC5"}, {0, 0, "\xC4\xC5"},
      {6, 0, "O"},   {0, 0, "\xB4"},  // a mark in column J is followed by the right tee
  };
  std::vector<BoardPiece> got = BoardRowPieces(b, 4);
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].colour, expect[i].colour) << i;
    EXPECT_EQ(got[i].blink, expect[i].blink) << i;
    EXPECT_EQ(got[i].text, expect[i].text) << i;
  }
  EXPECT_EQ(Text(BoardRowPieces(b, 1)), " 0 \xDA" + Repeat("\xC4\xC2", 9) + "B\xBF");
  EXPECT_EQ(Text(BoardRowPieces(b, 10)),
            " 9 \xC0S\xC1\xC4\xC1\xC4\xC1" "C\xC1" + Repeat("\xC4\xC1", 5) + "\xC4\xD9");
}

TEST(BoardRows, StatusLine) {
  Game.LastPlayed = "03-07-26 14:05";
  Game.GuessCount = 12;
  EXPECT_EQ(StatusLineText(), "    Last Guess: 03-07-26 14:05     # of Guesses:  12");
  Game.LastPlayed = "**";
  Game.GuessCount = 0;
  EXPECT_EQ(StatusLineText(), "    Last Guess: **     # of Guesses:  0");
}

TEST(BoardRows, FinalViewMergesTheMissesOnce) {
  ClearGame();
  Game.Fleet1[1][1] = 2;
  Game.Fleet1[1][2] = 1;  // hit by player two
  Game.Shots2[1][2] = 1;
  Game.Shots2[5][5] = 6;  // player two's miss in player one's water
  Game.Fleet2[9][9] = 5;
  Game.Shots1[2][2] = 6;  // player one's miss
  Game.Shots1[9][9] = 6;  // cannot be: a ship is there; the ship stays
  MergeFinalView();
  Board f1, f2;
  std::memcpy(f1, Game.Fleet1, sizeof f1);
  std::memcpy(f2, Game.Fleet2, sizeof f2);
  EXPECT_EQ(Game.Fleet1[5][5], 6);
  EXPECT_EQ(Game.Fleet1[1][2], 1);
  EXPECT_EQ(Game.Fleet1[1][1], 2);
  EXPECT_EQ(Game.Fleet2[2][2], 6);
  EXPECT_EQ(Game.Fleet2[9][9], 5);
  EXPECT_EQ(std::memcmp(Game.ShowFleet, Game.Fleet1, sizeof(Board)), 0);
  EXPECT_EQ(std::memcmp(Game.ShowShots, Game.Fleet2, sizeof(Board)), 0);
  MergeFinalView();  // a second drawing changes nothing more
  EXPECT_EQ(std::memcmp(f1, Game.Fleet1, sizeof f1), 0);
  EXPECT_EQ(std::memcmp(f2, Game.Fleet2, sizeof f2), 0);
}

// The board as the door draws it for a new game, through each character set.
TEST(BoardScreen, PlacementBoardThroughTheCharacterSets) {
  struct Case {
    const char* charset;
    std::string top, mid, bottom;
  } cases[] = {
      {"CP437", kTop, kMid, kBottom},
      {"UTF8", "┌" + Repeat("─┬", 9) + "─┐", "├" + Repeat("─┼", 9) + "─┤", "└" + Repeat("─┴", 9) + "─┘"},
  };
  for (const Case& c : cases) {
    door_script::Bbs bbs("100", c.charset);
    // The Submarine at 0A going right, then ENTER at the next location.
    th::Result r = bbs.Visit("ALICE", "B\r0a\rj\r\r");
    ASSERT_EQ(r.status, 0) << r.err;
    // Row 0 once the Submarine is in: S at A and B.
    std::string sub_row = c.charset == std::string("CP437")
                              ? "\xDAS\xC2S\xC2" + Repeat("\xC4\xC2", 7) + "\xC4\xBF"
                              : "┌S┬S┬" + Repeat("─┬", 7) + "─┐";
    std::vector<std::string> board = {
        "    Last Guess: **     # of Guesses:  0",
        "",
        "      ALICE                           **",
        "",
    };
    auto rows = [&](const std::string& row0) {
      std::vector<std::string> out = board;
      out.push_back(" 0 " + row0 + "        0 " + c.top);
      for (int d = 1; d <= 8; ++d) {
        std::string n = std::to_string(d);
        out.push_back(" " + n + " " + c.mid + "        " + n + " " + c.mid);
      }
      out.push_back(" 9 " + c.bottom + "        9 " + c.bottom);
      out.push_back("    A B C D E F G H I J            A B C D E F G H I J");
      out.push_back("");
      out.push_back("Enter " + std::string(row0 == c.top ? "Submarine (2 holes)" : "Destroyer (3 holes)"));
      return out;
    };
    std::vector<std::string> lines = th::Lines(r.out);
    for (const std::string& row0 : {c.top, sub_row}) {
      std::vector<std::string> want = rows(row0);
      // Find the screen: the line after the clear that starts it.
      size_t at = 0;
      bool found = false;
      for (; at + want.size() <= lines.size(); ++at) {
        std::string first = lines[at];
        size_t ff = first.rfind('\f');
        if (ff != std::string::npos) first = first.substr(ff + 1);
        if (first != want[0]) continue;
        found = true;
        for (size_t i = 1; i < want.size(); ++i) {
          if (lines[at + i] != want[i]) found = false;
        }
        if (found) break;
      }
      EXPECT_TRUE(found) << c.charset << "\n" << r.out;
      if (!found || c.charset != std::string("CP437")) continue;
      // One byte per column: the glyphs of the cells stand over their letters.
      const std::string& top = lines[at + 4];
      const std::string& letters = lines[at + 14];
      EXPECT_EQ(top.substr(31, 3), " 0 ");  // the right board from column 32
      for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(letters[4 + 2 * i], 'A' + i);   // columns 5, 7, ... 23
        EXPECT_EQ(letters[35 + 2 * i], 'A' + i);  // columns 36, 38, ... 54
        EXPECT_NE(std::string("\xDA\xC2\xBF").find(top[3 + 2 * i]), std::string::npos);
        EXPECT_NE(std::string("\xC4S").find(top[4 + 2 * i]), std::string::npos);
      }
    }
  }
}

// A finished game as anyone sees it: both fleets with every hit and miss,
// player one's on the left under his name; viewing changes no file.
TEST(BoardScreen, FinalViewOfAFinishedGame) {
  door_script::Bbs bbs;
  GameRecord g = door_script::Waiting("ALICE");
  g.Player2Name = "BOB";
  g.GameStatus = 4;
  g.GameOver = 1;
  g.GuessCount = 4;
  g.LastPlayed = "03-06-26 09:15";
  door_script::FleetB(g.Fleet2);
  g.Fleet1[1][1] = 1, g.Shots2[1][1] = 1;    // BOB hit 0A
  g.Shots2[10][10] = 6;                      // BOB missed 9J
  g.Fleet2[10][10] = 1, g.Shots1[10][10] = 1;  // ALICE hit 9J
  g.Shots1[1][1] = 6;                        // ALICE missed 0A
  std::string rec = door_script::Record(g);
  bbs.Write("SALVO.001", rec);
  bbs.Write("SALVO.NDX", door_script::Entry("ALICE", "BOB", "W-1", " 4", 1));
  th::Result r = bbs.Visit("CAROL", "V\r1\r\r");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want =
      "    Last Guess: 03-06-26 09:15     # of Guesses:  4\r\n"
      "\r\n"
      "      ALICE                           BOB\r\n"
      "\r\n"
      " 0 +*+S+-+-+-+-+-+-+-+-+        0 +O+-+-+-+-+-+-+-+-+-+\r\n"
      " 1 +-+-+-+-+-+-+-+-+-+-+        1 +-+-+-+-+-+-+-+-+-+-+\r\n"
      " 2 +D+D+D+-+-+-+-+-+-+-+        2 +-+-+-+-+-+-+-+-+-+-+\r\n"
      " 3 +-+-+-+-+-+-+-+-+-+-+        3 +-+-+-+-+-+-+-+-+-+-+\r\n"
      " 4 +C+C+C+C+-+-+-+-+-+-+        4 +-+-+-+-+-+-+-+-+-+-+\r\n"
      " 5 +-+-+-+-+-+-+-+-+-+-+        5 +-+-+-+B+-+-+-+-+-+-+\r\n"
      " 6 +B+B+B+B+B+-+-+-+-+-+        6 +-+-+-+B+-+C+-+-+-+-+\r\n"
      " 7 +-+-+-+-+-+-+-+-+-+-+        7 +-+-+-+B+-+C+-+D+-+-+\r\n"
      " 8 +-+-+-+-+-+-+-+-+-+-+        8 +-+-+-+B+-+C+-+D+-+S+\r\n"
      " 9 +-+-+-+-+-+-+-+-+-+O+        9 +-+-+-+B+-+C+-+D+-+*+\r\n"
      "    A B C D E F G H I J            A B C D E F G H I J\r\n"
      "\r\n";
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
  EXPECT_EQ(bbs.Read("SALVO.001"), rec);
}

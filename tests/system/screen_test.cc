// The door in a real terminal: tmux with the UTF8 setting, as a caller sees
// a game he is playing, box lines and colours included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/harness.h"
#include "tests/system/terminal.h"

namespace {

// Row digit and column letter to the record's 1-based board cell.
void Put(Board b, const char* at, int code) { b[at[0] - '0' + 1][at[1] - 'A' + 1] = static_cast<int16_t>(code); }

// `colour` for every visible character of `text`, blanks kept.
std::string Paint(const std::string& text, char colour) {
  std::string out;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += c == ' ' ? ' ' : colour;
  return out;
}

void WriteGame(const std::string& dir) {
  GameRecord g;
  g.Player1Name = "ANN";
  g.Player2Name = "BOB";
  g.GameFlag = "N";
  g.GameStatus = 1;  // Ann to move
  g.GuessCount = 7;
  g.LastPlayed = "03-06-26 10:15";
  // Ann's fleet: the submarine hit once, a destroyer down column C, the
  // cruiser against the right edge, the broadside on a diagonal.
  Put(g.Fleet1, "0A", 1);
  Put(g.Fleet1, "0B", 2);
  for (const char* at : {"2C", "3C", "4C"}) Put(g.Fleet1, at, 3);
  for (const char* at : {"9G", "9H", "9I", "9J"}) Put(g.Fleet1, at, 4);
  for (const char* at : {"4E", "5F", "6G", "7H", "8I"}) Put(g.Fleet1, at, 5);
  // Ann's shots: hits at 0E and 1J, misses at 5A and 9J.
  Put(g.Shots1, "0E", 1);
  Put(g.Shots1, "1J", 1);
  Put(g.Shots1, "5A", 6);
  Put(g.Shots1, "9J", 6);
  Put(g.Shots2, "0A", 1);  // Bob's hit on the submarine
  Put(g.Fleet2, "0E", 1);
  Put(g.Fleet2, "1J", 1);
  unsigned char rec[kRecordLength];
  EncodeRecord(g, rec);
  th::WriteFile(dir + "/SALVO.001", std::string(reinterpret_cast<char*>(rec), kRecordLength));

  IndexEntry e;
  e.Player1 = "ANN";
  e.Player2 = "BOB";
  e.Next = "PL1";
  e.Guesses = " 7";
  unsigned char entry[kIndexEntryLength];
  EncodeIndexEntry(e, entry);
  th::WriteFile(dir + "/SALVO.NDX", std::string(reinterpret_cast<char*>(entry), kIndexEntryLength));
}

TEST(RealTerminal, GameScreenInTmuxShowsBoxLinesAndColours) {
  if (term::Which("tmux").empty()) GTEST_SKIP() << "tmux is not installed (scripts/test installs it)";
  th::TempDir dir;
  th::Config cfg;
  cfg.charset = "UTF8";
  th::WriteConfig(dir.path(), cfg);
  th::WriteDoor32(dir / "DOOR32.SYS", "Ann", 60, /*ansi=*/true);
  WriteGame(dir.path());

  term::Tmux tmux(dir.path(), "exec env SALVO_TEST_NOW=" + term::Quote(th::kTestNow) + " " +
                                  term::Quote(th::SalvoBin()) + " DOOR32.SYS");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.PassPauses("Enter Broadside Door Command?")) << tmux.Capture();
  tmux.Type("M");
  tmux.Enter();
  ASSERT_TRUE(tmux.WaitFor("[ENTER]=none ?")) << tmux.Capture();
  tmux.Type("1");
  tmux.Enter();
  ASSERT_TRUE(tmux.WaitFor("or [G]ive up ?")) << tmux.Capture();

  const std::vector<std::string> screen = {
      "    Last Guess: 03-06-26 10:15     # of Guesses:  7",
      "",
      "      Ann                             BOB",
      "",
      " 0 ┌*┬S┬─┬─┬─┬─┬─┬─┬─┬─┐        0 ┌─┬─┬─┬─┬*┬─┬─┬─┬─┬─┐",
      " 1 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼─┤        1 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼*┤",
      " 2 ├─┼─┼D┼─┼─┼─┼─┼─┼─┼─┤        2 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼─┤",
      " 3 ├─┼─┼D┼─┼─┼─┼─┼─┼─┼─┤        3 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼─┤",
      " 4 ├─┼─┼D┼─┼B┼─┼─┼─┼─┼─┤        4 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼─┤",
      " 5 ├─┼─┼─┼─┼─┼B┼─┼─┼─┼─┤        5 ├O┼─┼─┼─┼─┼─┼─┼─┼─┼─┤",
      " 6 ├─┼─┼─┼─┼─┼─┼B┼─┼─┼─┤        6 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼─┤",
      " 7 ├─┼─┼─┼─┼─┼─┼─┼B┼─┼─┤        7 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼─┤",
      " 8 ├─┼─┼─┼─┼─┼─┼─┼─┼B┼─┤        8 ├─┼─┼─┼─┼─┼─┼─┼─┼─┼─┤",
      " 9 └─┴─┴─┴─┴─┴─┴C┴C┴C┴C┘        9 └─┴─┴─┴─┴─┴─┴─┴─┴─┴O┘",
      "    A B C D E F G H I J            A B C D E F G H I J",
      "",
      "Select an Option:",
      "[L]eave Message, [S]how Guesses, Move [ie 2h] or [G]ive up ?",
  };
  // Colours of the visible cells (as term::ColourRows writes them, 'R' a
  // blinking red hit): the row labels white; the top row's lines yellow from
  // its corner on, the other rows' lines in the label's white; a mark in its
  // colour, and every line after it in the mark's colour.
  const std::vector<std::string> colours = {
      Paint(screen[0], '6'),
      "",
      Paint("      Ann", '6') + std::string(29, ' ') + "222",
      "",
      " 7 3R1111111111111111111        7 333333333R11111111111",
      " 7 777777777777777777777        7 7777777777777777777R1",
      " 7 777771111111111111111        7 777777777777777777777",
      " 7 777771111111111111111        7 777777777777777777777",
      " 7 777771111111111111111        7 777777777777777777777",
      " 7 777777777771111111111        7 766666666666666666666",
      " 7 777777777777711111111        7 777777777777777777777",
      " 7 777777777777777111111        7 777777777777777777777",
      " 7 777777777777777771111        7 777777777777777777777",
      " 7 777777777777711111111        7 777777777777777777766",
      Paint(screen[14], '7'),
      "",
      Paint(screen[16], '6'),
      Paint(screen[17], '6'),
  };

  std::vector<std::string> text = term::Rows(tmux.Capture());
  std::vector<std::string> attrs = term::ColourRows(tmux.Capture(true));
  text.resize(screen.size());
  attrs.resize(colours.size());
  for (size_t i = 0; i < screen.size(); ++i) {
    EXPECT_EQ(text[i], screen[i]) << "row " << i + 1;
    EXPECT_EQ(attrs[i], colours[i]) << "colours of row " << i + 1 << ": " << screen[i];
  }

  // ENTER leaves the game; G says goodbye.
  tmux.Enter();
  ASSERT_TRUE(tmux.WaitFor("Enter Broadside Door Command?")) << tmux.Capture();
  tmux.Type("G");
  tmux.Enter();
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
}

}  // namespace

// Command V through the real door: the choice, the list with its page
// breaks, and the view of a running game, which shows no fleet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/play/play_fixture.h"

namespace {

using play_fixture::Data;

const std::string kViewPrompt =
    "\r\nSee a Game in Progress --- Please choose an Option\r\n"
    "(L)ist Players, (ENTER)=Quit to Menu, or Enter Game # ? ";

TEST(ViewChoice, AnythingButAGameNumberIsRefusedOnceAndAsksAgain) {
  Data bbs;
  std::vector<IndexEntry> entries;
  for (int n = 1; n <= 7; ++n) entries.push_back(play_fixture::EntryFor(play_fixture::JoinedGame(), "PL1"));
  bbs.WriteIndex(entries);
  for (std::string entry : {"0", "-1", "8", "123", "abc", "?"}) {
    SCOPED_TRACE(entry);
    th::Result r = bbs.Visit("ALICE", "V\r" + entry + "\r\r");
    EXPECT_NE(r.out.find("Enter Game # ? " + entry +
                         "\r\n\r\n\aOh nice one!  That's an invalid game number, ALICE\r\n" + kViewPrompt +
                         "\r\n\f"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(play_fixture::Count(r.out, "invalid game number"), 1);
  }
}

TEST(ViewList, FortyFiveGamesBreakAfterTwentyAndFortyAndNStopsTheList) {
  Data bbs;
  std::vector<IndexEntry> entries;
  for (int n = 1; n <= 45; ++n) {
    GameRecord g = play_fixture::JoinedGame("P" + std::to_string(n), n == 45 ? "**" : "Q" + std::to_string(n));
    entries.push_back(play_fixture::EntryFor(g, n == 45 ? "---" : "PL1"));
  }
  bbs.WriteIndex(entries);
  const std::string more = "More (Y/n)? \r            \r\r\n";

  std::string all_lines;
  for (int n = 1; n <= 45; ++n) {
    all_lines += "Game [ " + std::to_string(n) + " ] is (P" + std::to_string(n) + ") vs. (" +
                 (n == 45 ? std::string("**") : "Q" + std::to_string(n)) + ")\r\n";
    if (n % 20 == 0) all_lines += more;
  }
  th::Result r = bbs.Visit("ALICE", "V\rL\r  \r");
  EXPECT_NE(r.out.find("Enter Game # ? L\r\n\r\n" + all_lines + kViewPrompt + "\r\n\f"), std::string::npos)
      << r.out;

  th::Result stop = bbs.Visit("ALICE", "V\rl\rn\r");
  std::string first20 = all_lines.substr(0, all_lines.find(more) + more.size());
  EXPECT_NE(stop.out.find("Enter Game # ? l\r\n\r\n" + first20 + kViewPrompt + "\r\n\f"), std::string::npos)
      << stop.out;
}

TEST(ViewGame, ARunningGameShowsOnlyShotsAndAWaitingGameTwoEmptyBoards) {
  Data bbs;
  GameRecord g = play_fixture::JoinedGame();
  g.GameStatus = 2;
  g.Shots1[1][1] = 1;  // ALICE hit BOB's 0a
  g.Fleet2[1][1] = 1;
  g.HolesLeft2 = 13;
  g.Shots1[5][10] = 6;  // ALICE missed 4j
  g.Shots2[10][1] = 6;  // BOB missed 9a
  g.GuessCount = 3;
  g.LastPlayed = "03-05-26 20:15";
  GameRecord waiting = play_fixture::JoinedGame("DAVE", "**");
  waiting.GameStatus = 0;
  waiting.LastPlayed = "**";
  bbs.WriteGame(1, g);
  bbs.WriteGame(2, waiting);
  bbs.WriteIndex({play_fixture::EntryFor(g, "PL2"), play_fixture::EntryFor(waiting, "---")});
  std::string before1 = bbs.GameBytes(1), before2 = bbs.GameBytes(2), index = bbs.IndexBytes();

  th::Result r = bbs.Visit("CAROL", "V\r1\r2\rL\r\r");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string empty_row = "+-+-+-+-+-+-+-+-+-+-+";
  EXPECT_NE(r.out.find("Enter Game # ? 1\r\n\r\nLoading Game information .\f"
                       "    Last Guess: 03-05-26 20:15     # of Guesses:  3\r\n\r\n"
                       "      ALICE                           BOB\r\n\r\n"
                       " 0 " + empty_row + "        0 +*+-+-+-+-+-+-+-+-+-+\r\n"
                       " 1 " + empty_row + "        1 " + empty_row + "\r\n"
                       " 2 " + empty_row + "        2 " + empty_row + "\r\n"
                       " 3 " + empty_row + "        3 " + empty_row + "\r\n"
                       " 4 " + empty_row + "        4 +-+-+-+-+-+-+-+-+-+O+\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" 9 +O+-+-+-+-+-+-+-+-+-+        9 " + empty_row + "\r\n"), std::string::npos);

  std::string empty_boards;
  for (int row = 0; row <= 9; ++row) {
    std::string label = " " + std::to_string(row) + " ";
    empty_boards += label + empty_row + "       " + label + empty_row + "\r\n";
  }
  EXPECT_NE(r.out.find("Enter Game # ? 2\r\n\r\nLoading Game information .\f"
                       "    Last Guess: **     # of Guesses:  0\r\n\r\n"
                       "      DAVE                            **\r\n\r\n" +
                       empty_boards),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Game [ 2 ] is (DAVE) vs. (**)\r\n"), std::string::npos);
  EXPECT_EQ(bbs.GameBytes(1), before1);
  EXPECT_EQ(bbs.GameBytes(2), before2);
  EXPECT_EQ(bbs.IndexBytes(), index);
}

}  // namespace

// A game played from the first shot to the last by two callers over several
// visits through the real door; a caller who drops in the middle of a turn;
// a game that another node holds.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doorio/screen.h"
#include "tests/play/play_fixture.h"

namespace {

using play_fixture::Data;

// A board row as an ASCII terminal sees it: `cells` holds one glyph per
// column, '.' for open water (drawn as part of the line).
std::string Row(int digit, const std::string& cells) {
  std::string s = " " + std::to_string(digit) + " +";
  for (char c : cells) s += std::string(1, c == '.' ? '-' : c) + "+";
  return s;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string Keys(const std::vector<std::string>& shots_with_pause) {
  std::string s;
  for (const std::string& shot : shots_with_pause) s += shot + "\r\r";  // shot, then the pause
  return s;
}

TEST(WholeGame, TwoCallersPlayToTheEndOverFourVisits) {
  Data bbs;
  bbs.OneGame(play_fixture::JoinedGame(), "PL1");

  // ALICE: two hits, each earning another shot, then a miss; the turn has
  // passed, so a further shot is refused; she leaves a message and goes.
  th::Result a1 = bbs.Visit("ALICE", "M\r1\r" + Keys({"0a", "0b"}) + "9j\r2a\rL\rAhoy Bob, prepare to sink\r\r");
  ASSERT_EQ(a1.status, 0) << a1.out;
  std::string turn1 = play_fixture::After(a1.out, "Make a move in which game");
  EXPECT_NE(turn1.find("\r\n\aBulls-eye!  You just got a hit, ALICE!\r\n"
                       "Since you just got a hit you get another guess!\r\n[Hit a key]"),
            std::string::npos)
      << turn1;
  EXPECT_EQ(play_fixture::Count(turn1, "Bulls-eye!"), 2);
  EXPECT_NE(turn1.find(play_fixture::kOptionPrompt + "9j\r\n\r\nI'm sorry but you Missed that one, ALICE!\r\n"
                                            "Select an Option:\r\n" + play_fixture::kOptionPrompt +
                       "2a\r\n\r\n\aSorry bud..but it's not your turn!\r\n"),
            std::string::npos)
      << turn1;
  EXPECT_NE(turn1.find(play_fixture::kOptionPrompt + "L\r\n\r\nThis will be a Private one-line message for BOB\r\n"
                       "[" + std::string(76, '.') + "]\r\n Ahoy Bob, prepare to sink\r\n\r\n"
                       "Your message will be seen by your opponent when he/she plays next.\r\n"
                       "Select an Option:\r\n"),
            std::string::npos)
      << turn1;
  EXPECT_NE(turn1.find(play_fixture::kOptionPrompt + "\r\n\r\nSaving your game information .\f"), std::string::npos)
      << turn1;
  GameRecord g = bbs.ReadGame(1);
  EXPECT_EQ(g.GameStatus, 2);
  EXPECT_EQ(g.GuessCount, 3);
  EXPECT_EQ(g.HolesLeft2, 12);
  EXPECT_EQ(g.MessageFor2, "Ahoy Bob, prepare to sink");
  EXPECT_EQ(g.LastPlayed, play_fixture::kStamp);
  IndexEntry e;
  DecodeIndexEntry(reinterpret_cast<const unsigned char*>(bbs.EntryBytes(1).data()), &e);
  EXPECT_EQ(e.Next, "PL2");
  EXPECT_EQ(e.Guesses, " 3");

  // BOB: the message is shown once and answered (ENTER means yes); his own
  // board shows ALICE's hits but not her miss; he misses and leaves.
  th::Result b1 = bbs.Visit("BOB", "M\r1\r\rFair winds, Alice\r\r9j\r\r");
  ASSERT_EQ(b1.status, 0) << b1.out;
  std::string turn2 = play_fixture::After(b1.out, "Make a move in which game");
  const std::string rule(79, '=');
  EXPECT_NE(turn2.find("[ENTER]=none ? 1\r\nLoading Game information .\r\n"
                       "Here is a message from ALICE\r\n" +
                       rule + "\r\nAhoy Bob, prepare to sink\r\n" + rule +
                       "\r\nWould you like to reply to this now (Y/n) ? \r\n\r\n"
                       "This will be a Private one-line message for ALICE\r\n[" +
                       std::string(76, '.') + "]\r\n Fair winds, Alice\r\n\r\n"
                       "Your message will be seen by your opponent when he/she plays next.\r\n"
                       "[Hit a key]"),
            std::string::npos)
      << turn2;
  EXPECT_NE(turn2.find(Row(0, "**........") + "       " + Row(0, "..........")), std::string::npos)
      << turn2;
  EXPECT_NE(turn2.find(Row(9, "..........") + "       " + Row(9, "..........")), std::string::npos)
      << turn2;
  g = bbs.ReadGame(1);
  EXPECT_EQ(g.MessageFor2, "**");
  EXPECT_EQ(g.MessageFor1, "Fair winds, Alice");
  EXPECT_EQ(g.GameStatus, 1);
  EXPECT_EQ(g.GuessCount, 4);

  // ALICE: reads BOB's answer, declines to reply, and sinks the rest of the
  // fleet; the winning shot is an extra shot after a hit.
  std::vector<std::string> rest = play_fixture::FleetHoles();
  rest.erase(rest.begin(), rest.begin() + 2);
  std::string last = rest.back();
  rest.pop_back();
  th::Result a2 = bbs.Visit("ALICE", "M\r1\rn\r" + Keys(rest) + last + "\r\r\r");
  ASSERT_EQ(a2.status, 0) << a2.out;
  std::string turn3 = play_fixture::After(a2.out, "Make a move in which game");
  EXPECT_EQ(play_fixture::Count(turn3, "Here is a message from BOB"), 1);
  EXPECT_EQ(play_fixture::Count(turn3, "Since you just got a hit you get another guess!"), 11);
  EXPECT_NE(turn3.find(play_fixture::kOptionPrompt + "6e\r\n\r\n\aBulls-eye!  You just got a hit, ALICE!\r\n"
                                            "Congratulations!  You just sunk all of BOB's broadsides !\r\n"
                                            "[Hit a key]"),
            std::string::npos)
      << turn3;

  // The final view: both fleets, each with the other player's misses in its
  // open water.
  std::string final_view = Lines({
      "    Last Guess: " + play_fixture::kStamp + "     # of Guesses:  16",
      "",
      "      ALICE                           BOB",
      "",
      Row(0, "SS........") + "       " + Row(0, "**........"),
      Row(1, "..........") + "       " + Row(1, ".........."),
      Row(2, "DDD.......") + "       " + Row(2, "***......."),
      Row(3, "..........") + "       " + Row(3, ".........."),
      Row(4, "CCCC......") + "       " + Row(4, "****......"),
      Row(5, "..........") + "       " + Row(5, ".........."),
      Row(6, "BBBBB.....") + "       " + Row(6, "*****....."),
      Row(7, "..........") + "       " + Row(7, ".........."),
      Row(8, "..........") + "       " + Row(8, ".........."),
      Row(9, ".........O") + "       " + Row(9, ".........O"),
      "    A B C D E F G H I J            A B C D E F G H I J",
      "",
  });
  EXPECT_NE(turn3.find("\f" + final_view + "This is how the ships were placed in the game\r\n[Hit a key]"
                       "\r           \r\r\nSaving your game information .\r\n\f"),
            std::string::npos)
      << turn3;

  GameRecord want = play_fixture::JoinedGame();
  want.GameStatus = 4;
  want.GameOver = 1;
  want.HolesLeft2 = 0;
  want.GuessCount = 16;
  want.LastPlayed = play_fixture::kStamp;
  for (int row = 1; row <= 10; ++row) {
    for (int col = 1; col <= 10; ++col) {
      if (want.Fleet2[row][col] != 0) want.Fleet2[row][col] = want.Shots1[row][col] = 1;
    }
  }
  want.Fleet1[10][10] = want.Fleet2[10][10] = want.Shots1[10][10] = want.Shots2[10][10] = 6;
  EXPECT_EQ(bbs.GameBytes(1), play_fixture::EncodedRecord(want));
  IndexEntry won = play_fixture::EntryFor(want, "W-1");
  EXPECT_EQ(won.Guesses, " 16");
  EXPECT_EQ(bbs.IndexBytes(), play_fixture::EncodedEntry(won));
  EXPECT_EQ(bbs.Scores(), "ALICE sank all of BOB's Broadsides on " + play_fixture::kDate + "\r\n-----\r\n");

  // A spectator sees the same final view; looking changes nothing.
  std::string game_before = bbs.GameBytes(1), index_before = bbs.IndexBytes();
  th::Result c = bbs.Visit("CAROL", "V\r1\r\r");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("Enter Game # ? 1\r\n\r\nLoading Game information .\f" + final_view + "\r\n"
                       "See a Game in Progress --- Please choose an Option\r\n"),
            std::string::npos)
      << c.out;
  EXPECT_EQ(bbs.GameBytes(1), game_before);
  EXPECT_EQ(bbs.IndexBytes(), index_before);
  EXPECT_EQ(bbs.Scores(), "ALICE sank all of BOB's Broadsides on " + play_fixture::kDate + "\r\n-----\r\n");
}

// The caller's line drops in the middle of a turn: everything he has been
// shown is on disk, record and index entry (a hang-up never takes back a
// miss), and the game is free at once for the next caller.
// The first name on the boards and in the shot lines is the first word of
// the name the caller plays under, as the BBS gave it: a one-word alias
// longer than a record's 25 characters plays, and is greeted, as its first
// 25.
TEST(FirstName, IsTheFirstWordOfThePlayingName) {
  struct Case {
    std::string alias, playing, first;
  } cases[] = {
      {"Bartholomewrobertsofthecaribbeanpiracyxx", "BARTHOLOMEWROBERTSOFTHECA", "Bartholomewrobertsoftheca"},
      {"Anne Bonny", "ANNE BONNY", "Anne"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    Data bbs;
    bbs.OneGame(play_fixture::JoinedGame(c.playing, "BOB"), "PL1");
    th::Result r = bbs.Visit(c.alias, "M\r1\r0a\r\r9j\r\rB\r\r");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string heading = "\r\n      " + c.first + std::string(32 - c.first.size(), ' ');
    EXPECT_NE(r.out.find(heading + "BOB\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("You just got a hit, " + c.first + "!\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("I'm sorry but you Missed that one, " + c.first + "!\r\n"), std::string::npos);
    // The placement of a new game.
    EXPECT_NE(play_fixture::After(r.out, "Command? B").find(heading + "**\r\n"), std::string::npos) << r.out;
  }
}

TEST(DroppedCaller, ATurnCutOffKeepsWhatTheCallerWasShown) {
  const std::string kWin = "ALICE sank all of BOB's Broadsides on " + play_fixture::kDate + "\r\n-----\r\n";
  auto hit_0a = [] {
    GameRecord g = play_fixture::JoinedGame();
    g.Shots1[1][1] = g.Fleet2[1][1] = 1;
    g.HolesLeft2 = 13;
    g.GuessCount = 1;
    g.LastPlayed = play_fixture::kStamp;
    return g;
  };
  auto won = [] {
    GameRecord g = play_fixture::NearlyWon();
    g.Shots1[7][5] = g.Fleet2[7][5] = 1;
    g.HolesLeft2 = 0;
    g.GuessCount = 14;
    g.GameOver = 1;
    g.GameStatus = 4;
    g.LastPlayed = play_fixture::kStamp;
    return g;
  };
  GameRecord missed = hit_0a();
  missed.Shots1[10][10] = 6;
  missed.GuessCount = 2;
  missed.GameStatus = 2;
  GameRecord with_message = play_fixture::JoinedGame();
  with_message.MessageFor1 = "Your move, admiral";
  GameRecord message_read = play_fixture::JoinedGame();
  GameRecord message_left = play_fixture::JoinedGame();
  message_left.MessageFor2 = "Fair winds, Bob";

  struct Case {
    const char* name;
    GameRecord game;
    std::string keys;  // the input ends after these
    GameRecord saved;
    std::string next, scores;
  };
  const Case cases[] = {
      {"at the pause after a hit", play_fixture::JoinedGame(), "M\r1\r0a\r", hit_0a(), "PL1", ""},
      {"at the option prompt after a miss", play_fixture::JoinedGame(), "M\r1\r0a\r\r9j\r", missed, "PL2", ""},
      {"at the pause after the winning shot", play_fixture::NearlyWon(), "M\r1\r6e\r", won(), "W-1", kWin},
      {"at the pause under the final view", play_fixture::NearlyWon(), "M\r1\r6e\r\r", won(), "W-1", kWin},
      {"at the reply prompt after a message", with_message, "M\r1\r", message_read, "PL1", ""},
      {"at the option prompt after L", play_fixture::JoinedGame(), "M\r1\rL\rFair winds, Bob\r", message_left,
       "PL1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data bbs;
    bbs.OneGame(c.game, "PL1");
    th::WriteDoor32(bbs.File("DOOR32.SYS"), "ALICE");
    th::Result cut = th::RunDoor(bbs.path(), play_fixture::kLogOn + c.keys);
    EXPECT_EQ(cut.status, kExitLostCarrier) << cut.out;
    EXPECT_EQ(bbs.GameBytes(1), play_fixture::EncodedRecord(c.saved));
    EXPECT_EQ(bbs.IndexBytes(), play_fixture::EncodedEntry(play_fixture::EntryFor(c.saved, c.next)));
    EXPECT_EQ(bbs.Scores(), c.scores);

    th::Result next = bbs.Visit("BOB", "M\r1\r\r");
    EXPECT_NE(next.out.find("Loading Game information ."), std::string::npos) << next.out;
    EXPECT_EQ(next.out.find("in use"), std::string::npos) << next.out;
  }
}

// Killed the moment the result of his shot reaches his screen (a BBS that
// drops a line may take the door down with it): the shot is on disk.
TEST(DroppedCaller, KilledAsTheResultShowsTheShotIsSaved) {
  struct Case {
    const char* name;
    GameRecord game;
    std::string keys, result;
    int16_t status;
    std::string next;
  };
  const Case cases[] = {
      {"a miss", play_fixture::JoinedGame(), "M\r1\r9j\r", "I'm sorry but you Missed that one, ALICE!", 2, "PL2"},
      {"the win", play_fixture::NearlyWon(), "M\r1\r6e\r", "Congratulations!  You just sunk all of BOB", 4, "W-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data bbs;
    bbs.OneGame(c.game, "PL1");
    th::WriteDoor32(bbs.File("DOOR32.SYS"), "ALICE");
    th::Child door({th::SalvoBin(), "DOOR32.SYS"}, bbs.path(), {{"SALVO_TEST_NOW", th::kTestNow}});
    door.Write(play_fixture::kLogOn + c.keys);
    ASSERT_TRUE(door.WaitFor(c.result)) << door.output();
    door.Kill(SIGKILL);
    door.Wait();
    EXPECT_EQ(bbs.ReadGame(1).GameStatus, c.status);
    IndexEntry e;
    const std::string entry = bbs.EntryBytes(1);
    ASSERT_EQ(entry.size(), static_cast<size_t>(kIndexEntryLength));
    DecodeIndexEntry(reinterpret_cast<const unsigned char*>(entry.data()), &e);
    EXPECT_EQ(e.Next, c.next);
    EXPECT_EQ(bbs.Scores().empty(), c.status != 4);
  }
}

// One node holds a game for a turn while another asks for it with M or V:
// the second waits in the retries, a line telling its caller so with a mark
// per retry, and goes on once the first has saved and left.
TEST(HeldGame, MoveAndViewWaitForTheTurnInProgressThenGoOn) {
  for (std::string command : {"M", "V"}) {
    SCOPED_TRACE(command);
    Data bbs;
    bbs.OneGame(play_fixture::JoinedGame(), "PL1");
    std::filesystem::create_directory(bbs.File("alice"));
    std::filesystem::create_directory(bbs.File("bob"));
    th::WriteDoor32(bbs.File("alice/DOOR32.SYS"), "ALICE");
    th::WriteDoor32(bbs.File("bob/DOOR32.SYS"), "BOB");
    th::Env env{{"SALVO_TEST_NOW", th::kTestNow}};

    th::Child alice({th::SalvoBin(), "alice/DOOR32.SYS"}, bbs.path(), env);
    alice.Write(play_fixture::kLogOn + "M\r1\r9j\r");
    ASSERT_TRUE(alice.WaitFor("I'm sorry but you Missed that one, ALICE!\r\nSelect an Option:\r\n" +
                              play_fixture::kOptionPrompt));

    th::Child bob({th::SalvoBin(), "bob/DOOR32.SYS"}, bbs.path(), env);
    bob.Write(play_fixture::kLogOn + command + "\r1\r");
    ASSERT_TRUE(bob.WaitFor("Loading Game information ."));
    EXPECT_FALSE(bob.WaitFor("Last Guess", 1.0)) << bob.output();

    alice.Write("\r" + play_fixture::kBye);
    EXPECT_EQ(alice.Wait(), 0);
    // BOB's board is drawn from the record ALICE saved.
    ASSERT_TRUE(bob.WaitFor("# of Guesses:  1", 200)) << bob.output();
    bob.Write("\r" + play_fixture::kBye);
    EXPECT_EQ(bob.Wait(), 0);
    const std::string waiting = "Loading Game information .\r\nThat game is in use on another node.  Waiting for it .";
    size_t at = bob.output().find(waiting);
    ASSERT_NE(at, std::string::npos) << bob.output();
    at = bob.output().find_first_not_of('.', at + waiting.size());
    const std::string board = "\r\n\f    Last Guess: " + play_fixture::kStamp + "     # of Guesses:  1\r\n";
    EXPECT_EQ(bob.output().substr(at, board.size()), board) << bob.output();
    EXPECT_EQ(bbs.ReadGame(1).GameStatus, 2);
  }
}

}  // namespace

namespace {

// Another node holds the game all the while: the caller sees the wait, a
// mark per retry, then one line telling him to try later, and is back at
// the menu; his visit goes on and nothing is written.
TEST(HeldGame, StillHeldAfterEveryRetryIsToldAndTheVisitGoesOn) {
  const std::string kWait = "That game is in use on another node.  Waiting for it ";
  const std::string kBusy = "\aThat game is still in use on another node.  Please try again later!\r\n";
  struct Case {
    const char* name;
    GameRecord game;
    std::string next;
    std::string holder, holder_keys, holder_at;  // the other node, in the middle of the game
    std::string keys, before_wait;               // this caller's command, and what it shows first
  };
  const Case cases[] = {
      {"M", play_fixture::JoinedGame(), "PL1", "ALICE", "M\r1\r", play_fixture::kOptionPrompt, "M\r1\r",
       "[ENTER]=none ? 1\r\nLoading Game information .\r\n"},
      {"V", play_fixture::JoinedGame(), "PL1", "ALICE", "M\r1\r", play_fixture::kOptionPrompt, "V\r1\r",
       "Enter Game # ? 1\r\n\r\nLoading Game information .\r\n"},
      {"J", games::Waiting("ALICE"), "---", "CAROL", "J\r\r", "Enter Submarine (2 holes)", "J\r\r",
       "[Y]/N/Q ? \r\n\r\nLoading Game information .\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data bbs;
    bbs.OneGame(c.game, c.next);
    std::filesystem::create_directory(bbs.File("holder"));
    std::filesystem::create_directory(bbs.File("bob"));
    th::WriteDoor32(bbs.File("holder/DOOR32.SYS"), c.holder);
    th::WriteDoor32(bbs.File("bob/DOOR32.SYS"), "BOB");
    th::Env env{{"SALVO_TEST_NOW", th::kTestNow}, {"SALVO_TEST_DELAY", "0.01"}};
    th::Child holder({th::SalvoBin(), "holder/DOOR32.SYS"}, bbs.path(), env);
    holder.Write(play_fixture::kLogOn + c.holder_keys);
    ASSERT_TRUE(holder.WaitFor(c.holder_at)) << holder.output();
    const std::string game = bbs.GameBytes(1), index = bbs.IndexBytes();

    // The caller stays on the line while he waits.
    th::Child bob({th::SalvoBin(), "bob/DOOR32.SYS"}, bbs.path(), env);
    bob.Write(play_fixture::kLogOn + c.keys + "\r" + play_fixture::kBye);
    EXPECT_EQ(bob.Wait(), 0) << bob.output();
    const std::string& out = bob.output();
    EXPECT_NE(out.find(c.before_wait + kWait + std::string(50, '.') + "\r\n" + kBusy + play_fixture::kPause +
                       "\r           \r\f"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Permission denied"), std::string::npos);
    EXPECT_NE(out.find("Thanks for calling!"), std::string::npos) << out;
    EXPECT_EQ(bbs.GameBytes(1), game);
    EXPECT_EQ(bbs.IndexBytes(), index);
    holder.Kill(SIGKILL);
    holder.Wait();
  }
}

}  // namespace

// Command M through the real door: the game choice, the caller's seat, the
// shot forms, the turn rule, the message rules, show guesses, leaving and
// giving up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/play/play_fixture.h"

namespace {

using play_fixture::Data;

// These texts are matched byte for byte, bell and line ends included. The leading CR LF comes on
// top of the one that ends the caller's echoed line, so a refusal shows after a blank line.
const std::string kInvalidNumber = "\r\n\aOh nice one!  That's an invalid game number!\r\n";
const std::string kNotYourTurn = "\r\n\aSorry bud..but it's not your turn!\r\n";
const std::string kHistory = "\r\nThis game is History partner . . .\r\n";
const std::string kHint = "Enter your co-ordinates like this:  2h\r\n";
const std::string kSaving = "\r\nSaving your game information .";

// `n` counts from 1. An index too short for entry n gives an empty string from EntryBytes. That
// fails the size check, and the guard then keeps the decoder from reading past the bytes, so the
// caller gets an entry that was not decoded.
IndexEntry EntryOnDisk(const Data& bbs, int n) {
  IndexEntry e;
  std::string bytes = bbs.EntryBytes(n);
  EXPECT_EQ(bytes.size(), static_cast<size_t>(kIndexEntryLength));
  if (bytes.size() == static_cast<size_t>(kIndexEntryLength))
    DecodeIndexEntry(reinterpret_cast<const unsigned char*>(bytes.data()), &e);
  return e;
}

// The game file's time stamp put in the past, so that any rewrite shows.
void Age(const std::string& path) {
  namespace fs = std::filesystem;
  // Comparing bytes cannot reveal a rewrite with identical contents, and a rewrite moments after
  // the setup might get the same stamp on a coarse file clock. Two days rule that out. Call this
  // before Stamp, or the saved stamp is not the aged one.
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(48));
}
std::filesystem::file_time_type Stamp(const std::string& path) {
  return std::filesystem::last_write_time(path);
}

TEST(MoveGameNumber, OutOfRangeAndTextAreRefusedAndLeadingZerosSelect) {
  Data bbs;
  std::vector<IndexEntry> entries;
  // Seven entries make 1 to 7 the valid range, so 8 is the first number past the end. Just game 7
  // gets a file, and each opponent's name differs, so picking a wrong game cannot pass as picking
  // game 7.
  for (int n = 1; n <= 7; ++n) entries.push_back(play_fixture::EntryFor(play_fixture::JoinedGame("ALICE", "P" + std::to_string(n)), "PL1"));
  bbs.WriteIndex(entries);
  bbs.WriteGame(7, play_fixture::JoinedGame("ALICE", "SEVEN"));

  for (std::string entry : {"0", "-3", "8", "abc", "+0"}) {
    SCOPED_TRACE(entry);
    // The first return ends the number. The second answers the prompt that is asked again after
    // the refusal, which is why the expected text ends with an empty line and a form feed.
    th::Result r = bbs.Visit("ALICE", "M\r" + entry + "\r\r");
    EXPECT_NE(r.out.find("[ENTER]=none ? " + entry + "\r\n" + kInvalidNumber +
                         "Make a move in which game (enter the number) [ENTER]=none ? \r\n\f"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Loading Game information"), std::string::npos);
  }
  // The digits at the front decide: "07" and "7th" both select game 7, while "abc" above has none
  // and is refused.
  for (std::string entry : {"7", "07", "7th"}) {
    SCOPED_TRACE(entry);
    th::Result r = bbs.Visit("ALICE", "M\r" + entry + "\r\r");
    EXPECT_NE(r.out.find("[ENTER]=none ? " + entry + "\r\nLoading Game information .\f"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("      ALICE                           SEVEN\r\n"), std::string::npos);
  }
}

TEST(MoveSeat, ACallerWhoIsNeitherPlayerGoesStraightBackToTheCommandPrompt) {
  Data bbs;
  bbs.OneGame(play_fixture::JoinedGame(), "PL1");
  std::string before = bbs.GameBytes(1);
  // No return follows the game number, because this caller never reaches the option prompt. The
  // "G" expected after the menu prompt is the start of the goodbye keys that Visit adds.
  th::Result r = bbs.Visit("CAROL", "M\r1\r");
  EXPECT_NE(r.out.find("Loading Game information .\aYou are not a player in this game!\r\n\r\n" +
                       play_fixture::kMenuPrompt + "G\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(bbs.GameBytes(1), before);
  // Player two's own boards: his fleet on the left, his shots on the right.
  GameRecord g = play_fixture::JoinedGame();
  // Board cells count from 1, so [1][1] is 0a and [10][10] is 9j. In a shots board 1 is a hit,
  // drawn as *, and 6 is a miss, drawn as O. A hit is also marked in the fleet it struck and takes
  // one from that fleet's 14 holes, hence 13.
  g.GameStatus = 2;
  g.Shots2[1][1] = 1;
  g.Fleet1[1][1] = 1;
  g.HolesLeft1 = 13;
  g.Shots2[10][10] = 6;
  bbs.OneGame(g, "PL2");
  th::Result b = bbs.Visit("BOB", "M\r1\r\r");
  EXPECT_NE(b.out.find("      BOB                             ALICE\r\n\r\n"
                       " 0 +S+S+-+-+-+-+-+-+-+-+        0 +*+-+-+-+-+-+-+-+-+-+\r\n"),
            std::string::npos)
      << b.out;
  EXPECT_NE(b.out.find(" 9 +-+-+-+-+-+-+-+-+-+-+        9 +-+-+-+-+-+-+-+-+-+O+\r\n"), std::string::npos);
}

TEST(MoveShot, EveryFormOfTheCoordinateFiresAtItsCell) {
  // Boards have no row 0, so 0 is free to mark an entry that must be refused.
  struct Case {
    std::string entry;
    int row, col;  // 0: refused with the hint
  };
  // The digit plus one is the row, and the letter's place in the alphabet is the column: "2h"
  // gives row 3, column 8. One character between the two is tolerated, as in "2 h" and "2xh". A
  // leading space, the letter first, a missing letter or a letter past j is refused.
  const Case cases[] = {
      {"2h", 3, 8}, {"2H", 3, 8}, {"2 h", 3, 8}, {"2xh", 3, 8}, {"9j", 10, 10}, {"0a", 1, 1},
      {"h2", 0, 0}, {"2k", 0, 0}, {"2", 0, 0},   {"a0", 0, 0},  {" 2h", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Data bbs;
    bbs.OneGame(play_fixture::JoinedGame(), "PL1");
    std::string before = bbs.GameBytes(1);
    th::Result r = bbs.Visit("ALICE", "M\r1\r" + c.entry + "\r\r\r");
    ASSERT_EQ(r.status, 0) << r.out;
    GameRecord g = bbs.ReadGame(1);
    if (c.row == 0) {
      EXPECT_NE(r.out.find(play_fixture::kOptionPrompt + c.entry + "\r\n" + kHint + "Select an Option:\r\n"),
                std::string::npos)
          << r.out;
      // A badly formed entry costs nothing: the record stays the same to the byte, so the guess
      // count, the time of the last move and the turn are all untouched.
      EXPECT_EQ(bbs.GameBytes(1), before);
      continue;
    }
    EXPECT_EQ(g.GuessCount, 1);
    EXPECT_EQ(g.LastPlayed, play_fixture::kStamp);
    // Row 1 stands for "hit" in these checks, since 0a is the one case in the table that strikes
    // BOB's fleet. The cells at 2h and 9j are empty water.
    EXPECT_EQ(g.Shots1[c.row][c.col], c.row == 1 ? 1 : 6);
    EXPECT_EQ(g.Fleet2[c.row][c.col], c.row == 1 ? 1 : 0);  // a miss never marks the fleet
    EXPECT_EQ(g.HolesLeft2, c.row == 1 ? 13 : 14);
    // A hit keeps the turn with ALICE (status 1, "PL1") and a miss hands it to BOB (status 2,
    // "PL2"). Record and index entry must agree on this.
    EXPECT_EQ(g.GameStatus, c.row == 1 ? 1 : 2);
    // The entry holds the count as text padded on the left, so one guess reads as a space and a 1.
    EXPECT_EQ(EntryOnDisk(bbs, 1).Guesses, " 1");
    EXPECT_EQ(EntryOnDisk(bbs, 1).Next, c.row == 1 ? "PL1" : "PL2");
  }
}

TEST(MoveShot, ARepeatedShotIsRefusedAndNotCounted) {
  GameRecord g = play_fixture::JoinedGame();
  g.Shots1[3][8] = 6;  // 2h missed
  g.Shots1[1][1] = 1;  // 0a hit
  g.Fleet2[1][1] = 1;
  g.HolesLeft2 = 13;
  g.GuessCount = 3;
  // One entry repeats a miss and the other a hit. "0A" in capitals shows that the check goes by
  // the cell and not by the typed text.
  for (std::string entry : {"2h", "0A"}) {
    SCOPED_TRACE(entry);
    Data bbs;
    bbs.OneGame(g, "PL1");
    std::string before = bbs.GameBytes(1), index = bbs.IndexBytes();
    th::Result r = bbs.Visit("ALICE", "M\r1\r" + entry + "\r\r");
    EXPECT_NE(r.out.find(play_fixture::kOptionPrompt + entry + "\r\n\r\n\aYou've already called that one silly!\r\n"
                                                     "Select an Option:\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(bbs.GameBytes(1), before);
    // The index still says "PL1", so a repeated shot does not cost ALICE her turn.
    EXPECT_EQ(bbs.IndexBytes(), index);
  }
}

TEST(MoveTurn, ShotsOutOfTurnOrInAFinishedGameAreRefused) {
  // A game without a second player has "**" as that player's name and as the time of the last
  // move, status 0, and "---" as the turn in the index.
  GameRecord waiting = play_fixture::JoinedGame("ALICE", "**");
  waiting.GameStatus = 0;
  waiting.LastPlayed = "**";
  GameRecord bobs_move = play_fixture::JoinedGame();
  bobs_move.GameStatus = 2;
  GameRecord over = play_fixture::NearlyWon();
  // The final hit at 6e is row 7, column 5. Fleet, shots and hole count are set together, as a
  // real winning shot would leave them, and status 4 with GameOver 1 closes the game.
  over.Fleet2[7][5] = over.Shots1[7][5] = 1;
  over.HolesLeft2 = 0;
  over.GameStatus = 4;
  over.GameOver = 1;
  struct Case {
    const char* name;
    GameRecord game;
    std::string next, caller, keys, refusal;
  };
  // Status 4 gives neither player the move, yet BOB's shot in the finished game must draw the
  // history text and not the turn refusal. A give-up there is refused straight away, without the
  // confirming question.
  const Case cases[] = {
      {"waiting for player two", waiting, "---", "ALICE", "9j\r", kNotYourTurn},
      {"player two's move", bobs_move, "PL2", "ALICE", "9j\r", kNotYourTurn},
      {"player one's move", play_fixture::JoinedGame(), "PL1", "BOB", "9j\r", kNotYourTurn},
      {"finished, a shot", over, "W-1", "BOB", "9j\r", kHistory},
      {"finished, a give-up", over, "W-1", "BOB", "G\r", kHistory},
      {"finished, the winner gives up", over, "W-1", "ALICE", "g\r", kHistory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data bbs;
    bbs.OneGame(c.game, c.next);
    Age(bbs.File("SALVO.001"));
    auto stamp = Stamp(bbs.File("SALVO.001"));
    std::string index = bbs.IndexBytes();
    th::Result r = bbs.Visit(c.caller, "M\r1\r" + c.keys + "\r");
    // The keys already end in a carriage return, so adding a line feed gives the echoed line end:
    // "9j\r" becomes "9j\r\n", followed by the refusal.
    EXPECT_NE(r.out.find(c.keys + "\n" + c.refusal + "Select an Option:\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(Stamp(bbs.File("SALVO.001")), stamp);
    EXPECT_EQ(bbs.IndexBytes(), index);
    // The folder starts without a score file, so its absence shows that a refused give-up records
    // no second result.
    EXPECT_FALSE(th::FileExists(bbs.File("SALVO.SCR")));
  }
}

TEST(MoveTurn, AfterAMissTheTurnHasPassedOnDiskAtOnce) {
  Data bbs;
  bbs.OneGame(play_fixture::JoinedGame(), "PL1");
  th::WriteDoor32(bbs.File("DOOR32.SYS"), "ALICE");
  // The caller is cut off after the refused second shot: the miss and the
  // turn it passed are saved, record and index entry.
  th::Result cut = th::RunDoor(bbs.path(), play_fixture::kLogOn + "M\r1\r9j\r8j\r");
  EXPECT_NE(cut.out.find("8j\r\n" + kNotYourTurn), std::string::npos) << cut.out;
  EXPECT_EQ(EntryOnDisk(bbs, 1).Next, "PL2");
  EXPECT_EQ(bbs.ReadGame(1).GameStatus, 2);
  // The game is set back to its start and played again with a normal leave, to show that leaving
  // neither hands the turn back nor counts the refused 8j.
  bbs.OneGame(play_fixture::JoinedGame(), "PL1");
  th::Result r = bbs.Visit("ALICE", "M\r1\r9j\r8j\r\r");
  EXPECT_NE(r.out.find("8j\r\n" + kNotYourTurn), std::string::npos) << r.out;
  EXPECT_EQ(EntryOnDisk(bbs, 1).Next, "PL2");
  EXPECT_EQ(bbs.ReadGame(1).GuessCount, 1);
}

TEST(MoveLeave, EnterWithoutAnythingDoneWritesNothing) {
  Data bbs;
  GameRecord g = play_fixture::JoinedGame();
  g.MessageFor1 = "ok";  // too short to be delivered
  bbs.WriteGame(1, g);
  // The entry is built from the same record, so the two agree. A stale entry would be put right
  // even on a plain leave, and the index would then be written.
  IndexEntry entry = play_fixture::EntryFor(g, "PL1");
  bbs.WriteIndex({entry});
  Age(bbs.File("SALVO.001"));
  Age(bbs.File(kIndexFile));
  auto stamp = Stamp(bbs.File("SALVO.001"));
  auto index_stamp = Stamp(bbs.File(kIndexFile));
  th::Result r = bbs.Visit("ALICE", "M\r1\r\r");
  EXPECT_NE(r.out.find(play_fixture::kOptionPrompt + "\r\n\f"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Saving"), std::string::npos);
  EXPECT_EQ(Stamp(bbs.File("SALVO.001")), stamp);
  EXPECT_EQ(Stamp(bbs.File(kIndexFile)), index_stamp);
  EXPECT_EQ(bbs.IndexBytes(), play_fixture::EncodedEntry(entry));
}

TEST(MoveLeave, TheEntryWrittenBackTakesItsNamesFromTheGameRecord) {
  Data bbs;
  GameRecord g = play_fixture::JoinedGame();
  g.GuessCount = 6;
  g.Shots1[1][1] = 6;
  bbs.WriteGame(1, g);
  // This door's index dates from before BOB joined and before six shots.
  IndexEntry old = play_fixture::EntryFor(play_fixture::JoinedGame("ALICE", "**"), "---");
  old.Tag = 1;
  bbs.WriteIndex({old});
  // Leaving a message changes the record, which forces a save and with it a fresh index entry.
  th::Result r = bbs.Visit("ALICE", "M\r1\rL\rhello\r\r");
  ASSERT_EQ(r.status, 0) << r.out;
  IndexEntry want = play_fixture::EntryFor(g, "PL1");
  // Names, guess count and turn are taken from the record, but Tag must carry over from the old
  // entry. An entry rebuilt without regard to the old one would lose it.
  want.Tag = 1;
  EXPECT_EQ(bbs.IndexBytes(), play_fixture::EncodedEntry(want));
}

// Messages: `waiting` for the caller (ALICE), `left` by her for BOB.
TEST(MoveMessages, DeliveredOnceAndRepliedToByTheRules) {
  struct Case {
    const char* name;
    std::string waiting, left, keys;
    bool shown;
    std::string want_waiting, want_left;
  };
  // "**" means no message. Two characters are too few to be delivered and stay in place, while the
  // three of "Hey" are enough. An empty line means different things: as a reply to a delivered
  // message it keeps ALICE's earlier words, but after L it removes them. A bare return at the
  // reply question counts as yes, as the "New Words" case shows.
  const Case cases[] = {
      {"two characters stay", "Hi", "**", "\r", false, "Hi", "**"},
      {"one character stays", "x", "**", "\r", false, "x", "**"},
      {"no message", "**", "**", "\r", false, "**", "**"},
      {"shown then gone, even on a plain leave", "Hey there", "**", "n\r\r", true, "**", "**"},
      {"declining keeps the earlier one", "Hey", "Old words", "N\r\r", true, "**", "Old words"},
      {"an empty reply keeps it", "Hey", "Old words", "Y\r\r\r\r", true, "**", "Old words"},
      {"a reply replaces it", "Hey", "Old words", "\rNew Words\r\r\r", true, "**", "New Words"},
      {"L with an empty line removes it", "**", "Old words", "L\r\r\r", false, "**", "**"},
      {"L replaces it", "**", "Old words", "L\rFresh one\r\r", false, "**", "Fresh one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data bbs;
    GameRecord g = play_fixture::JoinedGame();
    g.MessageFor1 = c.waiting;
    g.MessageFor2 = c.left;
    bbs.OneGame(g, "PL1");
    th::Result r = bbs.Visit("ALICE", "M\r1\r" + c.keys);
    ASSERT_EQ(r.status, 0) << r.out;
    // Counting, rather than searching, also catches a message that is shown twice in one visit.
    EXPECT_EQ(play_fixture::Count(r.out, "Here is a message from BOB"), c.shown ? 1 : 0) << r.out;
    GameRecord got = bbs.ReadGame(1);
    EXPECT_EQ(got.MessageFor1, c.want_waiting);
    EXPECT_EQ(got.MessageFor2, c.want_left);
  }
}

TEST(MoveGuesses, ShowGuessesDrawsBothPlayersShotsUnderTheirNames) {
  Data bbs;
  GameRecord g = play_fixture::JoinedGame();
  g.GameStatus = 2;
  g.Shots1[1][1] = 1;  // ALICE hit BOB's 0a
  g.Fleet2[1][1] = 1;
  g.HolesLeft2 = 13;
  g.Shots1[2][10] = 6;  // and missed at 1j
  g.Shots2[10][1] = 6;  // BOB missed at 9a
  g.GuessCount = 3;
  bbs.OneGame(g, "PL2");
  th::Result r = bbs.Visit("BOB", "M\r1\rshow\r\r");
  // The view drawn on entering the game has similar headings, so the text is cut at the "show"
  // command. The find below must then match at position 0. Had the command not been echoed, After
  // would return an empty string and the check would fail.
  std::string shown = play_fixture::After(r.out, play_fixture::kOptionPrompt + "show\r\n\f");
  // Each name heads the board that was fired at: BOB's miss at 9a appears under ALICE, and ALICE's
  // shots at 0a and 1j under BOB. Ships not yet hit stay hidden, so BOB's 0b is drawn as water
  // although he has a ship there.
  EXPECT_EQ(shown.find(play_fixture::kOptionPrompt + "show\r\n\f" +"    Last Guess: 03-01-26 09:30     # of Guesses:  3\r\n\r\n"
                       "      ALICE                           BOB\r\n\r\n"
                       " 0 +-+-+-+-+-+-+-+-+-+-+        0 +*+-+-+-+-+-+-+-+-+-+\r\n"
                       " 1 +-+-+-+-+-+-+-+-+-+-+        1 +-+-+-+-+-+-+-+-+-+O+\r\n"),
            0u)
      << r.out;
  EXPECT_NE(shown.find(" 9 +O+-+-+-+-+-+-+-+-+-+        9 +-+-+-+-+-+-+-+-+-+-+\r\n"), std::string::npos);
  // The option prompt follows at once; the caller's own view is not redrawn.
  EXPECT_NE(shown.find("    A B C D E F G H I J            A B C D E F G H I J\r\n\r\n"
                       "Select an Option:\r\n" + play_fixture::kOptionPrompt + "\r\n\f"),
            std::string::npos)
      << shown;
}

TEST(MoveGuesses, LeaveAndShowStillWorkInAFinishedGame) {
  Data bbs;
  GameRecord over = play_fixture::NearlyWon();
  over.Fleet2[7][5] = over.Shots1[7][5] = 1;
  over.HolesLeft2 = 0;
  over.GameStatus = 4;
  over.GameOver = 1;
  bbs.OneGame(over, "W-1");
  th::Result r = bbs.Visit("BOB", "M\r1\rS\rL\rWell played\r\r");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(bbs.ReadGame(1).MessageFor1, "Well played");
  // Saving the message rewrites the entry, and the outcome must come through that unchanged.
  EXPECT_EQ(EntryOnDisk(bbs, 1).Next, "W-1");
  EXPECT_FALSE(th::FileExists(bbs.File("SALVO.SCR")));
}

// A save cut off after the game file but before its index entry leaves the
// entry behind the game; the next visit to the game puts it right, even
// when that visit changes nothing.
TEST(MoveLeave, AnEntryLeftBehindByACutOffSaveIsPutRight) {
  Data bbs;
  GameRecord g = play_fixture::JoinedGame();
  g.GameStatus = 2;
  g.GuessCount = 1;
  g.Shots1[10][10] = 6;
  bbs.WriteGame(1, g);
  // The entry still gives ALICE the move and no guesses, while the record has her miss at 9j and
  // BOB to move. BOB then just presses return, so any repair of the index cannot come from a
  // change he made.
  bbs.WriteIndex({play_fixture::EntryFor(play_fixture::JoinedGame(), "PL1")});  // from before the shot
  th::Result r = bbs.Visit("BOB", "M\r1\r\r");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(bbs.IndexBytes(), play_fixture::EncodedEntry(play_fixture::EntryFor(g, "PL2")));
  // The repair runs one way: the game file is the authority and keeps its bytes, and the index
  // follows it.
  EXPECT_EQ(bbs.GameBytes(1), play_fixture::EncodedRecord(g));
}

// This door read the index before the game ended; a message left in the
// finished game must not write the old "PL2" back over the outcome.
TEST(MoveLeave, AStaleIndexNeverUndoesTheOutcome) {
  // The outcome can be worked out from the holes left. With 14 and 0, player two's fleet is gone,
  // so "W-1". With 0 and 3 it is "W-2". With 5 and 4 both fleets survive, so the game was given up
  // and the mark is "DEL".
  struct Case {
    int16_t holes1, holes2;
    std::string next;
  } cases[] = {{14, 0, "W-1"}, {0, 3, "W-2"}, {5, 4, "DEL"}};
  for (const Case& c : cases) {
    Data bbs;
    GameRecord over = play_fixture::JoinedGame();
    over.HolesLeft1 = c.holes1;
    over.HolesLeft2 = c.holes2;
    over.GameStatus = 4;
    over.GameOver = 1;
    over.GuessCount = 30;
    // The record says the game is over but the entry is written with the old turn on purpose. The
    // message BOB leaves then forces a save that must not trust that turn.
    bbs.OneGame(over, "PL2");
    th::Result r = bbs.Visit("BOB", "M\r1\rL\rWell played\r\r");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(EntryOnDisk(bbs, 1).Next, c.next);
  }
}

TEST(MoveGiveUp, TheAnswersAndWhatAGiveUpRecords) {
  struct Case {
    std::string answer;
    bool gives_up;
  };
  // An empty answer takes the capital Y offered in the question. An answer that is neither yes nor
  // no, such as "x", counts as no, so a slip of the finger does not end the game.
  const Case cases[] = {{"", true}, {"Y", true}, {"yes", true}, {"N", false}, {"no", false}, {"x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    Data bbs;
    bbs.OneGame(play_fixture::JoinedGame(), "PL1");
    std::string before = bbs.GameBytes(1), index = bbs.IndexBytes();
    th::Result r = bbs.Visit("ALICE", "M\r1\rgive\r" + c.answer + "\r\r");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("give\r\n[G]ive up - this will end the game and declare your oppenent the winner.\r\n"
                         "Are you sure [Y/n] ?" + c.answer + "\r\n"),
              std::string::npos)
        << r.out;
    if (!c.gives_up) {
      EXPECT_NE(r.out.find("That's good!  We'd prefer you stuck around and finished the game.\r\n"
                           "Select an Option:\r\n"),
                std::string::npos);
      EXPECT_EQ(bbs.GameBytes(1), before);
      EXPECT_EQ(bbs.IndexBytes(), index);
      EXPECT_EQ(bbs.Scores(), "");
      continue;
    }
    EXPECT_NE(r.out.find("Are you sure [Y/n] ?" + c.answer + "\r\n" + kSaving + "\f"), std::string::npos);
    GameRecord want = play_fixture::JoinedGame();
    want.GameOver = 1;
    want.GameStatus = 4;
    // The whole record is compared, so just the two end marks may differ. The guess count and the
    // time of the last move stay as they were, because giving up is not a shot.
    EXPECT_EQ(bbs.GameBytes(1), play_fixture::EncodedRecord(want));
    EXPECT_EQ(bbs.IndexBytes(), play_fixture::EncodedEntry(play_fixture::EntryFor(want, "DEL")));
    // The folder had no scores before, so this is the full file: one result with the winner named
    // first, then the divider line.
    EXPECT_EQ(bbs.Scores(), "BOB won the game Vs. ALICE by default on " + play_fixture::kDate + "\r\n-----\r\n");
  }
}

TEST(MoveGiveUp, PlayerTwoGivesUpAndAGameWithoutOpponentRecordsNoScore) {
  Data bbs;
  GameRecord g = play_fixture::JoinedGame();
  g.GameStatus = 2;
  bbs.OneGame(g, "PL2");
  bbs.Visit("BOB", "M\r1\rG\ry\r");
  EXPECT_EQ(bbs.Scores(), "ALICE won the game Vs. BOB by default on " + play_fixture::kDate + "\r\n-----\r\n");
  EXPECT_EQ(EntryOnDisk(bbs, 1).Next, "DEL");

  // A second folder is needed because the first one now holds a score file, which would spoil the
  // check that none is created.
  Data waiting_bbs;
  GameRecord waiting = play_fixture::JoinedGame("ALICE", "**");
  waiting.GameStatus = 0;
  waiting.LastPlayed = "**";
  waiting_bbs.OneGame(waiting, "---");
  waiting_bbs.Visit("ALICE", "M\r1\rG\r\r");
  // With "**" as the opponent there is nobody to name as winner, so no result is written. The game
  // is still closed and marked "DEL".
  EXPECT_FALSE(th::FileExists(waiting_bbs.File("SALVO.SCR")));
  EXPECT_EQ(EntryOnDisk(waiting_bbs, 1).Next, "DEL");
  GameRecord got = waiting_bbs.ReadGame(1);
  EXPECT_EQ(got.GameOver, 1);
  EXPECT_EQ(got.GameStatus, 4);
}

// The index names a game whose file is gone or cut short: M and V say so
// and create or change nothing.
TEST(MoveAndView, AMissingOrDamagedGameFileIsNeverCreatedOrWritten) {
  for (std::string command : {"M", "V"}) {
    for (bool missing : {true, false}) {
      SCOPED_TRACE(command + (missing ? " missing" : " short"));
      Data bbs;
      bbs.OneGame(play_fixture::JoinedGame(), "PL1");
      // The first 500 bytes are real record data, so the file looks right at its start and is
      // recognised as damaged by its length.
      std::string cut = bbs.GameBytes(1).substr(0, 500);
      if (missing) {
        std::filesystem::remove(bbs.File("SALVO.001"));
      } else {
        th::WriteFile(bbs.File("SALVO.001"), cut);
      }
      std::string index = bbs.IndexBytes();
      th::Result r = bbs.Visit("ALICE", command + "\r1\r\r\r");
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find("Loading Game information .\r\n"
                           "Sorry, that game's file is missing or damaged.  Please tell the Sysop!\r\n"
                           "[Hit a key]"),
                std::string::npos)
          << r.out;
      // "Last Guess" heads the board view, so its absence shows that no boards were drawn from a
      // partial or empty record.
      EXPECT_EQ(r.out.find("Last Guess"), std::string::npos);
      // The file must exist exactly when it did before the visit. Opening a missing game in a mode
      // that creates files would fail here.
      EXPECT_EQ(th::FileExists(bbs.File("SALVO.001")), !missing);
      if (!missing) {
        EXPECT_EQ(bbs.GameBytes(1), cut);
      }
      // An unreadable record must not be used to put the index entry right, as a sound one would
      // be.
      EXPECT_EQ(bbs.IndexBytes(), index);
    }
  }
}

}  // namespace

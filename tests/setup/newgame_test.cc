// B through the real door: the placement dialogue and the saved files.
#include <cstring>
#include <string>
#include <vector>

#include "tests/setup/door_script.h"

namespace {

int16_t IntAt(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                                    static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

// Each chunk appears in `out`, in this order.
void ExpectInOrder(const std::string& out, const std::vector<std::string>& chunks) {
  size_t at = 0;
  for (const std::string& c : chunks) {
    size_t found = out.find(c, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": [" << c << "]\n" << out;
    at = found + c.size();
  }
}


}  // namespace

TEST(NewGame, FirstGameIsSavedAsWaiting) {
  door_script::Bbs bbs;
  th::Result r = bbs.Visit("ALICE", std::string("B\r") + door_script::kFleetA + "\r");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string rec = bbs.Read("SALVO.001");
  ASSERT_EQ(rec.size(), 1042u);
  // Where a sysop's tool looks for them.
  EXPECT_EQ(rec.substr(0, 50), "ALICE" + std::string(20, ' ') + "**" + std::string(23, ' '));
  EXPECT_EQ(rec[50], 'N');
  EXPECT_EQ(rec.substr(51, 6), std::string("\0\0\x0E\0\x0E\0", 6));
  EXPECT_EQ(rec.substr(225, 17), "**" + std::string(15, ' '));
  EXPECT_EQ(IntAt(rec, 242), 2);                 // 0A
  EXPECT_EQ(IntAt(rec, 242 + 1 * 2), 2);         // 0B
  EXPECT_EQ(IntAt(rec, 242 + 22 * 2), 3);        // 2C
  EXPECT_EQ(IntAt(rec, 242 + 43 * 2), 4);        // 4D
  EXPECT_EQ(IntAt(rec, 242 + 64 * 2), 5);        // 6E
  EXPECT_EQ(rec, door_script::Record(door_script::Waiting("ALICE")));
  EXPECT_EQ(bbs.Read("SALVO.NDX"), door_script::Entry("ALICE", "**", "---", "0", 0));
  // The save says nothing more and the menu follows.
  ExpectInOrder(r.out, {door_script::kHappy, "Saving your game information . . .", "[B]egin a new game and wait",
                        door_script::kMenuPrompt, "Thanks for calling!"});
}

TEST(NewGame, PlacementDialogue) {
  door_script::Bbs bbs;
  std::string keys =
      "B\r"
      "h2\r" "2\r"          // refused forms
      "0a\r" "x\r" "t\r"    // an unknown direction, then off the board
      "\r"                  // the pause
      "0a\r" "\r"           // ENTER at the direction: the ship afresh
      "0A\rJ\r"             // Submarine 0A-0B
      "0b\r\r"              // on the Submarine; the pause
      "2 a\rj\r"            // Destroyer 2A-2C
      "2xd\rg\r\r"          // Cruiser from 2D left runs into it; the pause
      "4a\rJ\r"             // Cruiser 4A-4D
      "2f\rj\r"             // Broadside 2F-2J, exactly to the edge
      "\r";
  th::Result r = bbs.Visit("ALICE", keys);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string loc = "Enter location (i.e. 2H) [ENTER]=Quit ? ";
  const std::string hint = "Enter your co-ordinates like this:  2h\r\n";
  const std::string dir = "\r\nDirection? (Pick a letter)\r\n   T Y U\r\n   G   J\r\n   B N M\r\n? ";
  const std::string wont = "\aIt won't fit there - try again!\r\n[Hit a key]";
  const std::string empty0 = " 0 +-+-+-+-+-+-+-+-+-+-+";
  const std::string sub0 = " 0 +S+S+-+-+-+-+-+-+-+-+";
  const std::string des2 = " 2 +D+D+D+-+-+-+-+-+-+-+";
  ExpectInOrder(r.out, {
      empty0, "Enter Submarine (2 holes)\r\n",
      // After the hint, the ship's name again and then the prompt.
      loc + "h2\r\n" + hint + "Enter Submarine (2 holes)\r\n" + loc + "2\r\n" + hint +
          "Enter Submarine (2 holes)\r\n" + loc + "0a\r\n" + dir + "x\r\n",
      "\aInvalid direction - try again!\r\n ? ? t\r\n" + wont,
      empty0, "Enter Submarine (2 holes)\r\n", loc + "0a\r\n" + dir + "\r\n",
      empty0, "Enter Submarine (2 holes)\r\n", loc + "0A\r\n" + dir + "J\r\n",
      sub0, "Enter Destroyer (3 holes)\r\n", loc + "0b\r\n" + wont,
      sub0, "Enter Destroyer (3 holes)\r\n", loc + "2 a\r\n" + dir + "j\r\n",
      sub0, des2, "Enter Cruiser (4 holes)\r\n", loc + "2xd\r\n" + dir + "g\r\n" + wont,
      // Redrawn with the earlier ships in place, the Cruiser asked again.
      sub0, des2, "Enter Cruiser (4 holes)\r\n", loc + "4a\r\n",
      "Enter Broadside (5 holes)\r\n", loc + "2f\r\n",
      " 2 +D+D+D+-+-+B+B+B+B+B+", door_script::kHappy,
  });
  GameRecord g = door_script::Waiting("ALICE");
  std::memset(g.Fleet1, 0, sizeof(Board));
  for (int c = 1; c <= 2; ++c) g.Fleet1[1][c] = 2;
  for (int c = 1; c <= 3; ++c) g.Fleet1[3][c] = 3;
  for (int c = 1; c <= 4; ++c) g.Fleet1[5][c] = 4;
  for (int c = 6; c <= 10; ++c) g.Fleet1[3][c] = 5;
  EXPECT_EQ(bbs.Read("SALVO.001"), door_script::Record(g));
}

TEST(NewGame, ConfirmationAndAbandoning) {
  struct Case {
    const char* what;
    std::string keys;
    bool saved;
  } cases[] = {
      {"N places all four again", std::string(door_script::kFleetA) + "N\r" + door_script::kFleetB + "\r", true},
      {"n in lower case too", std::string(door_script::kFleetA) + "no\r" + door_script::kFleetB + "y\r", true},
      {"Q abandons", std::string(door_script::kFleetA) + "q\r", false},
      {"ENTER at a location abandons", "0a\rj\r\r", false},
      {"ENTER at the first location", "\r", false},
  };
  for (const Case& c : cases) {
    door_script::Bbs bbs;
    th::Result r = bbs.Visit("ALICE", "B\r" + c.keys);
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    if (!c.saved) {
      EXPECT_FALSE(th::FileExists(bbs / "SALVO.001")) << c.what;
      EXPECT_FALSE(th::FileExists(bbs / "SALVO.NDX")) << c.what;
      EXPECT_EQ(door_script::Count(r.out, "Saving your game information"), 0u) << c.what;
      EXPECT_EQ(door_script::Count(r.out, "[B]egin a new game and wait"), 2u) << c.what;  // back to the menu
      continue;
    }
    // After N the board is empty again and the Submarine comes first.
    size_t n = r.out.find(door_script::kHappy);
    ASSERT_NE(n, std::string::npos);
    ExpectInOrder(r.out.substr(n), {" 0 +-+-+-+-+-+-+-+-+-+-+", " 6 +-+-+-+-+-+-+-+-+-+-+",
                                    "Enter Submarine (2 holes)"});
    GameRecord g = door_script::Waiting("ALICE");
    std::memset(g.Fleet1, 0, sizeof(Board));
    door_script::FleetB(g.Fleet1);
    EXPECT_EQ(bbs.Read("SALVO.001"), door_script::Record(g)) << c.what;
    EXPECT_EQ(bbs.Read("SALVO.NDX"), door_script::Entry("ALICE", "**", "---", "0", 0)) << c.what;
  }
}

TEST(NewGame, NumbersUpToMaxGames) {
  for (const char* max : {"1", "2"}) {
    door_script::Bbs bbs(max);
    std::string other = door_script::Record(door_script::Waiting("ZED"));
    std::string index = door_script::Entry("ZED", "**", "---", "0", 0);
    bbs.Write("SALVO.001", other);
    bbs.Write("SALVO.NDX", index);
    bool full = std::string(max) == "1";
    // No room: the pause after the message takes a key.
    th::Result r = bbs.Visit("ALICE", std::string("B\r") + door_script::kFleetA + (full ? "\r\r" : "\r"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bbs.Read("SALVO.001"), other);
    if (full) {
      // Only after the whole placement.
      ExpectInOrder(r.out, {"Enter Broadside (5 holes)", door_script::kHappy,
                            "Saving your game information . . .\r\n"
                            "Now, after you spent all that time setting up your ships, I've gotta tell you\r\n"
                            "something...there is no more room for new games!  Please ask the Sysop to\r\n"
                            "run the Maintenance program.  Thanks!\r\n[Hit a key]",
                            "[B]egin a new game and wait"});
      EXPECT_EQ(bbs.Read("SALVO.NDX"), index);
      EXPECT_FALSE(th::FileExists(bbs / "SALVO.002"));
      continue;
    }
    EXPECT_EQ(bbs.Read("SALVO.002"), door_script::Record(door_script::Waiting("ALICE")));
    std::string after = bbs.Read("SALVO.NDX");
    ASSERT_EQ(after.size(), 118u);
    EXPECT_EQ(after.substr(0, 59), index);
    // Not the only game: Tag is drawn, 1 or 2.
    std::string tag1 = door_script::Entry("ALICE", "**", "---", "0", 1);
    std::string tag2 = door_script::Entry("ALICE", "**", "---", "0", 2);
    EXPECT_TRUE(after.substr(59) == tag1 || after.substr(59) == tag2);
  }
}

// A save that stopped before it wrote its index entry (a failing disk, a
// caller cut off) leaves a game file at the number the next new game is
// given. A whole record is a game and gets its entry; an emptied file is no
// game and makes way. Either way the next caller's new game is saved.
TEST(NewGame, FilesLeftByAnUnfinishedSave) {
  for (const char* max : {"100", "2"}) {
    door_script::Bbs bbs(max);
    const std::string zed = door_script::Record(door_script::Waiting("ZED")), yves = door_script::Record(door_script::Waiting("YVES"));
    bbs.Write("SALVO.001", zed);
    bbs.Write("SALVO.NDX", door_script::Entry("ZED", "**", "---", "0", 0));
    bbs.Write("SALVO.002", yves);
    bbs.Write("SALVO.003", "");
    const bool room = std::string(max) == "100";
    th::Result r = bbs.Visit("ALICE", std::string("B\r") + door_script::kFleetA + (room ? "\r" : "\r\r"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(bbs.Read("SALVO.002"), yves);
    const std::string index = bbs.Read("SALVO.NDX");
    ASSERT_EQ(index.size(), room ? 177u : 118u) << max;
    EXPECT_EQ(index.substr(59, 57), door_script::Entry("YVES", "**", "---").substr(0, 57));
    if (room) {
      EXPECT_EQ(bbs.Read("SALVO.003"), door_script::Record(door_script::Waiting("ALICE")));
      EXPECT_EQ(index.substr(118, 57), door_script::Entry("ALICE", "**", "---").substr(0, 57));
    } else {
      EXPECT_NE(r.out.find("there is no more room for new games!"), std::string::npos);
      EXPECT_EQ(bbs.Read("SALVO.003"), "");
    }
  }
}

// J through the real door: the offer, the join's save, and the games that
// cannot be joined after all.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/setup/door_script.h"

namespace {

void ExpectInOrder(const std::string& out, const std::vector<std::string>& chunks) {
  size_t at = 0;
  for (const std::string& c : chunks) {
    size_t found = out.find(c, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": [" << c << "]\n" << out;
    at = found + c.size();
  }
}

std::string Offer(int n, const std::string& p1) {
  return "Join Game [ " + std::to_string(n) + " ] against (" + p1 + ") [Y]/N/Q ? ";
}

// ALICE's waiting game 1, as the door saved it.
void AliceWaits(const door_script::Bbs& bbs) {
  bbs.Write("SALVO.001", door_script::Record(door_script::Waiting("ALICE")));
  bbs.Write("SALVO.NDX", door_script::Entry("ALICE", "**", "---", "0", 0));
}


}  // namespace

TEST(Join, SecondCallerJoinsANewGame) {
  door_script::Bbs bbs;
  ASSERT_EQ(bbs.Visit("ALICE", std::string("B\r") + door_script::kFleetA + "\r").status, 0);
  th::Result r = bbs.Visit("BOB", std::string("J\r\r") + door_script::kFleetB + "\r");
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectInOrder(r.out, {"\r\n" + Offer(1, "ALICE") + "\r\n", "\r\nLoading Game information .",
                        // Player two's heading: his first name, then player one.
                        "      BOB                             ALICE\r\n", "Enter Submarine (2 holes)",
                        door_script::kHappy, "Saving your game information . . .", door_script::kMenuPrompt});
  EXPECT_EQ(bbs.Read("SALVO.001"), door_script::Record(door_script::JoinedByBob()));
  EXPECT_EQ(bbs.Read("SALVO.NDX"), door_script::Entry("ALICE", "BOB", "PL1", "0", 0));

  // Player one is told it is his move.
  th::Result alice = bbs.Visit("ALICE", "");
  EXPECT_NE(alice.out.find("Yo! It's your move in game: 1, that's it."), std::string::npos) << alice.out;
}

TEST(Join, OfferSkipsGamesInPlayAndTheCallersOwn) {
  door_script::Bbs bbs;
  bbs.Write("SALVO.NDX", door_script::Entry("ZED", "**", "---") + door_script::Entry("ZED", "YVES", "PL1", " 4", 1) +
                             door_script::Entry("XAVIER", "**", "---", "0", 2) + door_script::Entry("BOB", "**", "---", "0", 1) +
                             door_script::Entry("WALT", "BOB", "PL2", " 9", 1));
  struct Case {
    const char* caller;
    std::string keys;
    std::vector<std::string> expect;
    bool prompt_only;  // back to the command prompt without the menu
    size_t offers;
  } cases[] = {
      {"BOB", "J\rN\rn\r",
       {Offer(1, "ZED") + "N\r\n", "\r\n" + Offer(3, "XAVIER") + "n\r\n",
        "No more games left to choose from . . . \r\n\r\n" + std::string(door_script::kMenuPrompt)},
       true, 2},
      {"BOB", "J\rq\r", {Offer(1, "ZED") + "q\r\n", "[B]egin a new game and wait"}, false, 1},
      {"ZED", "J\rN\rQ\r", {Offer(3, "XAVIER") + "N\r\n", "\r\n" + Offer(4, "BOB") + "Q\r\n"}, false, 2},
  };
  for (const Case& c : cases) {
    th::Result r = bbs.Visit(c.caller, c.keys);
    ASSERT_EQ(r.status, 0) << c.caller << r.err;
    ExpectInOrder(r.out, c.expect);
    size_t menus = door_script::Count(r.out, "[B]egin a new game and wait");
    EXPECT_EQ(menus, c.prompt_only ? 1u : 2u) << c.keys;
    EXPECT_EQ(r.out.find("Loading Game"), std::string::npos);
    EXPECT_EQ(door_script::Count(r.out, "Join Game ["), c.offers) << c.caller;
  }

  // A caller whose own game is the only one waiting hears so at once.
  door_script::Bbs own;
  AliceWaits(own);
  th::Result r = own.Visit("ALICE", "J\r");
  ExpectInOrder(r.out, {std::string(door_script::kMenuPrompt) + "J\r\nNo more games left to choose from . . . \r\n"});
}

TEST(Join, PlayerTwoChangesHisMind) {
  struct Case {
    const char* what;
    std::string keys;
    bool saved;
  } cases[] = {
      {"ENTER at the first location", "\r", false},
      {"ENTER at a later location", "0a\rj\r2a\rj\r\r", false},
      {"Q at the confirmation", std::string(door_script::kFleetA) + "Q\r", false},
      {"N places his fleet again", std::string(door_script::kFleetA) + "n\r" + door_script::kFleetB + "\r", true},
  };
  for (const Case& c : cases) {
    door_script::Bbs bbs;
    AliceWaits(bbs);
    std::string rec = bbs.Read("SALVO.001"), index = bbs.Read("SALVO.NDX");
    th::Result r = bbs.Visit("BOB", "J\r\r" + c.keys);
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    if (c.saved) {
      EXPECT_EQ(bbs.Read("SALVO.001"), door_script::Record(door_script::JoinedByBob())) << c.what;
      EXPECT_EQ(bbs.Read("SALVO.NDX"), door_script::Entry("ALICE", "BOB", "PL1", "0", 0)) << c.what;
      continue;
    }
    EXPECT_EQ(bbs.Read("SALVO.001"), rec) << c.what;
    EXPECT_EQ(bbs.Read("SALVO.NDX"), index) << c.what;
    // Still on offer, and the file was let go.
    th::Result again = bbs.Visit("CAROL", "J\rq\r");
    EXPECT_NE(again.out.find(Offer(1, "ALICE")), std::string::npos) << c.what;
  }
}

TEST(Join, GameJoinedMeanwhileByAnotherNode) {
  // The index still says "---": this door read it before the other join.
  GameRecord status_set = door_script::JoinedByBob();
  status_set.Player2Name = "CAROL";
  GameRecord name_set = door_script::Waiting("ALICE");
  name_set.Player2Name = "CAROL";
  for (const GameRecord& g : {status_set, name_set}) {
    door_script::Bbs bbs;
    bbs.Write("SALVO.001", door_script::Record(g));
    bbs.Write("SALVO.NDX", door_script::Entry("ALICE", "**", "---", "0", 0));
    std::string rec = bbs.Read("SALVO.001");
    th::Result r = bbs.Visit("BOB", "J\r\r\r");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectInOrder(r.out, {"Loading Game information .\r\n\aSorry, somebody is already in that game.  Try again later!\r\n"
                          "[Hit a key]",
                          "[B]egin a new game and wait"});
    EXPECT_EQ(r.out.find("Enter Submarine"), std::string::npos);
    EXPECT_EQ(bbs.Read("SALVO.001"), rec);
    EXPECT_EQ(bbs.Read("SALVO.NDX"), door_script::Entry("ALICE", "**", "---", "0", 0));
  }
}

// One door, one join after the other, with the game file cut to every
// length short of a record, and missing: each refused, nothing made or
// changed. The status search between them reads a fresh index, whose name
// tells the tries apart.
TEST(Join, DamagedOrMissingGameFile) {
  door_script::Bbs bbs;
  std::string full = door_script::Record(door_script::Waiting("ALICE"));
  bbs.Write("SALVO.NDX", door_script::Entry("P0", "**", "---"));
  th::Child door(bbs.Argv("BOB"), bbs.path(), door_script::TestNow());
  door.Write(door_script::kStart);
  const std::string damaged =
      "Loading Game information .\r\nSorry, that game's file is missing or damaged.  Please tell the Sysop!\r\n"
      "[Hit a key]";
  bool missing = false;
  std::string left;  // the file as the previous try left it
  for (int len = -1; len < 1042; ++len) {
    std::string name = "P" + std::to_string(len + 1);
    bbs.Write("SALVO.NDX", door_script::Entry(name, "**", "---"));
    door.Write("Y\r\rJ\r");
    ASSERT_TRUE(door.WaitFor(Offer(1, name))) << len;
    // The try before this one is over.
    if (missing) {
      ASSERT_FALSE(th::FileExists(bbs / "SALVO.001"));
    } else if (len >= 0) {
      ASSERT_EQ(bbs.Read("SALVO.001"), left) << len;
    }
    missing = len == -1;
    if (missing) {
      std::remove((bbs / "SALVO.001").c_str());
    } else {
      left = full.substr(0, static_cast<size_t>(len));
      bbs.Write("SALVO.001", left);
    }
    door.Write("\r\r");  // join it; the pause
  }
  door.Write("G\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(bbs.Read("SALVO.001"), full.substr(0, 1041));
  EXPECT_EQ(door_script::Count(door.output(), damaged), 1043u);
  EXPECT_EQ(door.output().find("Enter Submarine"), std::string::npos);
}

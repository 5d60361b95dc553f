// The maintenance run and the door on the same files at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/env.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace {

class Together : public ::testing::Test {
 protected:
  void SetUp() override {
    th::Config c;
    c.max_games = "5";
    th::WriteConfig(dir.path(), c);
    th::WriteDoor32(dir / "DOOR32.SYS", "ALICE");
    game1 = games::Joined("ALICE", "BOB", "03-06-26 09:30");
    GameRecord over = games::Joined("CAROL", "DAVE", "03-06-26 09:30");
    over.GameStatus = 4;
    over.GameOver = 1;
    th::WriteFile(dir / "SALVO.001", games::RecordBytes(game1));
    th::WriteFile(dir / "SALVO.002", games::RecordBytes(over));
    th::WriteFile(dir / "SALVO.NDX", games::EntryBytes(IndexEntry{"ALICE", "BOB", "PL1", "0", 2}) +
                                         games::EntryBytes(IndexEntry{"CAROL", "DAVE", "W-1", "0", 2}));
  }

  // True once some process holds a lock of kind `type` on `name`.
  bool Locked(const std::string& name, short type) {
    int fd = open((dir / name).c_str(), O_RDWR);
    if (fd < 0) return false;
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    close(fd);
    return held;
  }

  bool WaitForLock(const std::string& name, short type) {
    for (int i = 0; i < 300; ++i) {
      if (Locked(name, type)) return true;
      env::SleepSeconds(0.05);
    }
    return false;
  }

  th::TempDir dir;
  GameRecord game1;
  const th::Env now{{"SALVO_TEST_NOW", th::kTestNow}};
};

// The run keeps the games from its search to its end; a door that opens one
// for a turn meanwhile waits in its retries, without a word, and then plays.
TEST_F(Together, ADoorThatComesDuringARunWaitsAndThenPlays) {
  th::Env env = now;
  env["SALVO_TEST_PAUSE_AFTER_SEARCH"] = "4";
  th::Child run({th::SalvomntBin()}, dir.path(), env);
  ASSERT_TRUE(WaitForLock("SALVO.001", F_WRLCK)) << "the run holds game 1";

  // The caller stays on the line while he waits (a line that closes ends
  // the door at once).
  th::Child door({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), now);
  door.Write(games::kLogOn + "M\r1\r\r" + games::kBye);
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(door.Wait(), 0) << door.output();
  EXPECT_NE(door.output().find("Loading Game information ."), std::string::npos);
  EXPECT_NE(door.output().find(games::kOptionPrompt), std::string::npos) << door.output();
  EXPECT_EQ(door.output().find("Permission denied."), std::string::npos);
  // The run removed the finished game 2; game 1 kept its number and record.
  EXPECT_FALSE(th::FileExists(dir / "SALVO.002"));
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), games::RecordBytes(game1));
  EXPECT_EQ(th::FileSize(dir / "SALVO.NDX"), kIndexEntryLength);
}

// A new game saved while a run holds the game list: the caller sees the
// wait, and when the run outlasts the retries he is told to try later and
// is back at the menu; the new game is not written, and the run goes on.
TEST_F(Together, ANewGameSavedDuringALongRunIsToldToTryLater) {
  // The caller is in the door before the run (a log-on during the run waits
  // for its index).
  th::Env fast = now;
  fast["SALVO_TEST_DELAY"] = "0.01";
  th::Child caller({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), fast);
  caller.Write(games::kLogOn);
  ASSERT_TRUE(caller.WaitFor(games::kMenuPrompt));
  th::Env env = now;
  env["SALVO_TEST_PAUSE_AFTER_SEARCH"] = "4";
  th::Child run({th::SalvomntBin()}, dir.path(), env);
  ASSERT_TRUE(WaitForLock("SALVO.NDX", F_WRLCK)) << "the run holds the index";

  caller.Write("B\r" + games::kFleetKeys + "\r\r" + games::kBye);
  EXPECT_EQ(caller.Wait(), 0) << caller.output();
  const std::string& out = caller.output();
  EXPECT_NE(out.find("Saving your game information . . .\r\n"
                          "The game list is in use on another node.  Waiting for it " +
                          std::string(50, '.') +
                          "\r\n\aThe game list is still in use on another node.  Please try again later!\r\n" +
                          games::kPause),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(games::kMenuPrompt), std::string::npos) << out;
  EXPECT_EQ(run.Wait(), 0);
  // The run removed the finished game 2 and kept game 1; no new game.
  EXPECT_FALSE(th::FileExists(dir / "SALVO.002"));
  EXPECT_FALSE(th::FileExists(dir / "SALVO.003"));
  EXPECT_EQ(th::FileSize(dir / "SALVO.NDX"), kIndexEntryLength);
}

// A door in the middle of a turn stops the run before it changes anything.
TEST_F(Together, ARunWhileADoorHoldsAGameChangesNothing) {
  th::WriteDoor32(dir / "DOOR32.SYS", "ALICE");
  th::Child door({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), now);
  door.Write(games::kLogOn + "M\r1\r");
  ASSERT_TRUE(door.WaitFor(games::kOptionPrompt));
  std::string before1 = th::ReadFile(dir / "SALVO.001"), before2 = th::ReadFile(dir / "SALVO.002");
  std::string index = th::ReadFile(dir / "SALVO.NDX");

  th::Result r = th::Run({th::SalvomntBin()}, dir.path(), "", now);
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("Sorry..a file is locked and therefore the Maintenance program cannot\n"
                       "run as scheduled.  Try again later."),
            std::string::npos)
      << r.out;
  EXPECT_NE(th::ReadFile(dir / "SALVOMNT.LOG").find("A file was locked... run Maintenance again later\r\n"),
            std::string::npos);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), before1);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.002"), before2);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), index);

  door.Write("\r" + games::kBye);
  EXPECT_EQ(door.Wait(), 0);
}

}  // namespace

namespace {

// A run during the visit replaces the index the caller's list came from: a
// game chosen from that list is refused until he lists the games again,
// even where it kept its number, since on a file server the name may still
// lead to the file it had before the run.
TEST_F(Together, AGameChosenFromAListOfBeforeARunWaitsForANewList) {
  th::Child door({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), now);
  door.Write(games::kLogOn);
  ASSERT_TRUE(door.WaitFor("Enter Broadside Door Command? "));
  th::Result run = th::Run({th::SalvomntBin()}, dir.path(), "", now);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string game = th::ReadFile(dir / "SALVO.001"), index = th::ReadFile(dir / "SALVO.NDX");

  door.Write("M\r1\r");
  ASSERT_TRUE(door.WaitFor("Sorry, the games have just been renumbered.  Please list them again!"));
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), game);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), index);
  door.Write("\rL\r\r");  // the pause, then the list
  ASSERT_TRUE(door.WaitFor("Game Status as of"));
  door.Write("\rM\r1\r");
  ASSERT_TRUE(door.WaitFor(games::kOptionPrompt));
  door.Write("\r" + games::kBye);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), game);
}

}  // namespace

namespace {

// The run took a number away: game 3 of the caller's list is game 2 now and
// there is no game 3. Chosen from the list of before the run, it is told as
// a renumbering, not as a game file missing or damaged.
TEST_F(Together, ANumberTheRunTookAwayIsToldAsARenumbering) {
  const GameRecord eve = games::Waiting("EVE");
  const std::string index = th::ReadFile(dir / "SALVO.NDX"), game2 = th::ReadFile(dir / "SALVO.002");
  for (const char* keys : {"M\r3\r", "V\r3\r", "J\r\r"}) {
    SCOPED_TRACE(keys);
    th::WriteFile(dir / "SALVO.002", game2);
    th::WriteFile(dir / "SALVO.003", games::RecordBytes(eve));
    th::WriteFile(dir / "SALVO.NDX", index + games::EntryBytes(IndexEntry{"EVE", "**", "---", "0", 2}));
    th::Child door({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), now);
    door.Write(games::kLogOn);
    ASSERT_TRUE(door.WaitFor(games::kMenuPrompt));
    th::Result run = th::Run({th::SalvomntBin()}, dir.path(), "", now);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_FALSE(th::FileExists(dir / "SALVO.003"));
    const std::string after = th::ReadFile(dir / "SALVO.NDX");

    door.Write(keys);
    EXPECT_TRUE(door.WaitFor("Loading Game information .\r\n\aSorry, the games have just been renumbered.  "
                             "Please list them again!\r\n" + games::kPause))
        << door.output();
    door.Write("\r\r" + games::kBye);
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.output().find("missing or damaged"), std::string::npos) << door.output();
    EXPECT_FALSE(th::FileExists(dir / "SALVO.003"));
    EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), after);
  }
}

}  // namespace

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
  th::Env env = now;
  env["SALVO_TEST_PAUSE_AFTER_SEARCH"] = "4";
  th::Child run({th::SalvomntBin()}, dir.path(), env);
  ASSERT_TRUE(WaitForLock("SALVO.NDX", F_WRLCK)) << "the run holds the index";

  th::Env fast = now;
  fast["SALVO_TEST_DELAY"] = "0.01";
  th::Child caller({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), fast);
  caller.Write(games::kLogOn + "B\r" + games::kFleetKeys + "\r\r" + games::kBye);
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

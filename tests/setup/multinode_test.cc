// Several nodes at once: doors that wait for another node's lock, and new
// games saved at the same moment.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "tests/setup/door_script.h"

TEST(MultiNode, JoinWaitsWhileAnotherNodeHoldsTheGame) {
  door_script::Bbs bbs;
  bbs.Write("SALVO.001", door_script::Record(door_script::Waiting("ALICE")));
  bbs.Write("SALVO.NDX", door_script::Entry("ALICE", "**", "---", "0", 0));
  env::File other;  // another node in the middle of a turn
  ASSERT_EQ(env::Open(other, bbs / "SALVO.001", env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No),
            kOk);
  th::Child door(bbs.Argv("BOB"), bbs.path(), door_script::TestNow());
  door.Write(std::string(door_script::kStart) + "J\r\r");
  ASSERT_TRUE(door.WaitFor("Loading Game information ."));
  // Through a retry or so it stays at the open.
  EXPECT_FALSE(door.WaitFor("Enter Submarine", 4));
  env::Close(other);
  ASSERT_TRUE(door.WaitFor("Enter Submarine (2 holes)"));
  door.Write(std::string(door_script::kFleetB) + "\rG\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.output().find("Permission denied"), std::string::npos);
  EXPECT_EQ(bbs.Read("SALVO.001"), door_script::Record(door_script::JoinedByBob()));
  EXPECT_EQ(bbs.Read("SALVO.NDX"), door_script::Entry("ALICE", "BOB", "PL1", "0", 0));
}

// The lock is another node's new-game save, which writes its entry in
// place, or a maintenance run, which renames a new index over the old one:
// the door that waited on the old file's lock then takes the new file.
TEST(MultiNode, NewGameNumberIsTakenUnderTheIndexLock) {
#ifdef _WIN32
  // (The C library of Windows renames no file over another.)
  for (bool renamed : {false}) {
#else
  for (bool renamed : {false, true}) {
#endif
    SCOPED_TRACE(renamed ? "index renamed in" : "index written in place");
    door_script::Bbs bbs;
    th::Child door(bbs.Argv("ALICE"), bbs.path(), door_script::TestNow());
    door.Write(std::string(door_script::kStart) + "B\r" + door_script::kFleetA);
    ASSERT_TRUE(door.WaitFor(door_script::kHappy));
    env::File lock;
    ASSERT_EQ(env::Open(lock, bbs / "SALVO.NDX", env::Access::ReadWrite, env::Lock::Exclusive,
                        env::Create::IfMissing),
              kOk);
    // After the save, the game list: its title shows only once the save is done.
    door.Write("\rL\r");
    ASSERT_TRUE(door.WaitFor("Saving your game information . . ."));
    EXPECT_FALSE(door.WaitFor("Game Status as of", 4));
    // The other node's game 1 lands while this door waits.
    std::string zed = door_script::Record(door_script::Waiting("ZED"));
    bbs.Write("SALVO.001", zed);
    if (renamed) {
      bbs.Write("SALVO.NDX.new", door_script::Entry("ZED", "**", "---", "0", 0));
      ASSERT_EQ(rename((bbs / "SALVO.NDX.new").c_str(), (bbs / "SALVO.NDX").c_str()), 0);
    } else {
      bbs.Write("SALVO.NDX", door_script::Entry("ZED", "**", "---", "0", 0));
    }
    env::Close(lock);
    ASSERT_TRUE(door.WaitFor("Game Status as of"));
    door.Write("\rG\r");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(bbs.Read("SALVO.001"), zed);
    EXPECT_EQ(bbs.Read("SALVO.002"), door_script::Record(door_script::Waiting("ALICE")));
    std::string index = bbs.Read("SALVO.NDX");
    ASSERT_EQ(index.size(), 118u);
    EXPECT_EQ(index.substr(0, 59), door_script::Entry("ZED", "**", "---", "0", 0));
    EXPECT_EQ(index.substr(0 + 59, 57), door_script::Entry("ALICE", "**", "---", "0", 0).substr(0, 57));
  }
}

TEST(MultiNode, NewGamesSavedAtTheSameMomentGetTheirOwnNumbers) {
  constexpr int kNodes = 5;
  door_script::Bbs bbs;
  std::vector<std::unique_ptr<th::Child>> doors;
  for (int i = 1; i <= kNodes; ++i) {
    std::string name = "CALLER" + std::to_string(i);
    doors.push_back(std::make_unique<th::Child>(bbs.Argv(name), bbs.path(), door_script::TestNow()));
    doors.back()->Write(std::string(door_script::kStart) + "B\r" + door_script::kFleetA);
  }
  for (auto& d : doors) ASSERT_TRUE(d->WaitFor(door_script::kHappy));
  for (auto& d : doors) d->Write("\r");  // every one saves now
  for (auto& d : doors) d->Write("G\r");
  for (auto& d : doors) EXPECT_EQ(d->Wait(), 0);

  std::string index = bbs.Read("SALVO.NDX");
  ASSERT_EQ(index.size(), static_cast<size_t>(kNodes * 59));
  std::set<std::string> names;
  for (int n = 1; n <= kNodes; ++n) {
    IndexEntry e;
    DecodeIndexEntry(reinterpret_cast<const unsigned char*>(index.data()) + (n - 1) * 59, &e);
    names.insert(e.Player1);
    EXPECT_EQ(e.Next, "---");
    // Each game file is whole and belongs to the caller its entry names.
    EXPECT_EQ(bbs.Read(GameFileName(n)), door_script::Record(door_script::Waiting(e.Player1))) << n;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kNodes));
  EXPECT_FALSE(th::FileExists(bbs / GameFileName(kNodes + 1)));
}

// Q through the real door: the quit screen, the bulletins it writes from a
// fresh read of the index, and its file errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/gameindex.h"
#include "tests/support/harness.h"

namespace {

const std::string kQuitScreen =
    "\f\r\n\r\n"
    "Thanks for playing Broadside!\r\n"
    "Fair winds and following seas, Admiral.\r\n"
    "\r\n\r\n"
    "Please wait while I update the scoreboard .";

struct Visit {
  th::TempDir dir;
  th::Config config;

  void WriteIndex(const std::vector<IndexEntry>& entries) {
    std::string bytes;
    for (const IndexEntry& e : entries) {
      unsigned char rec[kIndexEntryLength];
      EncodeIndexEntry(e, rec);
      bytes.append(reinterpret_cast<const char*>(rec), kIndexEntryLength);
    }
    th::WriteFile(dir / kIndexFile, bytes);
  }
  // Opening pause, status pause, then Q.
  th::Result Quit() {
    th::WriteConfig(dir.path(), config);
    th::WriteDoor32(dir / "DOOR32.SYS", "Zed");
    return th::RunDoor(dir.path(), "\r\rQ\r");
  }
};

// What the screen shows from Q on.
std::string AfterQ(const th::Result& r) {
  const std::string prompt = "Enter Broadside Door Command? Q\r\n";
  size_t at = r.out.rfind(prompt);
  return at == std::string::npos ? "<no Q prompt>" : r.out.substr(at + prompt.size());
}

std::string Golden(const std::string& name) {
  return th::ReadFile(std::string(SALVO_SOURCE_DIR) + "/tests/scores/golden/" + name);
}

TEST(Quit, BothBulletinsOffWritesNothing) {
  Visit v;
  v.WriteIndex({{"ALICE", "BOB", "PL1", " 3", 1}, {"CAROL", "**", "---", "0", 0}});
  th::Result r = v.Quit();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AfterQ(r), kQuitScreen + "\r\n");
  for (const char* name : {"NULL", "null"}) EXPECT_FALSE(th::FileExists(v.dir / name));
}

TEST(Quit, WritesBothBulletinsFromTheIndex) {
  // The games of the bulletin writer's own expected files, as the index
  // holds them (padded fields), and a lower-case "null" that is a path.
  Visit v;
  v.WriteIndex({
      {"ALICE", "**", "---", "0", 0},
      {"BOB", "CAROL", "PL1", " 5", 1},
      {"DAVE", "EVE", "PL2", " 33", 2},
      {"FRED", "GINA", "W-1", " 47", 1},
      {"HANK", "IVY", "DEL", " 9", 2},
      {"JACK", "KATE", "W-2", " 999", 1},
      {"LEO", "MIA", "PL1", " 12", 2},
      {"NED", "**", "---", "0", 0},
      {"MAXIMILIAN VON HAMMERBERG", "CORNELIUS FITZWILLIAMSONS", "PL2", " 100", 1},
      {"OTTO", "PAM", "PL1", "", 2},
  });
  th::WriteFile(v.dir / "SALVO.SCR",
                "FRED sank all of GINA's Broadsides on 03-01-2026\r\n-----\r\n"
                "IVY won the game Vs. HANK by default on 03-04-2026\r\n-----\r\n"
                "KATE sank all of JACK's Broadsides on 03-06-2026\r\n-----\r\n");
  v.config.ascii_bulletin = "null";
  v.config.ansi_bulletin = v.dir / "ansi.blt";
  th::Result r = v.Quit();
  EXPECT_EQ(r.status, 0) << r.err;
  // One mark per game and bulletin.
  EXPECT_EQ(AfterQ(r), kQuitScreen + std::string(20, '.') + "\r\n");
  EXPECT_EQ(th::ReadFile(v.dir / "null"), Golden("ascii_games_scores.txt"));
  EXPECT_EQ(th::ReadFile(v.dir / "ansi.blt"), Golden("ansi_games_scores.txt"));
}

TEST(Quit, BulletinThatCannotBeWrittenEndsTheDoor) {
  struct Case {
    const char* name;
    bool in_missing_folder;
    const char* message;
    int err;
  } cases[] = {
      {"folder missing", true, "Path not found.", 76},
      {"disk full", false, "Disk is full!", 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Visit v;
    v.WriteIndex({{"ALICE", "BOB", "PL1", " 3", 1}});
    v.config.ansi_bulletin = c.in_missing_folder ? v.dir / "nofolder/ANSI.BLT" : "/dev/full";
    th::Result r = v.Quit();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(AfterQ(r).rfind(kQuitScreen + std::string(c.message) + "\r\n"
                              "Please notify SysOp: Program failure in Main Module of Broadside.\r\n"
                              "Error # " + std::to_string(c.err) + " in line ", 0),
              0u)
        << AfterQ(r) << r.err;
  }
}

}  // namespace

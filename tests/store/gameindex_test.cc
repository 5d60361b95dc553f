#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "tests/store/store_fixture.h"

namespace {

std::string Pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

std::string EntryBytes(const std::string& p1, const std::string& p2, const std::string& next,
                       const std::string& guesses, int16_t tag) {
  IndexEntry e{p1, p2, next, guesses, tag};
  unsigned char buf[kIndexEntryLength];
  EncodeIndexEntry(e, buf);
  return std::string(reinterpret_cast<char*>(buf), sizeof buf);
}

// An index of n entries, game k played by "P<k>" and "Q<k>".
std::string IndexOf(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) {
    s += EntryBytes("P" + std::to_string(k), "Q" + std::to_string(k), "PL1", " " + std::to_string(k), 1);
  }
  return s;
}

}  // namespace

TEST(IndexEntryLayout, BytesAndTrimming) {
  std::string b = EntryBytes("ALICE", "**", "---", "0", 0);
  EXPECT_EQ(b, Pad("ALICE", 25) + Pad("**", 25) + "---" + "0   " + std::string("\0\0", 2));
  b = EntryBytes(std::string(27, 'X'), " BOB", "PL2", " 12", -2);
  EXPECT_EQ(b.substr(0, 25), std::string(25, 'X'));
  EXPECT_EQ(b.substr(53, 4), " 12 ");  // blank, 1, 2, one padding blank
  EXPECT_EQ(b.substr(57, 2), std::string("\xFE\xFF"));

  IndexEntry e;
  DecodeIndexEntry(reinterpret_cast<const unsigned char*>(b.data()), &e);
  EXPECT_EQ(e.Player2, " BOB");
  EXPECT_EQ(e.Next, "PL2");
  EXPECT_EQ(e.Guesses, " 12");
  EXPECT_EQ(e.Tag, -2);
}

class IndexFile : public InTempDir {};

TEST_F(IndexFile, ReadCountsWholeEntriesUpToTheTable) {
  struct Case {
    long bytes;  // -1: no file
    int count;
  } cases[] = {
      {-1, 0}, {0, 0}, {30, 0}, {59, 1}, {5 * 59, 5}, {3 * 59 + 20, 3}, {3 * 59 + 40, 3},
      {100 * 59, 100}, {101 * 59, 100},
  };
  for (const Case& c : cases) {
    std::remove(Path(kIndexFile).c_str());
    if (c.bytes >= 0) th::WriteFile(Path(kIndexFile), IndexOf(101).substr(0, static_cast<size_t>(c.bytes)));
    Index.GameCount = 77;
    ReadIndex();
    EXPECT_EQ(Index.GameCount, c.count) << c.bytes;
    if (c.count > 0) {
      EXPECT_EQ(Index.Entry[c.count].Player1, "P" + std::to_string(c.count));
      EXPECT_EQ(Index.Entry[c.count].Guesses, " " + std::to_string(c.count));
    }
  }
  EXPECT_TRUE(g_errors.empty());  // a missing index is no error
  std::remove(Path(kIndexFile).c_str());
  ReadIndex();
  EXPECT_FALSE(th::FileExists(Path(kIndexFile)));  // reading creates nothing
}

TEST_F(IndexFile, FirstGameEverGetsNumberOne) {
  th::WriteFile(Path(kIndexFile), "");
  Index.MaxGames = 100;
  ReadIndex();
  ASSERT_TRUE(AllotGameNumber("ALICE"));
  EXPECT_EQ(Game.GameNumber, 1);
  EXPECT_EQ(Index.GameCount, 1);
  Index.Entry[1].Tag = 5;
  DrawTag();  // only game: Tag unchanged
  EXPECT_EQ(Index.Entry[1].Tag, 5);
  Index.Entry[1].Tag = 0;
  WriteIndexEntry();
  EXPECT_EQ(th::ReadFile(Path(kIndexFile)), EntryBytes("ALICE", "**", "---", "0", 0));
}

TEST_F(IndexFile, WriteCreatesAMissingIndex) {
  Index.MaxGames = 100;
  ReadIndex();
  ASSERT_TRUE(AllotGameNumber("ALICE"));
  WriteIndexEntry();
  EXPECT_EQ(th::FileSize(Path(kIndexFile)), 59);
}

TEST_F(IndexFile, AllotmentUpToMaxGames) {
  struct Case {
    int entries, max_games;
    bool room;
  } cases[] = {
      {5, 5, false}, {5, 6, true}, {8, 5, false}, {0, 0, false}, {0, -3, false},
      {99, 100, true}, {100, 100, false}, {100, 250, false},
  };
  for (const Case& c : cases) {
    th::WriteFile(Path(kIndexFile), IndexOf(c.entries));
    Index.MaxGames = static_cast<int16_t>(c.max_games);
    ReadIndex();
    Game.GameNumber = 0;
    EXPECT_EQ(AllotGameNumber("ZED"), c.room) << c.entries << "/" << c.max_games;
    if (!c.room) {
      EXPECT_EQ(Index.GameCount, c.entries);
      EXPECT_EQ(Game.GameNumber, 0);
      continue;
    }
    int n = c.entries + 1;
    EXPECT_EQ(Game.GameNumber, n);
    EXPECT_EQ(Index.GameCount, n);
    WriteIndexEntry();
    std::string after = th::ReadFile(Path(kIndexFile));
    EXPECT_EQ(after, IndexOf(c.entries) + EntryBytes("ZED", "**", "---", "0", 0));
  }
}

TEST_F(IndexFile, WriteReplacesOnlyItsOwnEntry) {
  th::WriteFile(Path(kIndexFile), IndexOf(4));
  ReadIndex();
  Game.GameNumber = 3;
  Index.Entry[3].Next = "W-2";
  Index.Entry[3].Guesses = " 40";
  WriteIndexEntry();
  std::string expect = IndexOf(4);
  expect.replace(2 * 59, 59, EntryBytes("P3", "Q3", "W-2", " 40", 1));
  EXPECT_EQ(th::ReadFile(Path(kIndexFile)), expect);
}

TEST_F(IndexFile, TagIsOneOrTwo) {
  th::WriteFile(Path(kIndexFile), IndexOf(2));
  ReadIndex();
  Game.GameNumber = 2;
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    Index.Entry[2].Tag = 0;
    DrawTag();
    seen.insert(Index.Entry[2].Tag);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

TEST_F(IndexFile, LockKeepsOutOtherLockersButNotReadersOrWriters) {
  LockIndex(0);  // creates a missing index
  EXPECT_EQ(th::FileSize(Path(kIndexFile)), 0);
  env::File other;
  EXPECT_EQ(env::Open(other, kIndexFile, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No),
            kErrLocked);
  Index.MaxGames = 10;
  ReadIndex();
  ASSERT_TRUE(AllotGameNumber("ALICE"));
  WriteIndexEntry();
  ReadIndex();  // its own descriptors come and go; the lock stays
  EXPECT_EQ(Index.GameCount, 1);
  EXPECT_EQ(env::Open(other, kIndexFile, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No),
            kErrLocked);
  UnlockIndex();
  EXPECT_EQ(env::Open(other, kIndexFile, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No),
            kOk);
  env::Close(other);
  EXPECT_TRUE(g_errors.empty());
}

#ifndef _WIN32  // another process made by fork
// Another process holds the index with `held` while it changes the file
// (a writer) or checks that nobody changes it (a reader); the read or write
// here must wait for it, and then see what it left.
TEST_F(IndexFile, ReadsAndWritesWaitForTheOtherKindOfLock) {
  struct Case {
    const char* what;
    env::Lock held;
  } cases[] = {{"read while a writer holds it", env::Lock::Exclusive},
               {"write while a reader holds it", env::Lock::Shared}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::WriteFile(Path(kIndexFile), IndexOf(2));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      env::File f;
      env::Access access = c.held == env::Lock::Shared ? env::Access::Read : env::Access::ReadWrite;
      if (env::Open(f, kIndexFile, access, c.held, env::Create::No) != kOk) _exit(2);
      if (write(ready[1], "y", 1) != 1) _exit(2);
      env::SleepSeconds(0.3);
      if (c.held == env::Lock::Exclusive) {
        std::string three = IndexOf(3);
        if (env::WriteRecord(f, 1, three.size(), three.data()) != kOk) _exit(2);
        _exit(0);
      }
      _exit(th::ReadFile(kIndexFile) == IndexOf(2) ? 0 : 1);
    }
    char ch = 0;
    ASSERT_EQ(read(ready[0], &ch, 1), 1);
    close(ready[0]);
    close(ready[1]);
    if (c.held == env::Lock::Exclusive) {
      ReadIndex();
      EXPECT_EQ(Index.GameCount, 3);
    } else {
      ReadIndex();  // the reader shares the lock
      EXPECT_EQ(Index.GameCount, 2);
      Game.GameNumber = 2;
      Index.Entry[2].Next = "PL2";
      WriteIndexEntry();
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the other process saw a change under its lock";
    EXPECT_TRUE(g_errors.empty());
  }
  EXPECT_EQ(Index.Entry[2].Next, "PL2");
  ReadIndex();
  EXPECT_EQ(Index.Entry[2].Next, "PL2");
}
#endif

TEST_F(IndexFile, ALockHeldPastTheWaitIsReported) {
  th::WriteFile(Path(kIndexFile), IndexOf(1));
  env::File other, f;
  ASSERT_EQ(env::Open(other, kIndexFile, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk);
  EXPECT_EQ(OpenIndexFile(f, env::Access::Read, env::Lock::Shared, env::Create::No, 0.1), kErrLocked);
  EXPECT_FALSE(env::IsOpen(f));
  env::Close(other);
  EXPECT_EQ(OpenIndexFile(f, env::Access::Read, env::Lock::Shared, env::Create::No, 0.1), kOk);
  env::Close(f);
  EXPECT_EQ(OpenIndexFile(f, env::Access::Read, env::Lock::Shared, env::Create::No, 0.1), kOk);
  std::remove(Path(kIndexFile).c_str());
  env::Close(f);
  EXPECT_EQ(OpenIndexFile(f, env::Access::Read, env::Lock::Shared, env::Create::No, 0.1), kErrNotFound);
}

// A record against the entry a caller chose it by: the same game (perhaps
// played on since the entry was read), or another one that the name led to.
TEST(RecordFitsEntry, SameGameOrAnother) {
  GameRecord g;  // ALICE against BOB, player one to move, 7 shots fired
  g.Player1Name = "ALICE";
  g.Player2Name = "BOB";
  g.GameStatus = 1;
  g.GuessCount = 7;
  GameRecord waiting;  // a game nobody joined yet, its player one blank
  waiting.Player1Name = "**";
  GameRecord over = g;
  over.GameStatus = 4;
  over.GameOver = 1;
  struct Case {
    const char* what;
    const GameRecord& record;
    IndexEntry entry;
    bool fits;
  } cases[] = {
      {"as listed", g, {"ALICE", "BOB", "PL1", " 7", 2}, true},
      {"listed before the join", g, {"ALICE", "**", "---", "0", 1}, true},
      {"listed before two shots", g, {"ALICE", "BOB", "PL2", " 5", 1}, true},
      {"finished since", over, {"ALICE", "BOB", "PL2", " 7", 1}, true},
      {"no count in the entry", g, {"ALICE", "BOB", "PL1", "", 1}, true},
      {"blank player one", waiting, {"", "**", "---", "0", 0}, true},
      {"another player one", g, {"CAROL", "BOB", "PL1", " 7", 1}, false},
      {"another player two", g, {"ALICE", "DAVE", "PL1", " 7", 1}, false},
      {"a game nobody joined", waiting, {"**", "BOB", "PL1", " 3", 1}, false},
      {"more shots listed", g, {"ALICE", "BOB", "PL1", " 9", 1}, false},
      {"listed under way, still waiting", waiting, {"**", "**", "PL1", "0", 1}, false},
      {"listed won, still in play", g, {"ALICE", "BOB", "W-1", " 7", 1}, false},
      {"listed given up, still in play", g, {"ALICE", "BOB", "DEL", " 7", 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordFitsEntry(c.record, c.entry), c.fits) << c.what;
}

#ifndef _WIN32
// A file system may give a removed file's inode number to the next file it
// makes (ext4 hands out the lowest free one; a file server's disk does the
// same): the index of a maintenance run made after another one can have
// the number of the index a door read before both. It is another file all
// the same, and the games may have been renumbered twice since.
TEST_F(IndexFile, AnIndexGivenTheInodeNumberOfTheOneReadIsAnotherFile) {
  th::WriteFile(Path(kIndexFile), IndexOf(2));
  ReadIndex();
  struct stat read;
  ASSERT_EQ(stat(Path(kIndexFile).c_str(), &read), 0);
  th::WriteFile(Path("SALVO.NDX.new"), IndexOf(2));
  ASSERT_EQ(std::rename(Path("SALVO.NDX.new").c_str(), Path(kIndexFile).c_str()), 0);
  bool given = false;
  for (int k = 0; k < 5000 && !given; ++k) {
    const std::string made = Path("made." + std::to_string(k));
    th::WriteFile(made, IndexOf(2));
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    if (st.st_ino == read.st_ino && st.st_dev == read.st_dev) {
      ASSERT_EQ(std::rename(made.c_str(), Path(kIndexFile).c_str()), 0);
      given = true;
    }
  }
  if (!given) GTEST_SKIP() << "this file system gave the number to none of 5000 new files";
  EXPECT_FALSE(IndexStillAsRead());
  EXPECT_TRUE(g_errors.empty());
}
#endif

// The index a door's entries came from, against SALVO.NDX now: written in
// place by other doors it stays the same file; a maintenance run renames a
// new one over it.
TEST_F(IndexFile, StillAsReadUntilAnotherFileTakesTheName) {
  struct Case {
    const char* what;
    bool there_before;
    void (*change)(const std::string& path);
    bool same;
  } cases[] = {
      {"untouched", true, [](const std::string&) {}, true},
      {"an entry written in place", true, [](const std::string& p) { th::WriteFile(p, IndexOf(3)); }, true},
      {"renamed over", true, [](const std::string& p) {
         th::WriteFile(p + ".new", IndexOf(2));
         ASSERT_EQ(env::RenameReplace(p + ".new", p), kOk);
       }, false},
      {"removed", true, [](const std::string& p) { std::remove(p.c_str()); }, false},
      {"still missing", false, [](const std::string&) {}, true},
      {"made since", false, [](const std::string& p) { th::WriteFile(p, IndexOf(1)); }, false},
  };
  for (const Case& c : cases) {
    std::remove(Path(kIndexFile).c_str());
    if (c.there_before) th::WriteFile(Path(kIndexFile), IndexOf(2));
    ReadIndex();
    c.change(Path(kIndexFile));
    EXPECT_EQ(IndexStillAsRead(), c.same) << c.what;
  }
  EXPECT_TRUE(g_errors.empty());
}

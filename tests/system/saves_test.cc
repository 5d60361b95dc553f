// Saves that other doors, other programs or the caller himself get in the
// way of: two dozen doors saving at the same instant, callers who hang up
// as their save begins, a game list another program holds meanwhile, and a
// data folder replaced under a running door. What a caller has been told
// is being saved is saved, its record and its index entry together; what
// cannot be saved where the folder's name leads is an error, never a
// success.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace {

constexpr int kExitFatal = 1;
constexpr int kExitLostCarrier = 3;
const std::string kInUse = " is in use on another node.  Waiting for it .";
const std::string kListWait = "The game list is in use on another node.  Waiting for it .";
const std::string kHappy = "Are you happy with your placements? [ENTER]=Yes /N/Q ? ";
// Row 9 is open water in every fleet of these games.
const std::string kMissKeys = "9j\r";

// The end of what a door showed, for a failure's message.
std::string Tail(const std::string& out) { return out.size() > 600 ? out.substr(out.size() - 600) : out; }

std::string Name(const char* prefix, int n) { return prefix + std::string(n < 10 ? "0" : "") + std::to_string(n); }

// A kind of save, for caller n of game n: the folder before, the keys that
// bring the caller to the point of saving, the one line that saves, and
// the record and index entry that must be on disk after it.
struct Kind {
  const char* name;
  std::function<GameRecord(int n)> before;  // game n; none for a new game
  std::string before_next;
  const char* caller;                        // caller n is caller + n
  std::function<std::string(int n)> keys;
  std::string ready;                         // what the door shows at that point
  std::string saving_keys;
  std::function<GameRecord(int n)> after;
  std::function<IndexEntry(int n)> after_entry;
};

GameRecord MissedAt9J(int n) {
  GameRecord g = games::Joined(Name("P", n), Name("Q", n));
  g.Shots1[10][10] = 6;
  g.GuessCount = 1;
  g.GameStatus = 2;
  g.LastPlayed = "03-07-26 14:05";
  return g;
}

const Kind kNewGame{"new game", nullptr, "", "C",
                    [](int) { return "B\r" + games::kFleetKeys; }, kHappy, "\r",
                    [](int n) { return games::Waiting(Name("C", n)); },
                    [](int n) { return IndexEntry{Name("C", n), "**", "---", "0", 0}; }};
const Kind kJoin{"join", [](int n) { return games::Waiting(Name("P", n)); }, "---", "J",
                 // The offer goes through the waiting games in order.
                 [](int n) {
                   std::string keys = "J\r";
                   for (int k = 1; k < n; ++k) keys += "N\r";
                   return keys + "Y\r" + games::kFleetKeys;
                 },
                 kHappy, "\r",
                 [](int n) {
                   GameRecord g = games::Joined(Name("P", n), Name("J", n), "03-07-26 14:05");
                   return g;
                 },
                 [](int n) { return IndexEntry{Name("P", n), Name("J", n), "PL1", "0", 0}; }};
const Kind kTurn{"turn", [](int n) { return games::Joined(Name("P", n), Name("Q", n)); }, "PL1", "P",
                 [](int n) { return "M\r" + std::to_string(n) + "\r"; }, games::kOptionPrompt, kMissKeys,
                 MissedAt9J, [](int n) { return IndexEntry{Name("P", n), Name("Q", n), "PL2", " 1", 2}; }};
const Kind kMessage{"message", [](int n) { return games::Joined(Name("P", n), Name("Q", n)); }, "PL1", "P",
                    [](int n) { return "M\r" + std::to_string(n) + "\r"; }, games::kOptionPrompt,
                    "L\rFair winds\r",
                    [](int n) {
                      GameRecord g = games::Joined(Name("P", n), Name("Q", n));
                      g.MessageFor2 = "Fair winds";
                      return g;
                    },
                    [](int n) { return IndexEntry{Name("P", n), Name("Q", n), "PL1", "0", 2}; }};

// A data folder with `games` games of `kind` and a drop file per caller.
class Folder {
 public:
  Folder(const Kind& kind, int games, const std::string& sub = "") : kind_(kind), dir_(root_.path() + sub) {
    if (!sub.empty()) std::filesystem::create_directory(dir_);
    th::WriteConfig(dir_, th::Config{});
    std::string index;
    for (int n = 1; n <= games; ++n) {
      std::filesystem::create_directory(dir_ + "/" + Name(kind.caller, n));
      th::WriteDoor32(dir_ + "/" + Name(kind.caller, n) + "/DOOR32.SYS", Name(kind.caller, n));
      if (!kind.before) continue;
      const GameRecord g = kind.before(n);
      th::WriteFile(dir_ + "/" + GameFileName(n), games::RecordBytes(g));
      index += games::EntryBytes(games::EntryFor(g, kind.before_next));
    }
    if (kind.before) th::WriteFile(dir_ + "/" + kIndexFile, index);
  }
  const std::string& path() const { return dir_; }
  const std::string& root() const { return root_.path(); }

  // Caller n's door, brought to the point of saving.
  std::unique_ptr<th::Child> Ready(int n, const th::Env& env = {}) const {
    th::Env all{{"SALVO_TEST_NOW", th::kTestNow}};
    for (auto& [k, v] : env) all[k] = v;
    auto door = std::make_unique<th::Child>(
        std::vector<std::string>{th::SalvoBin(), Name(kind_.caller, n) + "/DOOR32.SYS"}, dir_, all);
    door->Write(games::kLogOn + kind_.keys(n));
    EXPECT_TRUE(door->WaitFor(kind_.ready)) << kind_.name << " " << n << ":\n" << Tail(door->output());
    return door;
  }

  // Game n as the save leaves it (its Tag is drawn afresh by a new game
  // and a join, so only the rest of its entry is compared).
  void ExpectSaved(int n) const {
    EXPECT_EQ(th::ReadFile(dir_ + "/" + GameFileName(n)), games::RecordBytes(kind_.after(n))) << kind_.name << " " << n;
    const std::string entry = Entry(n);
    EXPECT_EQ(entry.substr(0, 57), games::EntryBytes(kind_.after_entry(n)).substr(0, 57)) << kind_.name << " " << n;
  }
  std::string Entry(int n) const {
    const std::string index = th::ReadFile(dir_ + "/" + kIndexFile);
    const size_t at = static_cast<size_t>(n - 1) * kIndexEntryLength;
    return index.size() >= at + kIndexEntryLength ? index.substr(at, kIndexEntryLength) : "";
  }
  // Every file of the folder, for "nothing was written".
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (auto& f : std::filesystem::directory_iterator(dir_))
      if (f.is_regular_file()) files[f.path().filename().string()] = th::ReadFile(f.path().string());
    return files;
  }

 private:
  const Kind& kind_;
  th::TempDir root_;
  std::string dir_;
};

// Two dozen callers confirm at the same instant and hang up right after:
// every one is saved, each at a number of its own, and none of them is
// kept waiting by another's moment with the game list.
TEST(SavesAtOnce, TwoDozenCallersWhoHangUpAsTheySaveAreAllSaved) {
  constexpr int kCallers = 24;
  for (const Kind* kind : {&kNewGame, &kJoin, &kTurn}) {
    SCOPED_TRACE(kind->name);
    Folder folder(*kind, kCallers);
    std::vector<std::unique_ptr<th::Child>> doors;
    for (int n = 1; n <= kCallers; ++n) doors.push_back(folder.Ready(n));
    for (auto& d : doors) {
      d->Write(kind->saving_keys);
      d->CloseInput();
    }
    for (auto& d : doors) {
      EXPECT_EQ(d->Wait(), kExitLostCarrier) << Tail(d->output());
      EXPECT_EQ(d->output().find(kInUse), std::string::npos) << Tail(d->output());
    }
    if (kind == &kNewGame) {
      // Numbered in the order they got the game list: each name once.
      EXPECT_EQ(th::FileSize(folder.path() + "/" + kIndexFile), kCallers * kIndexEntryLength);
      std::set<std::string> names;
      for (int n = 1; n <= kCallers; ++n) {
        IndexEntry e;
        const std::string bytes = folder.Entry(n);
        ASSERT_EQ(bytes.size(), static_cast<size_t>(kIndexEntryLength)) << n;
        DecodeIndexEntry(reinterpret_cast<const unsigned char*>(bytes.data()), &e);
        names.insert(e.Player1);
        EXPECT_EQ(e.Next, "---");
        EXPECT_EQ(th::ReadFile(folder.path() + "/" + GameFileName(n)), games::RecordBytes(games::Waiting(e.Player1)))
            << n;
      }
      EXPECT_EQ(names.size(), static_cast<size_t>(kCallers));
      EXPECT_FALSE(th::FileExists(folder.path() + "/" + GameFileName(kCallers + 1)));
    } else {
      for (int n = 1; n <= kCallers; ++n) folder.ExpectSaved(n);
    }
  }
}

// Another program holds the game list as the caller saves: he sees the
// wait, and hangs up. His save goes on through the same retries and is
// written whole, record and entry, once the list is free; then the door
// ends as a lost carrier. When the list stays held through every retry,
// nothing at all is written. A hang-up during a load's wait, where nothing
// has been promised, still ends the door at once.
TEST(SaveUnderALongHold, ACallerWhoHangsUpDuringTheWaitIsStillSaved) {
  enum class HangUp { CloseLine, Signal };
  struct Case {
    const Kind* kind;
    HangUp hang_up;
    bool released;  // the holder lets go during the retries
  };
  const Case cases[] = {
      {&kNewGame, HangUp::CloseLine, true}, {&kJoin, HangUp::Signal, true},    {&kTurn, HangUp::Signal, true},
      {&kMessage, HangUp::CloseLine, true}, {&kNewGame, HangUp::Signal, false}, {&kTurn, HangUp::CloseLine, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind->name) + (c.hang_up == HangUp::Signal ? ", SIGHUP" : ", line closed") +
                 (c.released ? "" : ", held for good"));
    Folder folder(*c.kind, 1);
    auto door = folder.Ready(1, {{"SALVO_TEST_DELAY", "0.05"}});
    const auto before = folder.Files();
    env::File holder;
    ASSERT_EQ(env::Open(holder, folder.path() + "/" + kIndexFile, env::Access::ReadWrite, env::Lock::Exclusive,
                        env::Create::IfMissing),
              kOk);
    door->Write(c.kind->saving_keys);
    ASSERT_TRUE(door->WaitFor(kListWait, 20)) << Tail(door->output());
    if (c.hang_up == HangUp::Signal) door->Kill(SIGHUP);
    else door->CloseInput();
    if (c.released) {
      env::SleepSeconds(0.5);
      env::Close(holder);
    }
    EXPECT_EQ(door->Wait(30), kExitLostCarrier) << Tail(door->output());
    env::Close(holder);
    if (c.released) {
      folder.ExpectSaved(1);
    } else {
      auto after = folder.Files();
      if (c.kind == &kNewGame) after.erase(kIndexFile);  // the holder made it, empty
      EXPECT_EQ(after.size(), before.size());
      for (auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
    }
  }

  // The load: another node holds the game itself.
  Folder folder(kTurn, 1);
  env::File other;
  ASSERT_EQ(env::Open(other, folder.path() + "/" + GameFileName(1), env::Access::ReadWrite, env::Lock::Exclusive,
                      env::Create::No),
            kOk);
  th::Child door({th::SalvoBin(), "P01/DOOR32.SYS"}, folder.path(),
                 {{"SALVO_TEST_NOW", th::kTestNow}, {"SALVO_TEST_DELAY", "0.5"}});
  door.Write(games::kLogOn + "M\r1\r");
  ASSERT_TRUE(door.WaitFor("That game" + kInUse)) << Tail(door.output());
  door.CloseInput();
  EXPECT_EQ(door.Wait(5), kExitLostCarrier) << Tail(door.output());
  env::Close(other);
}

// The data folder is renamed away, or removed, and made again with the same
// files, while a caller is in the door (on a file server: replaced from
// another machine). His save would land in a folder nobody opens again:
// the door ends with error 77 and says what it means, the caller is not
// told his move was taken, and the folder now under the name is as it was
// made.
TEST(SaveInAReplacedFolder, EndsWithError77AndWritesNothingUnderTheName) {
  const std::string kReplaced = "The data folder was replaced on the file server - remount it on this machine.";
  for (const Kind* kind : {&kNewGame, &kJoin, &kTurn, &kMessage}) {
    for (bool removed : {false, true}) {
      SCOPED_TRACE(std::string(kind->name) + (removed ? ", removed and made again" : ", renamed away"));
      Folder folder(*kind, 1, "/data");
      auto door = folder.Ready(1);
      const auto files = folder.Files();
      if (removed) {
        std::filesystem::remove_all(folder.path());
      } else {
        std::filesystem::rename(folder.path(), folder.root() + "/old");
      }
      std::filesystem::create_directory(folder.path());
      for (auto& [name, bytes] : files) th::WriteFile(folder.path() + "/" + name, bytes);
      door->Write(kind->saving_keys);
      door->CloseInput();
      EXPECT_EQ(door->Wait(), kExitFatal) << Tail(door->output());
      const std::string& out = door->output();
      EXPECT_NE(out.find(kReplaced + "\r\nPlease notify SysOp: Program failure in Main Module of Broadside.\r\n"
                                     "Error # 77 in line "),
                std::string::npos)
          << Tail(out);
      EXPECT_EQ(out.find("Unknown error."), std::string::npos) << Tail(out);
      EXPECT_EQ(out.find("I'm sorry but you Missed that one"), std::string::npos) << Tail(out);
      EXPECT_EQ(out.find("Your message will be seen"), std::string::npos) << Tail(out);
      EXPECT_EQ(folder.Files(), files);
    }
  }
}

}  // namespace

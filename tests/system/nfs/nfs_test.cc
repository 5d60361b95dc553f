// One data folder on a real NFS server, reached from client mounts that
// stand for machines (scripts/nfs-test boots them in a user-mode Linux
// guest and names them in SALVO_NFS_MOUNTS, "A:B:C:D:E:F"): A NFSv4.2, B
// NFSv3 and C NFSv4.1, each with its own caches and mounted as the guide
// asks (lookupcache=none); D NFSv4.2, E NFSv3 and F NFSv4.0 with the
// default options, whose lookup cache keeps a renamed name for a while.
// Without that variable every test here is skipped.
//
//   nfs_tests --append-scores N LINE   (in a data folder) appends N results
//   nfs_tests --write-entry N TEXT     writes index entry N with Player2 TEXT
//   nfs_tests --read-entry N           prints Player2 of index entry N
//   nfs_tests --calls ROOT FILE PROG ARG...  runs PROG, writing to FILE the
//                                      calls it made on the mount at ROOT
// are the helpers the tests start on the machines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rterror.h"
#include "scores/scores.h"
#include "store/currentgame.h"
#include "store/gameindex.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"
#include "tests/system/callers.h"
#include "tests/system/checker.h"

namespace {

using namespace callers;

std::string self;  // this program, for the helpers

// The mounts, all "" when the test runs without a file server.
struct Machines {
  std::string a, b, c, d, e, f;
};

Machines FromEnvironment() {
  const char* v = getenv("SALVO_NFS_MOUNTS");
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = v ? v : ""; *p; ++p) {
    if (*p != ':') {
      part += *p;
      continue;
    }
    parts.push_back(part);
    part.clear();
  }
  parts.push_back(part);
  if (parts.size() != 6) return {};
  return {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
}

// A folder of its own on the export, as each machine sees it.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    Machines m = FromEnvironment();
    if (m.a.empty()) GTEST_SKIP() << "no file server (SALVO_NFS_MOUNTS)";
    // A name never used before: a client may remember a removed folder of
    // the same name for a while (its lookup cache), as it would on a BBS.
    name_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
            std::to_string(getpid());
    a = m.a + "/" + name_;
    b = m.b + "/" + name_;
    c = m.c + "/" + name_;
    d = m.d + "/" + name_;
    e = m.e + "/" + name_;
    f = m.f + "/" + name_;
    std::filesystem::remove_all(a);
    ASSERT_EQ(mkdir(a.c_str(), 0777), 0);
  }
  void TearDown() override {
    if (!a.empty()) std::filesystem::remove_all(a);
  }
  std::string name_, a, b, c, d, e, f;
};

double Seconds() { return Now(); }

// ---- doors on two machines, the maintenance on the third ----------------

const char* const kOnA[] = {"ADA", "BEN", "CY", "DOT"};
const char* const kOnB[] = {"EVE", "FLO", "GUS", "HAL"};
constexpr int kVisits = 12;

TEST_F(SharedFolder, DoorsOnTwoMachinesAndTheMaintenanceOnAThird) {
  th::Config cfg;
  cfg.ascii_bulletin = kBulletins[0];
  cfg.ansi_bulletin = kBulletins[1];
  th::WriteConfig(a, cfg);
  std::vector<std::unique_ptr<Caller>> callers;
  unsigned seed = 20261220;
  for (const char* n : kOnA) callers.push_back(std::make_unique<Caller>(a, n, seed++));
  for (const char* n : kOnB) callers.push_back(std::make_unique<Caller>(b, n, seed++));

  const double t0 = Seconds();
  std::atomic<bool> done{false};
  std::vector<std::thread> nodes;
  for (auto& caller : callers) nodes.emplace_back([&caller] { caller->Visits(kVisits); });
  std::thread watcher([&] {
    for (auto& t : nodes) t.join();
    done = true;
  });
  Maintenance maint;
  while (!done && maint.runs < 30) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    maint.Run(c);
  }
  watcher.join();
  const double played = Seconds() - t0;

  Tally total;
  std::vector<std::string> results;
  for (auto& caller : callers) {
    total.Add(caller->tally);
    results.insert(results.end(), caller->results.begin(), caller->results.end());
    for (const std::string& p : caller->problems) ADD_FAILURE() << p;
  }
  for (const std::string& p : maint.problems) ADD_FAILURE() << p;
  // With nobody in the door the run is complete.
  maint.Run(c);
  EXPECT_TRUE(maint.problems.empty());
  EXPECT_GT(total.new_games, 0);
  EXPECT_GT(total.joins, 0);
  EXPECT_GT(total.shots, 0);
  chk::Options opt;
  opt.bulletins = {kBulletins[0], kBulletins[1]};
  opt.use_expected_results = true;
  opt.expected_results = results;
  chk::Report r = chk::CheckFolder(c, opt);
  EXPECT_TRUE(r.ok()) << r.Text();
  EXPECT_EQ(r.finished, 0);
  EXPECT_EQ(r.games, total.new_games - maint.removed);
  std::cout << "[nfs] " << total.Text() << "; salvomnt " << maint.runs << " runs (" << maint.complete
            << " complete, " << maint.locked_out << " stopped by a game in play), " << maint.removed
            << " games removed; " << r.games << " games left; " << played << " s\n";
}

// ---- a renumbering on one machine, a door on another ---------------------

// Game 1 has been idle for months; ALICE plays BOB in game 2 and CAROL in
// game 3. A door on machine X (D or E, with the default lookup cache) has
// just shown game 2 (so X has the name SALVO.002 cached) when
// the maintenance on machine C removes game 1 and renames 2 to 1 and 3 to 2.
// ALICE then logs on at X and moves in game 2, which the new index lists as
// her game against CAROL: the door plays that game, or, when X still leads
// the name to the old file, refuses; it never plays BOB's game and writes
// nothing of it.
TEST_F(SharedFolder, ARenumberingOnAnotherMachineNeverSendsACallerIntoTheWrongGame) {
  th::Config cfg;
  cfg.max_games = "10";
  const GameRecord idle = games::Joined("ZED", "YAN", "11-02-25 09:30");
  GameRecord bob = games::Joined("ALICE", "BOB");
  GameRecord carol = games::Joined("CAROL", "ALICE");
  carol.GameStatus = 2;
  int refused = 0, played = 0;
  for (const std::string& x : {d, e}) {
    SCOPED_TRACE(x == d ? "door on the NFSv4.2 machine" : "door on the NFSv3 machine");
    for (auto& f : std::filesystem::directory_iterator(a)) std::filesystem::remove_all(f.path());
    th::WriteConfig(c, cfg);
    th::WriteDoor32(c + "/DOOR32.SYS", "ALICE");
    th::WriteFile(c + "/SALVO.001", games::RecordBytes(idle));
    th::WriteFile(c + "/SALVO.002", games::RecordBytes(bob));
    th::WriteFile(c + "/SALVO.003", games::RecordBytes(carol));
    th::WriteFile(c + "/SALVO.NDX", games::EntryBytes(games::EntryFor(idle, "PL1")) +
                                        games::EntryBytes(games::EntryFor(bob, "PL1")) +
                                        games::EntryBytes(games::EntryFor(carol, "PL2")));

    th::Result view = th::RunDoor(x, games::kLogOn + "V\r2\r\r" + games::kBye);
    ASSERT_NE(view.out.find("BOB"), std::string::npos) << view.status << "\n" << view.out << view.err;
    th::Result run = th::Run({th::SalvomntBin()}, c, "", {{"SALVO_TEST_NOW", th::kTestNow}});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string game1 = th::ReadFile(c + "/SALVO.001"), game2 = th::ReadFile(c + "/SALVO.002");
    const std::string index = th::ReadFile(c + "/SALVO.NDX");
    ASSERT_EQ(game1, games::RecordBytes(bob));
    ASSERT_EQ(game2, games::RecordBytes(carol));

    th::Result move = th::RunDoor(x, games::kLogOn + "M\r2\r\r" + games::kBye);
    EXPECT_EQ(move.status, 0) << move.out;
    const bool refusal = move.out.find(kRenumbered) != std::string::npos;
    const bool against_carol = move.out.find(kOption) != std::string::npos &&
                               move.out.find("CAROL") != std::string::npos;
    EXPECT_TRUE(refusal != against_carol) << move.out;
    EXPECT_EQ(move.out.find("BOB"), std::string::npos) << move.out;
    refused += refusal;
    played += against_carol;
    EXPECT_EQ(th::ReadFile(c + "/SALVO.001"), game1);
    EXPECT_EQ(th::ReadFile(c + "/SALVO.002"), game2);
    // BOB's entry is never touched; the game played may have its entry put
    // in the door's form (its Guesses "0" for the run's " 0").
    const std::string now = th::ReadFile(c + "/SALVO.NDX");
    if (refusal) {
      EXPECT_EQ(now, index);
    }
    ASSERT_EQ(now.size(), index.size());
    EXPECT_EQ(now.substr(0, kIndexEntryLength), index.substr(0, kIndexEntryLength));
    chk::Report r = chk::CheckFolder(c);
    EXPECT_TRUE(r.ok()) << r.Text();
  }
  std::cout << "[nfs] move in game 2 right after the renumbering: " << refused
            << " refused (the old name still cached), " << played << " played the right game\n";
}

// ---- doors starting after a maintenance run on another machine ------------

// Pairs of a bulletin and a data file that X's caches lead to one device
// and inode number: what a door on X would take for the same file unless it
// looks again.
int ApparentMatches(const std::string& x) {
  int n = 0;
  for (const char* bulletin : kBulletins) {
    struct stat sb;
    if (stat((x + "/" + bulletin).c_str(), &sb) != 0) continue;
    for (const char* data : {"SALVO.NDX", "SALVO.SCR", "SALVO.CFG", "SALVOMNT.LOG", "SALVO.001", "SALVO.002"}) {
      struct stat sd;
      if (stat((x + "/" + data).c_str(), &sd) == 0 && sd.st_dev == sb.st_dev && sd.st_ino == sb.st_ino) ++n;
    }
  }
  return n;
}

// A door on machine X (with the default lookup cache) quits, writing both
// bulletins, so X remembers the names of the bulletins and the index; the
// maintenance on machine C then writes all three anew under other names and
// renames them into place, and the server may give the inode numbers of
// the files it removed to new ones. The next doors started on X must never
// take a bulletin for the index or another data file and refuse to start.
TEST_F(SharedFolder, ABulletinIsNeverTakenForADataFileAfterAMaintenanceRunOnAnotherMachine) {
  th::Config cfg;
  cfg.ascii_bulletin = kBulletins[0];
  cfg.ansi_bulletin = kBulletins[1];
  th::WriteConfig(c, cfg);
  const GameRecord g1 = games::Joined("ALICE", "BOB"), g2 = games::Joined("CAROL", "DAN");
  th::WriteFile(c + "/SALVO.001", games::RecordBytes(g1));
  th::WriteFile(c + "/SALVO.002", games::RecordBytes(g2));
  th::WriteFile(c + "/SALVO.NDX", games::EntryBytes(games::EntryFor(g1, "PL1")) +
                                      games::EntryBytes(games::EntryFor(g2, "PL1")));
  constexpr int kRounds = 6, kStarts = 3;
  for (const std::string& x : {d, e, f}) {
    const char* machine = x == d ? "NFSv4.2" : x == e ? "NFSv3" : "NFSv4.0";
    SCOPED_TRACE(machine);
    th::WriteDoor32(x + "/DOOR32.SYS", "ALICE");
    int refused = 0, apparent = 0;
    for (int round = 0; round < kRounds; ++round) {
      th::Result quit = th::RunDoor(x, games::kLogOn + "Q\r");
      EXPECT_EQ(quit.status, 0) << quit.out << quit.err;
      th::Result run = th::Run({th::SalvomntBin()}, c, "", {{"SALVO_TEST_NOW", th::kTestNow}});
      ASSERT_EQ(run.status, 0) << run.out;
      for (int i = 0; i < kStarts; ++i) {
        apparent += ApparentMatches(x);
        th::Result start = th::RunDoor(x, games::kLogOn + games::kBye);
        if (start.err.find("The bulletin path") != std::string::npos) {
          ++refused;
          if (refused == 1) ADD_FAILURE() << start.err;
        }
        EXPECT_EQ(start.status, 0) << start.out << start.err;
      }
    }
    std::cout << "[nfs] doors started on the " << machine << " machine right after a maintenance run elsewhere: "
              << refused << " of " << kRounds * kStarts << " refused a bulletin path (" << apparent
              << " times a bulletin's name led to a data file's inode number)\n";
  }
}

// ---- results appended from two machines ----------------------------------

TEST_F(SharedFolder, ResultsAppendedFromTwoMachinesAreAllKept) {
  constexpr int kEach = 300;
  const double t0 = Seconds();
  th::Child one({self, "--append-scores", std::to_string(kEach), "ONE"}, a);
  th::Child two({self, "--append-scores", std::to_string(kEach), "TWO"}, b);
  EXPECT_EQ(one.Wait(240), 0) << one.output();
  EXPECT_EQ(two.Wait(240), 0) << two.output();
  const double took = Seconds() - t0;
  std::vector<std::string> lines = th::Lines(th::ReadFile(c + "/" + kScoreFile));
  ASSERT_EQ(lines.size(), 4u * kEach);
  std::set<std::string> results;
  for (size_t i = 0; i < lines.size(); i += 2) {
    results.insert(lines[i]);
    EXPECT_EQ(lines[i + 1], "-----") << i;
  }
  EXPECT_EQ(results.size(), 2u * kEach);
  std::cout << "[nfs] " << 2 * kEach << " results appended from two machines in " << took << " s, all kept\n";
}

// ---- index reads right after another machine's write ----------------------

TEST_F(SharedFolder, AnIndexReadRightAfterAWriteOnAnotherMachineSeesIt) {
  th::WriteFile(c + "/" + kIndexFile, games::EntryBytes(games::EntryFor(games::Joined("ALICE", "B0"), "PL1")));
  constexpr int kRounds = 30;
  int stale = 0;
  for (int i = 1; i <= kRounds; ++i) {
    const std::string name = "B" + std::to_string(i);
    th::Result w = th::Run({self, "--write-entry", "1", name}, a, "");
    ASSERT_EQ(w.status, 0) << w.out << w.err;
    th::Result r = th::Run({self, "--read-entry", "1"}, b, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (r.out != name + "\n") ++stale;
  }
  EXPECT_EQ(stale, 0) << "of " << kRounds << " reads on the NFSv3 machine";
}

// ---- two dozen new games at the same instant, from two machines ----------

// Twelve callers on machine A (NFSv4.2) and twelve on C (NFSv4.1) confirm
// new games at the same instant and hang up right after: every game is
// saved, each at a number of its own, and no caller is kept waiting by
// another's moment with the game list (each try at its lock a round trip to
// the server).
TEST_F(SharedFolder, TwoDozenNewGamesSavedAtOnceFromTwoMachinesAreAllSaved) {
  constexpr int kEach = 12;
  th::WriteConfig(a, th::Config{});
  std::vector<std::unique_ptr<th::Child>> doors;
  const double t0 = Seconds();
  for (int n = 1; n <= 2 * kEach; ++n) {
    const std::string name = "C" + std::to_string(n);
    const std::string& machine = n <= kEach ? a : c;
    ASSERT_EQ(mkdir((a + "/" + name).c_str(), 0777), 0);
    th::WriteDoor32(a + "/" + name + "/DOOR32.SYS", name);
    doors.push_back(std::make_unique<th::Child>(std::vector<std::string>{th::SalvoBin(), name + "/DOOR32.SYS"},
                                                machine, th::Env{{"SALVO_TEST_NOW", th::kTestNow}}));
    doors.back()->Write(games::kLogOn + "B\r" + games::kFleetKeys);
  }
  for (auto& d : doors) ASSERT_TRUE(d->WaitFor(kHappy, 120)) << d->output();
  const double t1 = Seconds();
  for (auto& d : doors) {
    d->Write("\r");
    d->CloseInput();
  }
  for (auto& d : doors) {
    EXPECT_EQ(d->Wait(120), 3) << d->output();
    EXPECT_EQ(d->output().find("in use on another node"), std::string::npos) << d->output();
  }
  const double t2 = Seconds();
  const std::string index = th::ReadFile(c + "/" + kIndexFile);
  ASSERT_EQ(index.size(), static_cast<size_t>(2 * kEach * kIndexEntryLength));
  std::set<std::string> names;
  for (int n = 1; n <= 2 * kEach; ++n) {
    IndexEntry e;
    DecodeIndexEntry(reinterpret_cast<const unsigned char*>(index.data()) + (n - 1) * kIndexEntryLength, &e);
    names.insert(e.Player1);
    EXPECT_EQ(th::ReadFile(c + "/" + GameFileName(n)), games::RecordBytes(games::Waiting(e.Player1))) << n;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(2 * kEach));
  std::cout << "[nfs] " << 2 * kEach << " new games saved at once from two machines in " << t2 - t1
            << " s (the doors started in " << t1 - t0 << " s)\n";
}

// ---- a data folder replaced from another machine --------------------------

// The sysop renames the data folder away (or removes it) on machine C and
// makes it again with the same files, while a caller on machine A (NFSv4.2)
// or B (NFSv3) is in the door. That door's saves would land in a folder
// nobody opens again, or find no folder at all: either way it ends with
// error 77 and the line that says what it means, the caller is not told
// his move was taken, and the folder under the name stays as it was made.
TEST_F(SharedFolder, ASaveInAFolderReplacedFromAnotherMachineEndsWithError77) {
  const std::string kReplaced = "The data folder was replaced on the file server - remount it on this machine.";
  const GameRecord game = games::Joined("ALICE", "BOB");
  struct Case {
    const char* name;
    std::string keys, ready, saving;  // to the point of saving, and the save
  };
  const Case kinds[] = {
      {"turn", "M\r1\r", kOption, "9j\r"},
      {"new game", "B\r" + games::kFleetKeys, kHappy, "\r"},
  };
  for (const std::string* machine : {&a, &b}) {
    for (const Case& k : kinds) {
      for (bool removed : {false, true}) {
        SCOPED_TRACE(std::string(machine == &a ? "NFSv4.2" : "NFSv3") + ", " + k.name +
                     (removed ? ", removed and made again" : ", renamed away"));
        std::filesystem::remove_all(c + "/old");
        std::filesystem::remove_all(c + "/data");
        ASSERT_EQ(mkdir((c + "/data").c_str(), 0777), 0);
        th::WriteConfig(c + "/data", th::Config{});
        th::WriteDoor32(c + "/data/DOOR32.SYS", "ALICE");
        th::WriteFile(c + "/data/SALVO.001", games::RecordBytes(game));
        th::WriteFile(c + "/data/SALVO.NDX", games::EntryBytes(games::EntryFor(game, "PL1")));
        std::map<std::string, std::string> files;
        for (auto& f : std::filesystem::directory_iterator(c + "/data"))
          files[f.path().filename().string()] = th::ReadFile(f.path().string());

        Screen door({th::SalvoBin(), "DOOR32.SYS"}, *machine + "/data");
        door.Send(games::kLogOn + k.keys);
        ASSERT_TRUE(door.Sees(k.ready)) << door.Tail();
        if (removed) std::filesystem::remove_all(c + "/data");
        else std::filesystem::rename(c + "/data", c + "/old");
        ASSERT_EQ(mkdir((c + "/data").c_str(), 0777), 0);
        for (auto& [name, bytes] : files) th::WriteFile(c + "/data/" + name, bytes);
        door.Send(k.saving);
        EXPECT_EQ(door.Wait(), 1) << door.Tail();
        const std::string& out = door.Output();
        EXPECT_NE(out.find(kReplaced + "\r\nPlease notify SysOp: Program failure in Main Module of Broadside.\r\n"
                                       "Error # 77 in line "),
                  std::string::npos)
            << door.Tail();
        EXPECT_EQ(out.find("I'm sorry but you Missed that one"), std::string::npos) << door.Tail();
        std::map<std::string, std::string> now;
        for (auto& f : std::filesystem::directory_iterator(c + "/data"))
          now[f.path().filename().string()] = th::ReadFile(f.path().string());
        EXPECT_EQ(now, files);
      }
    }
  }
}

// ---- an index given the inode number of the one a door read -------------

// Two maintenance runs on machine C while a caller on A (NFSv4.2) or B
// (NFSv3) sits at the menu, the index he was shown read before both: the
// first removes an idle game 1, so that ALICE's games against BOB, 2 and 3,
// become 1 and 2; the second writes the index anew, and the server's disk
// gives it the inode number of the index the door read (ext4 hands out the
// lowest free one; files made meanwhile take the numbers below it). ALICE
// then moves in game 2 as her list had it, her game of 3 guesses: the game
// now at 2, her other one against BOB, of 5 guesses, fits that entry (the
// same players, not behind it), and only the index tells the two apart.
// The door says the games were renumbered; it never plays the other game.
TEST_F(SharedFolder, AGameRenumberedTwiceUnderACallerIsNeverPlayedInPlaceOfHisChoice) {
  th::Config cfg;
  cfg.max_games = "10";
  const GameRecord idle = games::Joined("ZED", "YAN", "11-02-25 09:30");
  GameRecord three = games::Joined("ALICE", "BOB"), five = three;
  three.GuessCount = 3;
  five.GuessCount = 5;
  int shown = 0;
  for (const std::string* machine : {&a, &b}) {
    SCOPED_TRACE(machine == &a ? "door on the NFSv4.2 machine" : "door on the NFSv3 machine");
    for (auto& f : std::filesystem::directory_iterator(c)) std::filesystem::remove_all(f.path());
    th::WriteConfig(c, cfg);
    th::WriteDoor32(c + "/DOOR32.SYS", "ALICE");
    th::WriteFile(c + "/SALVO.001", games::RecordBytes(idle));
    th::WriteFile(c + "/SALVO.002", games::RecordBytes(three));
    th::WriteFile(c + "/SALVO.003", games::RecordBytes(five));
    th::WriteFile(c + "/SALVO.NDX", games::EntryBytes(games::EntryFor(idle, "PL1")) +
                                        games::EntryBytes(games::EntryFor(three, "PL1")) +
                                        games::EntryBytes(games::EntryFor(five, "PL1")));
    struct stat read;
    ASSERT_EQ(stat((c + "/SALVO.NDX").c_str(), &read), 0);
    Screen door({th::SalvoBin(), "DOOR32.SYS"}, *machine);
    door.Send(games::kLogOn);
    ASSERT_TRUE(door.Sees(kMenu)) << door.Tail();
    auto maintenance = [&] {
      th::Result run = th::Run({th::SalvomntBin()}, c, "", {{"SALVO_TEST_NOW", th::kTestNow}});
      ASSERT_EQ(run.status, 0) << run.out;
    };
    maintenance();
    ASSERT_EQ(th::ReadFile(c + "/SALVO.002"), games::RecordBytes(five));
    // Files made until one is given the old index's number, which is then
    // free again for the next run's index.
    bool given = false;
    for (int tries = 0; tries < 3 && !given; ++tries) {
      for (int k = 0; k < 5000; ++k) {
        const std::string made = c + "/made." + std::to_string(tries) + "." + std::to_string(k);
        th::WriteFile(made, "x");
        struct stat st;
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        if (st.st_ino == read.st_ino) {
          std::remove(made.c_str());
          break;
        }
      }
      maintenance();
      struct stat now;
      ASSERT_EQ(stat((c + "/SALVO.NDX").c_str(), &now), 0);
      given = now.st_ino == read.st_ino;
    }
    if (!given) {
      std::cout << "[nfs] the server gave the old index's inode number to no new index: not shown\n";
      continue;
    }
    ++shown;
    const std::string game1 = th::ReadFile(c + "/SALVO.001"), game2 = th::ReadFile(c + "/SALVO.002");
    const std::string index = th::ReadFile(c + "/SALVO.NDX");
    door.Send("M\r2\r");
    const int k = door.Expect({kRenumbered, kOption});
    EXPECT_EQ(k, 0) << door.Tail();
    if (k == 1) door.Send("\r");
    door.Send("\r" + games::kBye);
    EXPECT_EQ(door.Wait(), 0) << door.Tail();
    EXPECT_EQ(th::ReadFile(c + "/SALVO.001"), game1);
    EXPECT_EQ(th::ReadFile(c + "/SALVO.002"), game2);
    EXPECT_EQ(th::ReadFile(c + "/SALVO.NDX"), index);
  }
  std::cout << "[nfs] a renumbering shown to a door through an index of the old inode number: on " << shown
            << " of 2 machines\n";
}

// ---- the file server's calls of a visit's steps ----------------------------

// The calls this machine's NFS client has made on the mount at `root`, by
// operation, from /proc/self/mountstats (the kernel counts every call each
// mount makes; a door started here adds its own).
using Calls = std::map<std::string, long>;

Calls CallsOf(const std::string& root) {
  Calls calls;
  std::ifstream in("/proc/self/mountstats");
  std::string line;
  bool mine = false, ops = false;
  while (std::getline(in, line)) {
    if (line.rfind("device ", 0) == 0) {
      mine = line.find(" mounted on " + root + " with ") != std::string::npos;
      ops = false;
    } else if (mine && line.find("per-op statistics") != std::string::npos) {
      ops = true;
    } else if (mine && ops) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string op = line.substr(0, colon);
      op.erase(0, op.find_first_not_of(" \t"));
      calls[op] = std::atol(line.c_str() + colon + 1);
    }
  }
  return calls;
}

Calls Minus(const Calls& after, const Calls& before) {
  Calls d;
  for (const auto& [op, n] : after) {
    auto b = before.find(op);
    const long diff = n - (b == before.end() ? 0 : b->second);
    if (diff != 0) d[op] = diff;
  }
  return d;
}

// Runs `argv` in `dir` as th::Run does, with *calls the calls it made on
// the mount at `root`: counted by the helper --calls, which is started in
// `dir` already, so that the look-ups of the way there (the BBS's change of
// folder) do not count.
th::Result Counted(const std::string& root, const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& keys, Calls* calls) {
  const char* tmp = getenv("TMPDIR");
  const std::string file = std::string(tmp ? tmp : "/tmp") + "/" + std::to_string(getpid()) + ".calls";
  std::vector<std::string> counted = {self, "--calls", root, file};
  counted.insert(counted.end(), argv.begin(), argv.end());
  th::Result r = th::Run(counted, dir, keys, {{"SALVO_TEST_NOW", th::kTestNow}});
  calls->clear();
  std::istringstream in(th::ReadFile(file));
  std::string op;
  long n = 0;
  while (in >> op >> n) (*calls)[op] = n;
  std::remove(file.c_str());
  return r;
}

long Total(const Calls& c) {
  long n = 0;
  for (const auto& [op, k] : c) n += k;
  return n;
}

std::string CallsText(const Calls& c) {
  std::string s;
  for (const auto& [op, n] : c) s += (s.empty() ? "" : " ") + op + "=" + std::to_string(n);
  return s;
}

// What each step of a visit costs in calls to the file server, on each
// machine mounted as the guide asks: a start-up (in a folder without
// bulletins yet, and with them), a status search, the load of a game for
// a turn, one shot (a hit, saved before it is shown), and a maintenance
// run over ten games. Before each visit another machine has written the
// games and the index, as on a board where several machines play; and the
// server hands out no delegations (with one, a client may open, read and
// lock a file no other machine writes without asking the server, as it
// pleases): each step as it goes when every file is busy, the same every
// time. The figures (the middle one of three tries: the first may find
// this machine's client without the files in its caches, another may meet
// a call of the client's own) go to SALVO_NFS_CALLS for scripts/bench.
TEST_F(SharedFolder, FileServerCallsOfEachStepOfAVisit) {
  Machines m = FromEnvironment();
  const std::string kLeases = "/proc/sys/fs/leases-enable";
  const std::string leases = th::ReadFile(kLeases);
  th::WriteFile(kLeases, "0\n");
  struct Restore {
    std::string path, was;
    ~Restore() {
      if (!was.empty()) th::WriteFile(path, was);
    }
  } restore{kLeases, leases};
  const char* tmp = getenv("TMPDIR");
  // The drop file where a BBS keeps it, on the node's own disk.
  const std::string node = std::string(tmp ? tmp : "/tmp") + "/calls." + std::to_string(getpid());
  ASSERT_EQ(mkdir(node.c_str(), 0777), 0);
  th::WriteDoor32(node + "/DOOR32.SYS", "ALICE");
  th::Config cfg;
  cfg.ascii_bulletin = kBulletins[0];
  cfg.ansi_bulletin = kBulletins[1];
  // The board's folder, with bulletins, and one whose bulletins have never
  // been written yet.
  const std::string kFresh = "/fresh";
  th::WriteConfig(a, cfg);
  ASSERT_EQ(mkdir((a + kFresh).c_str(), 0777), 0);
  th::WriteConfig(a + kFresh, cfg);
  for (const char* b : kBulletins) th::WriteFile(a + "/" + b, "The games\r\n");
  const GameRecord alice = games::Joined("ALICE", "BOB", "03-06-26 10:15"), carol = games::Waiting("CAROL");
  // The games as another machine's door left them.
  auto lay = [&](const std::string& folder) {
    th::WriteFile(folder + "/SALVO.001", games::RecordBytes(alice));
    th::WriteFile(folder + "/SALVO.002", games::RecordBytes(carol));
    th::WriteFile(folder + "/SALVO.NDX", games::EntryBytes(games::EntryFor(alice, "PL1")) +
                                             games::EntryBytes(games::EntryFor(carol, "---")));
  };
  const std::string maint_folder = "maint";
  auto lay_maint = [&](const std::string& other) {
    std::filesystem::remove_all(other + "/" + maint_folder);
    ASSERT_EQ(mkdir((other + "/" + maint_folder).c_str(), 0777), 0);
    th::WriteConfig(other + "/" + maint_folder, cfg);
    std::string index;
    for (int n = 1; n <= 10; ++n) {
      GameRecord g = games::Joined("P" + std::to_string(n), "Q" + std::to_string(n), "03-06-26 10:15");
      if (n % 5 == 0) g.GameStatus = 4, g.GameOver = 1;
      th::WriteFile(other + "/" + maint_folder + "/" + GameFileName(n), games::RecordBytes(g));
      index += games::EntryBytes(games::EntryFor(g, n % 5 == 0 ? "DEL" : "PL1"));
    }
    th::WriteFile(other + "/" + maint_folder + "/SALVO.NDX", index);
  };
  const std::string kHit = "0a\r\r", kLeave = "\r";
  struct Visit {
    const char* name;
    std::string keys, sub;
  };
  const Visit visits[] = {
      {"start-up, no bulletins yet", games::kLogOn + games::kBye, kFresh},
      {"start-up", games::kLogOn + games::kBye, ""},
      {"status search", games::kLogOn + "Y\r\r" + games::kBye, ""},
      {"turn", games::kLogOn + "M\r1\r" + kLeave + games::kBye, ""},
      {"one shot", games::kLogOn + "M\r1\r" + kHit + kLeave + games::kBye, ""},
      {"two shots", games::kLogOn + "M\r1\r" + kHit + "0b\r\r" + kLeave + games::kBye, ""},
  };
  struct Machine {
    const char* what;
    std::string root, folder, other;
  };
  const Machine machines[] = {{"NFSv4.2", m.a, a, c}, {"NFSv3", m.b, b, a}, {"NFSv4.1", m.c, c, a}};
  std::ostringstream report;
  for (const Machine& x : machines) {
    SCOPED_TRACE(x.what);
    std::map<std::string, std::vector<Calls>> tries;
    for (int attempt = 0; attempt < 3; ++attempt) {
      for (const Visit& v : visits) {
        lay(x.other + v.sub);
        Calls took;
        th::Result r = Counted(x.root, {th::SalvoBin(), node + "/DOOR32.SYS"}, x.folder + v.sub, v.keys, &took);
        ASSERT_EQ(r.status, 0) << v.name << "\n" << r.out << r.err;
        ASSERT_EQ(r.out.find("Please notify SysOp"), std::string::npos) << v.name << "\n" << r.out;
        tries[v.name].push_back(took);
      }
      lay_maint(x.other);
      Calls took;
      th::Result run = Counted(x.root, {th::SalvomntBin()}, x.folder + "/" + maint_folder, "", &took);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      tries["maint"].push_back(took);
    }
    std::filesystem::remove_all(x.other + "/" + maint_folder);
    std::map<std::string, Calls> middle;
    for (auto& [what, all] : tries) {
      std::sort(all.begin(), all.end(), [](const Calls& p, const Calls& q) { return Total(p) < Total(q); });
      middle[what] = all[all.size() / 2];
    }
    const std::vector<std::pair<std::string, Calls>> figures = {
        {"start-up, no bulletins yet", middle["start-up, no bulletins yet"]},
        {"start-up", middle["start-up"]},
        {"status search", Minus(middle["status search"], middle["start-up"])},
        {"a game loaded for a turn", Minus(middle["turn"], middle["start-up"])},
        {"a shot", Minus(middle["two shots"], middle["one shot"])},
        {"maintenance run, 10 games", middle["maint"]},
    };
    for (const auto& [what, calls] : figures) {
      std::cout << "[nfs] " << x.what << ": " << what << ": " << Total(calls) << " calls (" << CallsText(calls)
                << ")\n";
      report << x.what << "\t" << what << "\t" << Total(calls) << "\t" << CallsText(calls) << "\n";
    }
  }
  std::filesystem::remove_all(node);
  if (const char* out = getenv("SALVO_NFS_CALLS")) th::WriteFile(out, report.str());
}

// ---- the helpers ---------------------------------------------------------

ErrAction Fail(int err, int line) {
  std::fprintf(stderr, "run-time error %d in line %d\n", err, line);
  std::exit(1);
}

int Helper(int argc, char** argv) {
  SetErrorHandler(Fail);
  const std::string what = argv[1];
  if (what == "--append-scores" && argc == 4) {
    for (int i = 1; i <= std::atoi(argv[2]); ++i)
      if (AppendScore(std::string(argv[3]) + " sank all of SOMEBODY's Broadsides, result " + std::to_string(i)) != kOk)
        return 1;
    return 0;
  }
  if (what == "--write-entry" && argc == 4) {
    ReadIndex();
    Game.GameNumber = static_cast<int16_t>(std::atoi(argv[2]));
    Index.Entry[Game.GameNumber].Player2 = argv[3];
    WriteIndexEntry();
    return 0;
  }
  if (what == "--read-entry" && argc == 3) {
    ReadIndex();
    std::printf("%s\n", Index.Entry[std::atoi(argv[2])].Player2.c_str());
    return 0;
  }
  if (what == "--calls" && argc >= 5) {
    const Calls before = CallsOf(argv[2]);
    const pid_t child = fork();
    if (child == 0) {
      execv(argv[4], argv + 4);
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string text;
    for (const auto& [op, n] : Minus(CallsOf(argv[2]), before)) text += op + " " + std::to_string(n) + "\n";
    th::WriteFile(argv[3], text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::fprintf(stderr, "nfs_tests: unknown helper %s\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  self = std::filesystem::canonical("/proc/self/exe").string();
  if (argc > 1 && std::string(argv[1]).rfind("--", 0) == 0 && std::string(argv[1]).rfind("--gtest", 0) != 0)
    return Helper(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

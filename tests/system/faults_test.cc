// Injected failures: the real programs run with their Nth file operation
// failing (SALVO_FAIL_NTH, SALVO_FAIL_ERRNO), for every N up to the number
// of operations a clean run makes. Each time the program must have finished
// its work or reported the failure in its documented form, and every file
// must be in its state from before or after the run, or (a door's turn
// saves as it goes) from one of its save points, never in between; the next
// caller (or the next maintenance run) then works as if nothing had
// happened, and salvomnt --check finds the folder sound.
#include <errno.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "platform/env.h"
#include "tests/support/savepoints.h"
#include "tests/system/checker.h"
#include "tests/system/fault_fixture.h"

namespace {

using fault_fixture::Files;

struct Errno {
  int err;
  int door_error;           // the run-time error number it maps to
  const char* door_text;    // the door's first line
  const char* maint_text;   // the maintenance report's explanation
};

const Errno kErrnos[] = {
    {EIO, 57, "Comm Port I/O Error.", "Disk Format different/Printer not on?"},
    {ENOSPC, 61, "Disk is full!", "Your Disk is Full!"},
    {EACCES, 75, "Path/File access error.", "No explaination in error routine"},
};

// Files the programs only read, and the per-run log.
const std::vector<std::string> kNotData = {"SALVO.CFG", "DOOR32.SYS", "SALVOMNT.LOG"};

struct Case {
  const char* name;
  bool maint;
  std::function<void(const std::string& dir)> setup;
  std::string caller;  // door cases
  std::string keys;    // after log-on
  // Rewritten whole on every run: may be left as a prefix of their new text.
  std::set<std::string> rewritten;
  std::string result = "";  // the score line the visit adds
};

void Config(const std::string& dir, const std::string& ascii = "NULL", const std::string& ansi = "NULL",
            const std::string& web = "") {
  th::Config c;
  c.ascii_bulletin = ascii;
  c.ansi_bulletin = ansi;
  c.web_page = web;
  th::WriteConfig(dir, c);
}

// The web page of the cases that write the bulletins. One that cannot be
// written is told in this line, and only the page is left as it was.
const std::string kWebPage = "WEB.HTM";
const std::string kWebTrouble = "Can't write the web page " + kWebPage;

// An old result, and two games ALICE and BOB finished earlier today the
// way the WinningShot and GiveUp visits finish theirs: a result of the same
// text is not yet the visit's own.
const std::string kScores =
    "ALICE sank all of CAROL's Broadsides on 02-11-2026\r\n-----\r\n"
    "ALICE sank all of BOB's Broadsides on 03-07-2026\r\n-----\r\n"
    "ALICE won the game Vs. BOB by default on 03-07-2026\r\n-----\r\n";

// ALICE to move, a message from BOB waiting for her.
void MessageWaiting(const std::string& dir) {
  Config(dir);
  GameRecord g = fault_fixture::Joined("ALICE", "BOB");
  g.MessageFor1 = "Ahoy there";
  th::WriteFile(dir + "/SALVO.001", fault_fixture::RecordBytes(g));
  th::WriteFile(dir + "/SALVO.NDX", fault_fixture::EntryFor(g, "PL1"));
}

// One game between ALICE and BOB, with the result of an older game.
void OneGame(const std::string& dir, const GameRecord& g) {
  Config(dir);
  th::WriteFile(dir + "/SALVO.001", fault_fixture::RecordBytes(g));
  th::WriteFile(dir + "/SALVO.NDX", fault_fixture::EntryFor(g, "PL1"));
  th::WriteFile(dir + "/SALVO.SCR", kScores);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // A turn: the waiting message is read, a hit, a miss, and the turn is left.
  cases.push_back({"Turn", false,
                   MessageWaiting,
                   "ALICE", "M\r1\rn\r0a\r\r9j\r\r", {}});
  // The waiting message answered at once, then another left with L.
  cases.push_back({"Messages", false,
                   MessageWaiting,
                   "ALICE", "M\r1\r\rAye aye\r\rL\rFair winds\r\r", {}});
  // The winning shot: the record, the score file and the index entry.
  cases.push_back({"WinningShot", false,
                   [](const std::string& dir) { OneGame(dir, fault_fixture::NearlyWon("ALICE", "BOB")); },
                   "ALICE", "M\r1\r6e\r\r\r", {}, "ALICE sank all of BOB's Broadsides on 03-07-2026"});
  // G at the option prompt: the game ends, and its result goes down.
  cases.push_back({"GiveUp", false,
                   [](const std::string& dir) { OneGame(dir, fault_fixture::Joined("ALICE", "BOB")); },
                   "BOB", "M\r1\rG\rY\r", {}, "ALICE won the game Vs. BOB by default on 03-07-2026"});
  // Q: both bulletins with the hall of fame, and the web page.
  cases.push_back({"Quit", false,
                   [](const std::string& dir) {
                     Config(dir, "BULL.ASC", "BULL.ANS", kWebPage);
                     th::WriteFile(dir + "/" + kWebPage, "yesterday's page\n");
                     GameRecord g1 = fault_fixture::Joined("ALICE", "BOB"), g2 = fault_fixture::Waiting("CAROL");
                     th::WriteFile(dir + "/SALVO.001", fault_fixture::RecordBytes(g1));
                     th::WriteFile(dir + "/SALVO.002", fault_fixture::RecordBytes(g2));
                     th::WriteFile(dir + "/SALVO.NDX", fault_fixture::EntryFor(g1, "PL1") + fault_fixture::EntryFor(g2, "---"));
                     th::WriteFile(dir + "/SALVO.SCR", kScores);
                     th::WriteFile(dir + "/BULL.ASC", "yesterday's ASCII bulletin\r\n");
                     th::WriteFile(dir + "/BULL.ANS", "yesterday's ANSI bulletin\r\n");
                   },
                   "ALICE", "Q\r", {}});
  // B: a new game's save.
  cases.push_back({"NewGame", false,
                   [](const std::string& dir) {
                     Config(dir);
                     GameRecord g = fault_fixture::Joined("ALICE", "BOB");
                     th::WriteFile(dir + "/SALVO.001", fault_fixture::RecordBytes(g));
                     th::WriteFile(dir + "/SALVO.NDX", fault_fixture::EntryFor(g, "PL1"));
                   },
                   "CAROL", "B\r" + fault_fixture::kFleetKeys + "\r", {}});
  // J: a join's save.
  cases.push_back({"Join", false,
                   [](const std::string& dir) {
                     Config(dir);
                     GameRecord g = fault_fixture::Waiting("ALICE");
                     th::WriteFile(dir + "/SALVO.001", fault_fixture::RecordBytes(g));
                     th::WriteFile(dir + "/SALVO.NDX", fault_fixture::EntryFor(g, "---"));
                   },
                   "BOB", "J\r\r" + fault_fixture::kFleetKeys + "\r", {}});
  // A maintenance run that deletes a finished and an idle game, renumbers
  // the other three and rewrites both bulletins, the web page and the index.
  cases.push_back({"Maintenance", true,
                   [](const std::string& dir) {
                     Config(dir, "BULL.ASC", "BULL.ANS", kWebPage);
                     th::WriteFile(dir + "/" + kWebPage, "yesterday's page\n");
                     std::vector<GameRecord> games = {
                         fault_fixture::Joined("ALICE", "BOB"), fault_fixture::Finished("CAROL", "DAVE"), fault_fixture::Waiting("ERIN"),
                         fault_fixture::Joined("FRANK", "GRACE", "01-02-26 10:00"), fault_fixture::Joined("HEIDI", "IVAN")};
                     const char* next[] = {"PL1", "W-1", "---", "PL1", "PL1"};
                     std::string index;
                     for (size_t i = 0; i < games.size(); ++i) {
                       th::WriteFile(dir + "/" + GameFileName(static_cast<int>(i + 1)),
                                     fault_fixture::RecordBytes(games[i]));
                       index += fault_fixture::EntryFor(games[i], next[i]);
                     }
                     th::WriteFile(dir + "/SALVO.NDX", index);
                     th::WriteFile(dir + "/SALVO.SCR", kScores);
                     th::WriteFile(dir + "/BULL.ASC", "yesterday's ASCII bulletin\r\n");
                     th::WriteFile(dir + "/BULL.ANS", "yesterday's ANSI bulletin\r\n");
                   },
                   "", "", {"BULL.ASC", "BULL.ANS"}});
  return cases;
}

struct Outcome {
  th::Result result;
  long ops = -1;  // file operations counted
};

Outcome RunCase(const Case& c, const std::string& dir, long fail_nth, int err, const th::Env& extra = {}) {
  th::TempDir scratch;
  const std::string count = scratch / "count";
  th::Env env{{"SALVO_TEST_NOW", th::kTestNow}, {"SALVO_COUNT_FILE", count}};
  if (fail_nth > 0) {
    env["SALVO_FAIL_NTH"] = std::to_string(fail_nth);
    env["SALVO_FAIL_ERRNO"] = std::to_string(err);
  }
  for (auto& [k, v] : extra) env[k] = v;
  Outcome r;
  if (c.maint) {
    r.result = th::Run({th::SalvomntBin()}, dir, "", env);
  } else {
    th::WriteDoor32(dir + "/DOOR32.SYS", c.caller);
    r.result = th::Run({th::SalvoBin(), "DOOR32.SYS"}, dir, fault_fixture::kLogOn + c.keys + fault_fixture::kBye, env);
  }
  std::string n = th::ReadFile(count);
  r.ops = n.empty() ? 0 : atol(n.c_str());
  return r;
}

std::string Names(const Files& a, const Files& b, const Files& c) {
  std::set<std::string> names;
  for (const Files* f : {&a, &b, &c})
    for (auto& [k, v] : *f) names.insert(k);
  std::string s;
  for (auto& n : names) s += n + " ";
  return s;
}

// The files of `after` with the web page as in `before`.
Files Page(Files after, const Files& before) {
  after[kWebPage] = before.at(kWebPage);
  return after;
}

// No sanitizer report, no signal.
void ExpectCleanEnd(const th::Result& r, const std::string& where) {
  EXPECT_LT(r.status, 128) << where << ": killed by a signal\n" << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << where << "\n" << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << where << "\n" << r.err;
}

// The door's report: the message, the notify line, "Error # E in line L.",
// ending the output (on the caller's line, or on standard error before the
// line was up).
void ExpectDoorReport(const th::Result& r, const Errno& e, const std::string& where) {
  std::vector<std::string> lines = th::Lines(r.out);
  std::vector<std::string> err_lines = th::Lines(r.err);
  const std::vector<std::string>& shown =
      !err_lines.empty() && err_lines.back().rfind("Error # ", 0) == 0 ? err_lines : lines;
  ASSERT_GE(shown.size(), 3u) << where << "\n" << r.out << r.err;
  size_t n = shown.size();
  const std::string prefix = "Error # " + std::to_string(e.door_error) + " in line ";
  const std::string& last = shown[n - 1];
  EXPECT_EQ(last.rfind(prefix, 0), 0u) << where << ": " << last;
  EXPECT_EQ(last.back(), '.') << where << ": " << last;
  EXPECT_EQ(shown[n - 2], fault_fixture::kNotify) << where;
  const std::string& first = shown[n - 3];
  const std::string text = e.door_text;
  EXPECT_TRUE(first.size() >= text.size() && first.compare(first.size() - text.size(), text.size(), text) == 0)
      << where << ": " << first;
}

void ExpectMaintReport(const th::Result& r, const Errno& e, const std::string& log,
                       const std::string& where) {
  const std::string oops = "Oops!  Error  " + std::to_string(e.door_error) + " Occurred in line ";
  std::vector<std::string> lines = th::Lines(r.out);
  size_t at = 0;
  while (at < lines.size() && lines[at].rfind(oops, 0) != 0) ++at;
  ASSERT_LT(at + 2, lines.size()) << where << "\n" << r.out;
  EXPECT_EQ(lines[at + 1], "Please Fix! Linux message: (if any)") << where;
  EXPECT_EQ(lines[at + 2], e.maint_text) << where;
  EXPECT_EQ(lines.back(), fault_fixture::kCompletion) << where;
  EXPECT_NE(log.find(oops), std::string::npos) << where << "\n" << log;
  EXPECT_NE(log.find(std::string(e.maint_text) + "\r\n"), std::string::npos) << where << "\n" << log;
  EXPECT_NE(log.find(fault_fixture::kCompletion), std::string::npos) << where << "\n" << log;
}

// No lock is left on any file of the folder.
void ExpectUnlocked(const std::string& dir, const Files& now, const std::string& where) {
  for (auto& [name, bytes] : now) {
    env::File f;
    EXPECT_EQ(env::Open(f, dir + "/" + name, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No),
              kOk)
        << where << ": " << name << " still locked";
    env::Close(f);
  }
}

// The index compared without its Tags, everything else byte for byte.
std::string Comparable(const std::string& name, const std::string& bytes) {
  return name == kIndexFile ? fault_fixture::WithoutTags(bytes) : bytes;
}

// The files at each save point of a door case's visit.
savepoints::States SavePoints(const Case& c) {
  return savepoints::OnTheWay(fault_fixture::kLogOn + c.keys, [&](const std::string& prefix) {
    th::TempDir dir;
    c.setup(dir.path());
    th::WriteDoor32(dir / "DOOR32.SYS", c.caller);
    th::Run({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), prefix, {{"SALVO_TEST_NOW", th::kTestNow}});
    savepoints::Files files;
    for (auto& [name, bytes] : fault_fixture::Snapshot(dir.path(), kNotData)) files[name] = Comparable(name, bytes);
    return files;
  });
}

// Door runs: every file byte-for-byte as before, as after or as at one of
// the visit's save points (bulletins too: they are replaced whole).
void ExpectBeforeOrAfter(const Case& c, const Files& before, const Files& after, const Files& now,
                         const savepoints::States& saved, const std::string& where) {
  std::set<std::string> names;
  for (const Files* f : {&before, &after, &now})
    for (auto& [k, v] : *f) names.insert(k);
  for (const std::string& name : names) {
    auto b = before.find(name), a = after.find(name), n = now.find(name);
    bool is_before = b == before.end() ? n == now.end() : n != now.end() && fault_fixture::SameFile(name, n->second, b->second);
    bool is_after = a == after.end() ? n == now.end() : n != now.end() && fault_fixture::SameFile(name, n->second, a->second);
    bool cut = c.rewritten.count(name) && n != now.end() && a != after.end() &&
               a->second.compare(0, n->second.size(), n->second) == 0;
    // A new game's file created and not yet written holds no game: it is
    // listed nowhere, and the next new game's save takes its place.
    bool no_game = name.rfind("SALVO.0", 0) == 0 && b == before.end() && n != now.end() && n->second.empty();
    bool on_the_way = n != now.end() && savepoints::IsOne(saved, name, Comparable(name, n->second));
    // A finished game saved still owing its result (the append failed): the
    // next visit or maintenance run gives the result (checked there).
    bool owed = name.rfind("SALVO.0", 0) == 0 && n != now.end() && a != after.end() &&
                fault_fixture::OwesResultOf(n->second, a->second);
    EXPECT_TRUE(is_before || is_after || cut || no_game || on_the_way || owed)
        << where << ": " << name << " is in neither state ("
        << (n == now.end() ? std::string("missing") : std::to_string(n->second.size()) + " bytes") << ")";
    if (n != now.end() && name == kIndexFile) {
      EXPECT_TRUE(fault_fixture::TagsValid(n->second)) << where;
    }
  }
}

// Maintenance runs: the steps done stay done, so the folder may be between
// the two states as a whole; but every game file holds a whole record of
// the games from before, none twice, every game the run keeps is there, the
// index and bulletins are as before or as after, never cut short, and the
// score file is untouched.
void ExpectNothingLost(const Files& before, const Files& after, const Files& now,
                       const std::string& where) {
  std::multiset<std::string> had, kept, has;
  for (auto& [name, bytes] : before)
    if (name.rfind("SALVO.0", 0) == 0) had.insert(bytes);
  for (auto& [name, bytes] : after)
    if (name.rfind("SALVO.0", 0) == 0) kept.insert(bytes);
  for (auto& [name, bytes] : now) {
    if (name.rfind("SALVO.0", 0) != 0) continue;
    EXPECT_TRUE(had.count(bytes)) << where << ": " << name << " holds no game from before";
    has.insert(bytes);
  }
  for (const std::string& g : has) EXPECT_LE(has.count(g), had.count(g)) << where << ": a game twice";
  for (const std::string& g : kept)
    EXPECT_GE(has.count(g), kept.count(g)) << where << ": a kept game is lost\n" << Names(before, after, now);
  for (const std::string& name : {std::string(kIndexFile), std::string("BULL.ASC"), std::string("BULL.ANS"),
                                  std::string("SALVO.SCR"), kWebPage}) {
    auto b = before.find(name), a = after.find(name), n = now.find(name);
    ASSERT_NE(n, now.end()) << where << ": " << name << " is gone";
    std::string got = name == kIndexFile ? fault_fixture::WithoutTags(n->second) : n->second;
    std::string was = name == kIndexFile ? fault_fixture::WithoutTags(b->second) : b->second;
    std::string will = name == kIndexFile ? fault_fixture::WithoutTags(a->second) : a->second;
    // Each is replaced whole (written aside and renamed) or left alone.
    EXPECT_TRUE(got == was || got == will) << where << ": " << name << " is in neither state";
  }
}

// Once the games have their new numbers, the index lists them so: a
// failure after the renaming (a bulletin, the web page) never leaves the
// old numbering behind. Only a failure of the index's own writing, which
// the report names, keeps the old index.
void ExpectIndexRenumbered(const Files& after, const Files& now, const std::string& log, const std::string& where) {
  if (log.find("File: SALVO.NDX") != std::string::npos) return;
  bool renumbered = true;
  for (auto& [name, bytes] : now)
    if (name.rfind("SALVO.0", 0) == 0 && (!after.count(name) || after.at(name) != bytes)) renumbered = false;
  for (auto& [name, bytes] : after)
    if (name.rfind("SALVO.0", 0) == 0 && !now.count(name)) renumbered = false;
  if (renumbered && now.count(kIndexFile)) {
    EXPECT_EQ(fault_fixture::WithoutTags(now.at(kIndexFile)), fault_fixture::WithoutTags(after.at(kIndexFile)))
        << where << ": the games renumbered, the index not\n" << log;
  }
}

// Every entry of the index has its game file, a whole record of the same
// player one. (Player two may lag behind: a join whose entry could not be
// written is put right by the next change to the game or the next
// maintenance run, and a J offer of it is turned down by its record.)
void ExpectIndexMatchesGames(const std::string& dir, const std::string& where) {
  const std::string index = th::ReadFile(dir + "/" + kIndexFile);
  EXPECT_EQ(index.size() % kIndexEntryLength, 0u) << where;
  for (size_t n = 1; n * kIndexEntryLength <= index.size(); ++n) {
    IndexEntry e;
    DecodeIndexEntry(reinterpret_cast<const unsigned char*>(index.data()) + (n - 1) * kIndexEntryLength, &e);
    const std::string game = th::ReadFile(dir + "/" + GameFileName(static_cast<int>(n)));
    ASSERT_EQ(game.size(), static_cast<size_t>(kRecordLength)) << where << ": game " << n;
    GameRecord g;
    DecodeRecord(reinterpret_cast<const unsigned char*>(game.data()), &g);
    EXPECT_EQ(g.Player1Name, e.Player1) << where << ": game " << n;
  }
}

// The shipped health report finds nothing wrong.
void ExpectSound(const std::string& dir, const std::string& where) {
  int games = 0, results = 0;
  EXPECT_EQ(chk::ShippedCheck(dir, &games, &results), std::vector<std::string>{}) << where;
}

// A maintenance run that met a failure; true when it reported one.
bool ExpectMaintOutcome(const th::Result& r, const Errno& e, const Files& before, const Files& after,
                        const Files& now, const std::string& log, const std::string& clean_log,
                        const std::string& where) {
  if (r.status == 0 || r.status == 4) {
    // 4: the log could not be written, the run itself is complete; or
    // the log could not be created, and nothing was done.
    const bool no_log = r.status == 4 && r.err.find("cannot create") != std::string::npos;
    const Files& expected = no_log ? before : after;
    if (r.status == 4) {
      EXPECT_NE(r.err.find("salvomnt: cannot "), std::string::npos) << where;
    } else {
      EXPECT_EQ(log, clean_log) << where;
    }
    EXPECT_EQ(now.size(), expected.size()) << where << "\n" << Names(before, expected, now);
    for (auto& [name, bytes] : expected)
      EXPECT_TRUE(now.count(name) && fault_fixture::SameFile(name, now.at(name), bytes)) << where << " " << name;
    return false;
  }
  if (r.status == 2) {
    // A configuration it may not read: said so, nothing done.
    EXPECT_NE(r.out.find("Can't read SALVO.CFG"), std::string::npos) << where << "\n" << r.out;
    EXPECT_EQ(now, before) << where;
    return true;
  }
  if (r.status == 1 && r.out.find(kWebTrouble) != std::string::npos) {
    // The web page could not be written: said and logged, the run
    // complete but for the page.
    EXPECT_NE(log.find(kWebTrouble), std::string::npos) << where << "\n" << log;
    EXPECT_NE(log.find(fault_fixture::kCompletion), std::string::npos) << where << "\n" << log;
    const Files expected = Page(after, before);
    EXPECT_EQ(now.size(), expected.size()) << where << "\n" << Names(before, expected, now);
    for (auto& [name, bytes] : expected)
      EXPECT_TRUE(now.count(name) && fault_fixture::SameFile(name, now.at(name), bytes)) << where << " " << name;
    return true;
  }
  EXPECT_EQ(r.status, 1) << where << "\n" << r.out << r.err;
  ExpectMaintReport(r, e, log, where);
  ExpectNothingLost(before, after, now, where);
  ExpectIndexRenumbered(after, now, log, where);
  return true;
}

// After a failed run. The next caller: the game opens, a new game can be
// saved, and salvomnt --check finds the folder sound. After a maintenance
// run, the next run finishes the work: the folder as after a clean run.
void ExpectNextGoesOn(const Case& c, const std::string& dir, const Files& before, const Files& after,
                      const Files& now, const std::string& where) {
  if (!c.maint) {
    Case next{"Next", false, nullptr, "ALICE", "M\r1\rn\r\rB\r" + fault_fixture::kFleetKeys + "\r", {}};
    Outcome n = RunCase(next, dir, 0, 0);
    const std::string w = where + " (next caller)";
    EXPECT_EQ(n.result.status, 0) << w << "\n" << n.result.out;
    EXPECT_NE(n.result.out.find(fault_fixture::kOptionPrompt), std::string::npos) << w;
    EXPECT_EQ(n.result.out.find(fault_fixture::kNotify), std::string::npos) << w << "\n" << n.result.out;
    ExpectIndexMatchesGames(dir, w);
    const std::string index = th::ReadFile(dir + "/" + kIndexFile);
    const std::string had = now.count(kIndexFile) ? now.at(kIndexFile) : "";
    EXPECT_GT(index.size(), had.size()) << w << ": no new game";
    ASSERT_GE(index.size(), static_cast<size_t>(kIndexEntryLength)) << w;
    EXPECT_EQ(fault_fixture::WithoutTags(index.substr(index.size() - kIndexEntryLength)),
              fault_fixture::WithoutTags(fault_fixture::EntryBytes("ALICE", "**", "---")))
        << w;
    // A game that is over has its one result by now, whatever failed.
    if (!c.result.empty()) {
      GameRecord g;
      const std::string game = th::ReadFile(dir + "/SALVO.001");
      ASSERT_EQ(game.size(), static_cast<size_t>(kRecordLength)) << w;
      DecodeRecord(reinterpret_cast<const unsigned char*>(game.data()), &g);
      const std::string scores = th::ReadFile(dir + "/SALVO.SCR");
      const std::string want = g.GameOver == 1 ? kScores + c.result + "\r\n-----\r\n" : kScores;
      EXPECT_EQ(scores, want) << w;
      EXPECT_EQ(OwedResultLine(g), "") << w;
    }
    ExpectSound(dir, w);
  } else {
    Outcome n = RunCase(c, dir, 0, 0);
    const std::string w = where + " (next run)";
    EXPECT_EQ(n.result.status, 0) << w << "\n" << n.result.out;
    const Files later = fault_fixture::Snapshot(dir, kNotData);
    EXPECT_EQ(later.size(), after.size()) << w << "\n" << Names(before, after, later);
    for (auto& [name, bytes] : after)
      EXPECT_TRUE(later.count(name) && fault_fixture::SameFile(name, later.at(name), bytes)) << w << " " << name;
    ExpectSound(dir, w);
  }
}

// The clean run of a case: its file states, its output, its log and how
// many operations it makes.
struct Clean {
  Files before, after;
  Outcome ok;
  std::string log;
};

Clean CleanRun(const Case& c) {
  th::TempDir clean;
  c.setup(clean.path());
  Clean r;
  r.before = fault_fixture::Snapshot(clean.path(), kNotData);
  r.ok = RunCase(c, clean.path(), 0, 0);
  r.after = fault_fixture::Snapshot(clean.path(), kNotData);
  r.log = th::ReadFile(clean / "SALVOMNT.LOG");
  return r;
}

struct Param {
  size_t case_index;
  size_t errno_index;
};

class InjectedFailure : public ::testing::TestWithParam<Param> {};

TEST_P(InjectedFailure, EveryFileOperation) {
  const Case c = Cases()[GetParam().case_index];
  const Errno& e = kErrnos[GetParam().errno_index];

  const Clean run = CleanRun(c);
  const Files& before = run.before;
  const Files& after = run.after;
  const Outcome& ok = run.ok;
  const std::string& clean_log = run.log;
  ASSERT_EQ(ok.result.status, 0) << ok.result.out << ok.result.err;
  ASSERT_GT(ok.ops, 10);
  ASSERT_NE(before, after);

  // How many of them start-up takes (a visit that says goodbye at once),
  // and the files at the visit's save points.
  long startup_ops = 0;
  savepoints::States saved;
  if (!c.maint) {
    saved = SavePoints(c);
    th::TempDir d;
    c.setup(d.path());
    Case bye = c;
    bye.keys = "";
    startup_ops = RunCase(bye, d.path(), 0, 0).ops;
  }

  long reported = 0;
  for (long nth = 1; nth <= ok.ops + 1; ++nth) {
    const std::string where = std::string(c.name) + " errno " + std::to_string(e.err) + " op " +
                              std::to_string(nth) + "/" + std::to_string(ok.ops);
    th::TempDir dir;
    c.setup(dir.path());
    Outcome r = RunCase(c, dir.path(), nth, e.err);
    const Files now = fault_fixture::Snapshot(dir.path(), kNotData);
    const std::string log = th::ReadFile(dir / "SALVOMNT.LOG");
    ExpectCleanEnd(r.result, where);
    ExpectUnlocked(dir.path(), now, where);
    if (nth > ok.ops) {
      // Past the last operation nothing fails: the clean run again.
      EXPECT_EQ(r.result.status, 0) << where;
      EXPECT_EQ(r.result.out, ok.result.out) << where;
      continue;
    }
    if (!c.maint) {
      if (r.result.status == 0) {
        // A failure the program recovered from: the work is all done, but
        // for a web page it could not write and said so.
        const bool no_page = r.result.err.find("salvo: " + kWebTrouble) != std::string::npos;
        EXPECT_EQ(r.result.out, ok.result.out) << where;
        EXPECT_EQ(now.size(), after.size()) << where;
        for (auto& [name, bytes] : no_page && before.count(kWebPage) ? Page(after, before) : after)
          EXPECT_TRUE(now.count(name) && fault_fixture::SameFile(name, now.at(name), bytes)) << where << " " << name;
      } else if (r.result.status == 2) {
        // Start-up could not read the configuration or the drop file.
        EXPECT_LE(nth, startup_ops) << where << ": a start-up failure after start-up";
        EXPECT_EQ(r.result.err.rfind("salvo: cannot ", 0), 0u) << where << "\n" << r.result.err;
        EXPECT_EQ(now, before) << where;
        ++reported;
      } else {
        EXPECT_EQ(r.result.status, 1) << where << "\n" << r.result.out << r.result.err;
        ExpectDoorReport(r.result, e, where);
        EXPECT_EQ(r.ops, nth) << where << ": the door went on after its report";
        ++reported;
      }
      ExpectBeforeOrAfter(c, before, after, now, saved, where);
    } else if (ExpectMaintOutcome(r.result, e, before, after, now, log, clean_log, where)) {
      ++reported;
    }

    ExpectNextGoesOn(c, dir.path(), before, after, now, where);
    if (HasFailure()) break;  // one failing N tells the story
  }
  // Most failures cannot be recovered from: they must have been reported.
  EXPECT_GT(reported, ok.ops / 2);
  RecordProperty("injected", std::to_string(ok.ops));
  std::printf("[ injected ] %s errno %d: %ld operations, %ld reported\n", c.name, e.err, ok.ops, reported);
}

std::vector<Param> AllParams() {
  std::vector<Param> out;
  for (size_t c = 0; c < Cases().size(); ++c)
    for (size_t e = 0; e < std::size(kErrnos); ++e) out.push_back({c, e});
  return out;
}

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
  static const char* const kNames[] = {"EIO", "ENOSPC", "EACCES"};
  return std::string(Cases()[info.param.case_index].name) + "_" + kNames[info.param.errno_index];
}

INSTANTIATE_TEST_SUITE_P(All, InjectedFailure, ::testing::ValuesIn(AllParams()), ParamName);

// ---- writes the system takes only in part ----------------------------------

// What the caller had been shown at each save point of a visit, and the
// files then, in the order of the visit.
struct Shown {
  std::string out;
  Files files;
};

std::vector<Shown> ShownOnTheWay(const Case& c) {
  std::vector<Shown> points;
  const std::string keys = fault_fixture::kLogOn + c.keys;
  for (size_t k = 0; k <= keys.size(); ++k) {
    if (k > 0 && keys[k - 1] != '\r') continue;
    th::TempDir dir;
    c.setup(dir.path());
    th::WriteDoor32(dir / "DOOR32.SYS", c.caller);
    th::Result r = th::Run({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), keys.substr(0, k),
                           {{"SALVO_TEST_NOW", th::kTestNow}});
    points.push_back({r.out, fault_fixture::Snapshot(dir.path(), kNotData)});
  }
  return points;
}

// A visit cut off by a failed write: every file holds what it held at a
// save point no earlier than the last one whose screens the caller has all
// seen (a new game's file may be left empty, holding no game; a finished
// game may still owe its result), so nothing he was shown is lost, and no
// file holds part of one state and part of another.
void ExpectNothingShownLost(const std::vector<Shown>& points, const Files& after, const th::Result& r,
                            const Files& now, const std::string& where) {
  size_t seen = 0;
  for (size_t k = 0; k < points.size(); ++k)
    if (r.out.compare(0, points[k].out.size(), points[k].out) == 0) seen = k;
  std::set<std::string> names;
  for (const Shown& p : points)
    for (auto& [name, bytes] : p.files) names.insert(name);
  for (auto& [name, bytes] : now) names.insert(name);
  for (const std::string& name : names) {
    auto n = now.find(name);
    bool found = false;
    for (size_t k = seen; k < points.size() && !found; ++k) {
      auto p = points[k].files.find(name);
      found = p == points[k].files.end() ? n == now.end()
                                         : n != now.end() && fault_fixture::SameFile(name, n->second, p->second);
    }
    auto a = after.find(name);
    const bool no_game = name.rfind("SALVO.0", 0) == 0 && n != now.end() && n->second.empty() &&
                         points[seen].files.count(name) == 0;
    const bool owed = name.rfind("SALVO.0", 0) == 0 && n != now.end() && a != after.end() &&
                      fault_fixture::OwesResultOf(n->second, a->second);
    EXPECT_TRUE(found || no_game || owed)
        << where << ": " << name << " is not as at a save point from the caller's last screen on ("
        << (n == now.end() ? std::string("missing") : std::to_string(n->second.size()) + " bytes") << ")";
  }
}

class ShortWrite : public ::testing::TestWithParam<size_t> {};

// Each file operation in turn has its first write taken only in part. When
// the rest then goes down, the visit is the clean one; when the disk is
// full after the part, the door says so and ends, leaving every record
// whole, as it was or as it became, and the next caller plays on.
TEST_P(ShortWrite, EveryWriteOfEverySavePoint) {
  const Case c = Cases()[GetParam()];
  const Clean run = CleanRun(c);
  const Files& before = run.before;
  const Files& after = run.after;
  const Outcome& ok = run.ok;
  ASSERT_EQ(ok.result.status, 0) << ok.result.out << ok.result.err;
  const std::vector<Shown> points = c.maint ? std::vector<Shown>{} : ShownOnTheWay(c);
  const Errno& full = kErrnos[1];

  long writes = 0;
  for (long nth = 1; nth <= ok.ops; ++nth) {
    const std::string where = std::string(c.name) + " op " + std::to_string(nth) + "/" + std::to_string(ok.ops);
    th::TempDir dir;
    c.setup(dir.path());
    Outcome r = RunCase(c, dir.path(), 0, 0,
                        {{"SALVO_SHORT_NTH", std::to_string(nth)}, {"SALVO_SHORT_ERRNO", std::to_string(ENOSPC)}});
    const Files now = fault_fixture::Snapshot(dir.path(), kNotData);
    ExpectCleanEnd(r.result, where);
    ExpectUnlocked(dir.path(), now, where);
    if (r.result.status == 0) {
      // No write at this operation, or a web page that could not be
      // written and was said so.
      const bool no_page = r.result.err.find("salvo: " + kWebTrouble) != std::string::npos;
      EXPECT_EQ(r.result.out, ok.result.out) << where;
      EXPECT_EQ(now.size(), after.size()) << where;
      for (auto& [name, bytes] : no_page && before.count(kWebPage) ? Page(after, before) : after)
        EXPECT_TRUE(now.count(name) && fault_fixture::SameFile(name, now.at(name), bytes)) << where << " " << name;
      continue;
    }
    ++writes;
    if (c.maint) {
      ExpectMaintOutcome(r.result, full, before, after, now, th::ReadFile(dir / "SALVOMNT.LOG"), run.log, where);
    } else {
      EXPECT_EQ(r.result.status, 1) << where << "\n" << r.result.out << r.result.err;
      ExpectDoorReport(r.result, full, where);
      ExpectNothingShownLost(points, after, r.result, now, where);
    }
    ExpectNextGoesOn(c, dir.path(), before, after, now, where);

    // The same write with the rest taken: as if nothing had happened.
    th::TempDir again;
    c.setup(again.path());
    Outcome whole = RunCase(c, again.path(), 0, 0, {{"SALVO_SHORT_NTH", std::to_string(nth)}});
    EXPECT_EQ(whole.result.status, 0) << where << " (the rest written)\n" << whole.result.out;
    EXPECT_EQ(whole.result.out, ok.result.out) << where << " (the rest written)";
    if (c.maint) {
      EXPECT_EQ(th::ReadFile(again / "SALVOMNT.LOG"), run.log) << where << " (the rest written)";
    }
    const Files later = fault_fixture::Snapshot(again.path(), kNotData);
    EXPECT_EQ(later.size(), after.size()) << where << " (the rest written)";
    for (auto& [name, bytes] : after)
      EXPECT_TRUE(later.count(name) && fault_fixture::SameFile(name, later.at(name), bytes))
          << where << " (the rest written) " << name;
    if (HasFailure()) break;
  }
  EXPECT_GT(writes, 0);
  std::printf("[ short ] %s: %ld operations, %ld of them writes\n", c.name, ok.ops, writes);
}

std::vector<size_t> AllCases() {
  std::vector<size_t> out;
  for (size_t c = 0; c < Cases().size(); ++c) out.push_back(c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(All, ShortWrite, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Cases()[info.param].name);
                         });

}  // namespace

// Scripted callers of the real door for the set-up tests: a folder with its
// configuration, a drop file per caller, the fleets they place, and the
// record and index bytes the tests expect.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace door_script {

using games::Count;
using games::kMenuPrompt;
using games::kPause;
// Start-up waits twice for a key: the opening screen and the status search.
inline const std::string& kStart = games::kLogOn;
constexpr const char* kHappy = "Are you happy with your placements? [ENTER]=Yes /N/Q ? ";

// Every ship from column A going right: rows 0, 2, 4 and 6.
inline const std::string kFleetA = games::kFleetKeys;
// Every ship from row 9 going up: columns J, H, F and D.
constexpr const char* kFleetB = "9j\ry\r9h\ry\r9f\ry\r9d\ry\r";

inline void FleetA(Board b) { games::PlaceFleet(b); }
inline void FleetB(Board b) {
  for (int holes = 2; holes <= 5; ++holes) {
    for (int i = 0; i < holes; ++i) b[10 - i][10 - (holes - 2) * 2] = static_cast<int16_t>(holes);
  }
}

// A folder with SALVO.CFG and a drop file per caller in <name>/DOOR32.SYS.
class Bbs {
 public:
  explicit Bbs(const std::string& max_games = "100", const std::string& charset = "ASCII") {
    th::Config c;
    c.max_games = max_games;
    c.charset = charset;
    th::WriteConfig(dir_.path(), c);
  }
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> Args(const std::string& caller) const {
    std::string sub = dir_ / caller;
    if (!th::FileExists(sub)) {
      EXPECT_TRUE(std::filesystem::create_directory(sub));
      th::WriteDoor32(sub + "/DOOR32.SYS", caller);
    }
    return {caller + "/DOOR32.SYS"};
  }
  // A whole visit: start-up, `keys`, goodbye.
  th::Result Visit(const std::string& caller, const std::string& keys) const {
    return th::RunDoor(path(), std::string(kStart) + keys + "G\r", Args(caller));
  }
  std::vector<std::string> Argv(const std::string& caller) const {
    std::vector<std::string> argv{th::SalvoBin()};
    for (auto& a : Args(caller)) argv.push_back(a);
    return argv;
  }
  std::string Read(const std::string& name) const { return th::ReadFile(dir_ / name); }
  void Write(const std::string& name, const std::string& bytes) const { th::WriteFile(dir_ / name, bytes); }

 private:
  th::TempDir dir_;
};

inline th::Env TestNow() { return {{"SALVO_TEST_NOW", th::kTestNow}}; }

inline std::string Record(const GameRecord& g) { return games::RecordBytes(g); }

inline std::string Entry(const std::string& p1, const std::string& p2, const std::string& next,
                         const std::string& guesses = "0", int16_t tag = 0) {
  return games::EntryBytes(IndexEntry{p1, p2, next, guesses, tag});
}

// The record of a game that `p1` began with fleet A and nobody joined.
using games::Waiting;

// Game 1 once BOB has joined ALICE's game with fleet B (at the test clock).
inline GameRecord JoinedByBob() {
  GameRecord g = Waiting("ALICE");
  g.Player2Name = "BOB";
  g.GameStatus = 1;
  g.LastPlayed = "03-07-26 14:05";
  FleetB(g.Fleet2);
  return g;
}

}  // namespace door_script

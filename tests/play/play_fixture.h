// Games set up on disk without replaying the placement: a data folder with
// the configuration, game files and an index written by the store's own
// encoders, and the door run in it for one caller after another.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace play_fixture {

using games::FleetHoles;
using games::kBye;
using games::kLogOn;
using games::kOptionPrompt;
using games::PlaceFleet;
using games::kPause;
using games::kMenuPrompt;
using games::Count;
using games::EntryFor;
// 03-07-2026 14:05 as the test clock gives it.
inline const std::string kDate = "03-07-2026";
inline const std::string kStamp = "03-07-26 14:05";

// A game between ALICE (player one) and BOB, just joined: ALICE to move.
inline GameRecord JoinedGame(const std::string& p1 = "ALICE", const std::string& p2 = "BOB") {
  return games::Joined(p1, p2);
}

// ALICE has hit 13 holes of BOB's fleet; 6e, the last, wins.
inline GameRecord NearlyWon() { return games::NearlyWon("ALICE", "BOB"); }

inline std::string EncodedRecord(const GameRecord& g) { return games::RecordBytes(g); }
inline std::string EncodedEntry(const IndexEntry& e) { return games::EntryBytes(e); }

inline GameRecord DecodedRecord(const std::string& bytes) {
  GameRecord g;
  EXPECT_EQ(bytes.size(), static_cast<size_t>(kRecordLength));
  if (bytes.size() == static_cast<size_t>(kRecordLength))
    DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), &g);
  return g;
}

// A data folder for the door.
class Data {
 public:
  explicit Data(const th::Config& c = th::Config{}) { th::WriteConfig(dir_.path(), c); }
  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_ / name; }

  void WriteGame(int n, const GameRecord& g) const {
    th::WriteFile(File(GameFileName(n)), EncodedRecord(g));
  }
  std::string GameBytes(int n) const { return th::ReadFile(File(GameFileName(n))); }
  GameRecord ReadGame(int n) const { return DecodedRecord(GameBytes(n)); }

  void WriteIndex(const std::vector<IndexEntry>& entries) const {
    std::string bytes;
    for (const IndexEntry& e : entries) bytes += EncodedEntry(e);
    th::WriteFile(File(kIndexFile), bytes);
  }
  std::string IndexBytes() const { return th::ReadFile(File(kIndexFile)); }
  // Record n of the index file as bytes.
  std::string EntryBytes(int n) const {
    std::string all = IndexBytes();
    size_t at = static_cast<size_t>(n - 1) * kIndexEntryLength;
    return all.size() >= at + kIndexEntryLength ? all.substr(at, kIndexEntryLength) : "";
  }
  std::string Scores() const { return th::ReadFile(File("SALVO.SCR")); }

  // One game, numbered 1, with its entry.
  void OneGame(const GameRecord& g, const std::string& next) const {
    WriteGame(1, g);
    WriteIndex({EntryFor(g, next)});
  }

  // One visit by `caller`: log-on, then `keys`, then goodbye.
  th::Result Visit(const std::string& caller, const std::string& keys,
                   const th::Env& env = {}) const {
    th::WriteDoor32(File("DOOR32.SYS"), caller);
    return th::RunDoor(path(), kLogOn + keys + kBye, {"DOOR32.SYS"}, env);
  }

 private:
  th::TempDir dir_;
};

// The text from the first `from` on (whole output when absent).
inline std::string After(const std::string& out, const std::string& from) {
  size_t at = out.find(from);
  return at == std::string::npos ? "" : out.substr(at);
}

}  // namespace play_fixture

// A node of the door in a temporary folder, for the front-end tests.
#pragma once

#include <string>
#include <vector>

#include "store/gameindex.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace door_test {

// How DoorPause and DoorMore take their prompt back with ANSI off.
inline const char* const kPauseErase = "\r           \r";
inline const char* const kMoreErase = "\r            \r";

inline std::string Centred(const std::string& s) {
  return std::string((80 - s.size()) / 2, ' ') + s + "\r\n";
}

using games::Count;

struct Row {
  std::string player1, player2, next, guesses;
};

inline void WriteIndex(const std::string& dir, const std::vector<Row>& rows) {
  std::string bytes;
  for (const Row& r : rows) bytes += games::EntryBytes(IndexEntry{r.player1, r.player2, r.next, r.guesses, 0});
  th::WriteFile(dir + "/SALVO.NDX", bytes);
}

struct Node {
  th::TempDir dir;
  th::Config config;
  std::string alias = "ALICE";
  int minutes = 60;
  bool ansi = false;

  th::Result Run(const std::string& keys, bool write_config = true,
                 const std::vector<std::string>& args = {"DOOR32.SYS"}, const th::Env& env = {}) {
    if (write_config) th::WriteConfig(dir.path(), config);
    th::WriteDoor32(dir / "DOOR32.SYS", alias, minutes, ansi);
    return th::RunDoor(dir.path(), keys, args, env);
  }
};

}  // namespace door_test

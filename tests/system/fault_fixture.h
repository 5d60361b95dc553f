// Data folders for the whole-system tests of failures and bad input: games
// written with the store's own encoders, the folder's files as byte images,
// and the fleets and keys of scripted callers.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/harness.h"

namespace ff {

// Start-up waits twice for a key: the opening screen and the status search.
inline const std::string kLogOn = "\r\r";
inline const std::string kBye = "G\r";
// Every ship from column A going right: rows 0, 2, 4 and 6.
inline const std::string kFleetKeys = "0a\rj\r2a\rj\r4a\rj\r6a\rj\r";
inline const std::string kOptionPrompt =
    "[L]eave Message, [S]how Guesses, Move [ie 2h] or [G]ive up ? ";
inline const std::string kNotify = "Please notify SysOp: Program failure in Main Module of Broadside.";
inline const std::string kCompletion = "- Broadside Daily Maintenance completed - \x01";

// The fleet kFleetKeys places.
inline void FleetA(Board b) {
  for (int holes = 2; holes <= 5; ++holes) {
    int row = (holes - 2) * 2 + 1;
    for (int col = 1; col <= holes; ++col) b[row][col] = static_cast<int16_t>(holes);
  }
}

inline GameRecord Waiting(const std::string& p1) {
  GameRecord g;
  g.Player1Name = p1;
  g.GameFlag = "N";
  FleetA(g.Fleet1);
  return g;
}

// Just joined, player one to move.
inline GameRecord Joined(const std::string& p1, const std::string& p2,
                         const std::string& last = "03-01-26 09:30") {
  GameRecord g = Waiting(p1);
  g.Player2Name = p2;
  g.GameStatus = 1;
  g.LastPlayed = last;
  FleetA(g.Fleet2);
  return g;
}

// Player one has hit 13 holes of player two's fleet; "6e" wins.
inline GameRecord NearlyWon(const std::string& p1, const std::string& p2) {
  GameRecord g = Joined(p1, p2);
  for (int row = 1; row <= 10; ++row)
    for (int col = 1; col <= 10; ++col)
      if (g.Fleet2[row][col] != 0) g.Fleet2[row][col] = g.Shots1[row][col] = 1;
  g.Fleet2[7][5] = 5;
  g.Shots1[7][5] = 0;
  g.HolesLeft2 = 1;
  g.GuessCount = 13;
  return g;
}

inline GameRecord Finished(const std::string& p1, const std::string& p2) {
  GameRecord g = Joined(p1, p2);
  g.GameStatus = 4;
  g.GameOver = 1;
  g.HolesLeft2 = 0;
  g.GuessCount = 30;
  return g;
}

inline std::string RecordBytes(const GameRecord& g) {
  unsigned char buf[kRecordLength];
  EncodeRecord(g, buf);
  return std::string(reinterpret_cast<char*>(buf), kRecordLength);
}

inline std::string EntryBytes(const std::string& p1, const std::string& p2, const std::string& next,
                              const std::string& guesses = "0", int16_t tag = 2) {
  IndexEntry e{p1, p2, next, guesses, tag};
  unsigned char buf[kIndexEntryLength];
  EncodeIndexEntry(e, buf);
  return std::string(reinterpret_cast<char*>(buf), kIndexEntryLength);
}

inline std::string EntryFor(const GameRecord& g, const std::string& next) {
  return EntryBytes(g.Player1Name, g.Player2Name, next,
                    g.GuessCount > 0 ? " " + std::to_string(g.GuessCount) : "0");
}

// The regular files of a folder (not its sub-folders), by name.
using Files = std::map<std::string, std::string>;

inline Files Snapshot(const std::string& dir, const std::vector<std::string>& skip = {}) {
  Files files;
  DIR* d = opendir(dir.c_str());
  if (!d) return files;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    bool skipped = false;
    for (const std::string& s : skip) skipped = skipped || s == name;
    struct stat st;
    std::string path = dir + "/" + name;
    if (skipped || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files[name] = th::ReadFile(path);
  }
  closedir(d);
  return files;
}

// Index images compared without the Tag of each entry (drawn at random by
// the door and the maintenance run).
inline std::string WithoutTags(const std::string& index) {
  std::string s = index;
  for (size_t at = 57; at + 1 < s.size(); at += kIndexEntryLength) s[at] = s[at + 1] = 'T';
  return s;
}

inline bool TagsValid(const std::string& index) {
  for (size_t at = 57; at + 1 < index.size(); at += kIndexEntryLength) {
    int tag = static_cast<unsigned char>(index[at]) | static_cast<unsigned char>(index[at + 1]) << 8;
    if (tag < 0 || tag > 2) return false;
  }
  return true;
}

inline bool SameFile(const std::string& name, const std::string& a, const std::string& b) {
  if (name == kIndexFile) return WithoutTags(a) == WithoutTags(b);
  return a == b;
}

// Every byte of `s` that a terminal or an editor would take as a command:
// controls other than CR LF BEL BS FF, ESC, DEL and 0xFF.
inline std::string StrayControls(const std::string& s) {
  std::string found;
  for (unsigned char c : s) {
    bool allowed = c == '\r' || c == '\n' || c == '\a' || c == '\b' || c == '\f';
    if ((c < 0x20 && !allowed) || c == 0x7F || c == 0xFF) found.push_back(static_cast<char>(c));
  }
  return found;
}

}  // namespace ff

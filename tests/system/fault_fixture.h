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
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace fault_fixture {

using games::Joined;
using games::kBye;
using games::kLogOn;
using games::kOptionPrompt;
using games::NearlyWon;
using games::RecordBytes;
using games::Waiting;
// The keys that place the tests' one fleet (games::PlaceFleet).
inline const std::string kFleetKeys = games::kFleetKeys;
inline const std::string kNotify = "Please notify SysOp: Program failure in Main Module of Broadside.";
inline const std::string kCompletion = "- Broadside Daily Maintenance completed - \x01";

inline GameRecord Finished(const std::string& p1, const std::string& p2) {
  GameRecord g = Joined(p1, p2);
  g.GameStatus = 4;
  g.GameOver = 1;
  g.HolesLeft2 = 0;
  g.GuessCount = 30;
  return g;
}

inline std::string EntryBytes(const std::string& p1, const std::string& p2, const std::string& next,
                              const std::string& guesses = "0", int16_t tag = 2) {
  return games::EntryBytes(IndexEntry{p1, p2, next, guesses, tag});
}

inline std::string EntryFor(const GameRecord& g, const std::string& next) {
  return games::EntryBytes(games::EntryFor(g, next));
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

// True when `now` is the record `after` saved still owing its result: the
// same bytes once the owed mark is taken off.
inline bool OwesResultOf(const std::string& now, const std::string& after) {
  if (now.size() != static_cast<size_t>(kRecordLength)) return false;
  GameRecord g;
  DecodeRecord(reinterpret_cast<const unsigned char*>(now.data()), &g);
  if (OwedResultLine(g).empty()) return false;
  ClearOwedResult(g);
  return RecordBytes(g) == after;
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

}  // namespace fault_fixture

// Games for the tests that go through the real door: records and index
// entries built with the store's own encoders, one fleet every scripted
// caller places, the keys of a visit and the door's texts the tests wait
// for.
#pragma once

#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"

namespace games {

// Start-up waits twice for a key: the opening screen and the status search.
inline const std::string kLogOn = "\r\r";
inline const std::string kBye = "G\r";
inline const std::string kOptionPrompt = "[L]eave Message, [S]how Guesses, Move [ie 2h] or [G]ive up ? ";
inline const std::string kPause = "[Hit a key]";
inline const std::string kMenuPrompt = "(60 min. left) Enter Broadside Door Command? ";

// How often `what` stands in `text` (overlapping occurrences counted).
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The one fleet of these tests: each ship along a row from column A, the
// Submarine in row 0, the Destroyer in row 2, the Cruiser in row 4 and the
// Broadside in row 6; kFleetKeys places it.
inline const std::string kFleetKeys = "0a\rj\r2a\rj\r4a\rj\r6a\rj\r";
inline void PlaceFleet(Board b) {
  for (int holes = 2; holes <= 5; ++holes) {
    int row = (holes - 2) * 2 + 1;
    for (int col = 1; col <= holes; ++col) b[row][col] = static_cast<int16_t>(holes);
  }
}
// The co-ordinates of that fleet's 14 holes, in firing order.
inline std::vector<std::string> FleetHoles() {
  return {"0a", "0b", "2a", "2b", "2c", "4a", "4b", "4c", "4d", "6a", "6b", "6c", "6d", "6e"};
}

// A game waiting for its second player.
inline GameRecord Waiting(const std::string& p1) {
  GameRecord g;
  g.Player1Name = p1;
  g.GameFlag = "N";
  PlaceFleet(g.Fleet1);
  return g;
}

// Just joined: player one to move.
inline GameRecord Joined(const std::string& p1, const std::string& p2,
                         const std::string& last = "03-01-26 09:30") {
  GameRecord g = Waiting(p1);
  g.Player2Name = p2;
  g.GameStatus = 1;
  g.LastPlayed = last;
  PlaceFleet(g.Fleet2);
  return g;
}

// Player one has hit 13 holes of player two's fleet; "6e", the last, wins.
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

// The index entry the door would hold for `g` (Tag 2).
inline IndexEntry EntryFor(const GameRecord& g, const std::string& next) {
  IndexEntry e;
  e.Player1 = g.Player1Name;
  e.Player2 = g.Player2Name;
  e.Next = next;
  e.Guesses = g.GuessCount > 0 ? " " + std::to_string(g.GuessCount) : "0";
  e.Tag = 2;
  return e;
}

inline std::string RecordBytes(const GameRecord& g) {
  unsigned char buf[kRecordLength];
  EncodeRecord(g, buf);
  return std::string(reinterpret_cast<char*>(buf), kRecordLength);
}

inline std::string EntryBytes(const IndexEntry& e) {
  unsigned char buf[kIndexEntryLength];
  EncodeIndexEntry(e, buf);
  return std::string(reinterpret_cast<char*>(buf), kIndexEntryLength);
}

}  // namespace games

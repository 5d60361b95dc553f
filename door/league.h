// The league as the door's lists show it, on a board with a league file
// (SALVO.NET beside SALVO.CFG). Without one, nothing here reads or writes
// anything, and the lists are the board's own games alone.
//
// League games are numbered from kFirstLeagueNumber on, in the order of the
// league's list; the number is for the screens of one visit, the game's
// identity is its home and serial.
#pragma once

#include <string>
#include <vector>

constexpr int kFirstLeagueNumber = 101;

// One league game as a list line shows it.
struct LeagueRow {
  int Number = 0;
  std::string Player1, Player2;  // "**" while the second seat is free
  std::string Short1, Short2;    // the players' boards ("" while free)
  std::string Next, Guesses;     // as the index writes them
  int CallerSeat = 0;            // 1 or 2 when the caller plays in it here
  bool WaitingForNetwork = false;
};

// At start-up: a league file, when there is one and it reads, puts the
// board in its league for the visit.
void OpenDoorLeague();
bool InLeague();
// The league's games as they stand now, the caller's seats marked.
std::vector<LeagueRow> LeagueRows(const std::string& caller);
// Notices owed to the caller (his joins and moves the game's home did not
// take), each given once.
std::vector<std::string> LeagueNotices(const std::string& caller);

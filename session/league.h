// The league as the door shows and plays it, on a board with a league file
// (SALVO.NET beside SALVO.CFG). Without one, nothing here reads or writes
// anything: the lists are the board's own games and every command works as
// it always did.
//
// League games are numbered from kFirstLeagueNumber on, in the order of the
// league's list as LeagueRows last read it (like the index as last read);
// the number is for the screens of one visit, a game's identity is its home
// and serial. A league game in Game has Game.GameNumber at or above
// kFirstLeagueNumber and no index entry: its record comes from the league's
// files, and what the caller did goes to the league as its events (never
// into a game file, the index or SALVO.SCR). Nothing here waits on the
// network.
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
// The league's games as they stand now, the caller's seats marked; the
// numbers hold until the next call.
std::vector<LeagueRow> LeagueRows(const std::string& caller);
// Notices owed to the caller (his joins and moves the game's home did not
// take), each given once.
std::vector<std::string> LeagueNotices(const std::string& caller);

// The league's games themselves are kept by the league store
// (session/gamestore.h, kLeagueStore): a game of the last LeagueRows by its
// number, loaded as this board shows it, and what the caller did in it sent
// to the league as its events.

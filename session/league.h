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
// files, and what the caller did goes to the league as events when he
// leaves it (never into a game file, the index or SALVO.SCR). Nothing here
// waits on the network.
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

// True when Game holds (or is about to load) a league game.
bool LeagueGameChosen();
// True when `number` names a game of the last LeagueRows.
bool LeagueNumberKnown(int number);
// Loads league game Game.GameNumber into Game, as this board shows it, and
// sets Game.PlayerNumber to the caller's seat (a name and a board; 0 when
// he has none). For a turn or a join, Game.File holds the game's turn lock
// until CloseGameFile, so no other node plays it meanwhile (a lock another
// node holds goes to the handler, as a game file's does). kOk when loaded;
// kErrLocked when another node kept the turn lock through the handler's
// retries; kErrNotFound when the game is no longer there. Otherwise Game
// is left cleared.
int LoadLeagueGame(bool for_turn);
// Sends to the league what the caller did since the load or the last save:
// his join, the message he read, his shots, his give-up, his message. False
// when the game had changed meanwhile and some of it was not taken (the
// caller is told by the caller of this).
bool SaveLeagueTurn();
// Begins a league game with the caller as player one and Game.Fleet1 as
// his fleet. False when it could not be written.
bool BeginLeagueGame(const std::string& caller);
// B's choice of a league game for the fleet being placed; cleared by the
// save or by abandoning it.
void ChooseLeagueBegin(bool league);
bool LeagueBeginChosen();

// Leaving a turn, the option prompt's refusals, and the caller's seat.
#include "play/turn.h"

#include "door/doorio/doorio.h"
#include "scores/scores.h"
#include "store/gameindex.h"

const std::string& OwnName() {
  return Game.PlayerNumber == 1 ? Game.Player1Name : Game.Player2Name;
}

const std::string& OpponentName() {
  return Game.PlayerNumber == 1 ? Game.Player2Name : Game.Player1Name;
}

Board& OwnFleet() { return Game.PlayerNumber == 1 ? Game.Fleet1 : Game.Fleet2; }
Board& OwnShots() { return Game.PlayerNumber == 1 ? Game.Shots1 : Game.Shots2; }
Board& OpponentFleet() { return Game.PlayerNumber == 1 ? Game.Fleet2 : Game.Fleet1; }

void ShowNotYourTurn() {
  DoorPrintLine();
  Door.BeepFlag = 1;
  Door.OutLine = "Sorry bud..but it's not your turn!";
  DoorPrintLine();
}

void ShowGameHistory() {
  DoorPrintLine();
  Door.OutLine = "This game is History partner . . .";
  DoorPrintLine();
}

// The in-memory index may be older than the game file (another node joined
// the game, finished it, or the games were renumbered since it was read), so
// the entry takes its names and guess count from the record just loaded;
// Next follows the turn, and a finished game keeps its outcome, which the
// record tells: the fleet without holes lost, otherwise it was given up.
static void BringEntryUpToDate() {
  IndexEntry& e = Index.Entry[Game.GameNumber];
  e.Player1 = Game.Player1Name;
  e.Player2 = Game.Player2Name;
  if (Game.GuessCount > 0) e.Guesses = " " + std::to_string(Game.GuessCount);
  if (Game.GameStatus == 1) e.Next = "PL1";
  if (Game.GameStatus == 2) e.Next = "PL2";
  if (Game.GameStatus == 4) e.Next = Game.HolesLeft2 == 0 ? "W-1" : Game.HolesLeft1 == 0 ? "W-2" : "DEL";
}

// The record goes first and the score line after it: a game that is over
// on disk can never be finished a second time, so its result is written once.
void LeaveGame(const std::string& result_line) {
  if (Game.GameChanged == 1) {
    DoorPrintLine();
    Door.OutLine = "Saving your game information .";
    DoorPrint();
    SaveGame();
    if (!result_line.empty()) AppendScore(result_line);
    BringEntryUpToDate();
    WriteIndexEntry();
  }
  CloseGameFile();
}

// The rules of the game, on a game's record alone: the two seats and what
// belongs to each, whose move it is, what a shot does (the extra shot after
// a hit, the win), giving up, joining, the private messages, and the line a
// finished game leaves in the hall of fame. Pure: nothing here talks to a
// caller, opens a file or reads the clock (a shot's time comes in as the
// text LastPlayed takes).
//
// The door's turns (play/) and the league's replay of a game's events
// (league/replay.cc) both play by these, so a game is the same game
// wherever it is played. The cell codes and game states are named in
// store/game.h, beside the record.
#pragma once

#include <string>

#include "store/game.h"

// ---- The seats --------------------------------------------------------------
// Seat 1 is player one, who began the game; seat 2 is player two, who
// joined it. The accessors give a seat's part of the record.
constexpr int OtherSeat(int seat) { return seat == 2 ? 1 : 2; }
std::string& PlayerName(GameRecord& g, int seat);
const std::string& PlayerName(const GameRecord& g, int seat);
Board& FleetOf(GameRecord& g, int seat);  // the seat's own ships
const Board& FleetOf(const GameRecord& g, int seat);
Board& ShotsOf(GameRecord& g, int seat);  // what the seat fired at the other fleet
const Board& ShotsOf(const GameRecord& g, int seat);
int16_t& HolesLeftOf(GameRecord& g, int seat);  // unhit holes of the seat's fleet
std::string& MessageFor(GameRecord& g, int seat);  // the message waiting for the seat
const std::string& MessageFor(const GameRecord& g, int seat);

// ---- Whose move -------------------------------------------------------------
// The game state of `seat` to move.
constexpr int16_t ToMove(int seat) { return seat == 2 ? kTwoToMove : kOneToMove; }
// Player two has taken his seat ("**" is no player).
bool HasJoined(const GameRecord& g);
// The seat has a player: player one's always, player two's once he joined.
bool SeatTaken(const GameRecord& g, int seat);
// The game waits for its second player: nobody has joined, nor has it ended.
bool MayJoin(const GameRecord& g);
// `seat` may fire: both seats are taken, the game runs and it is his move.
bool MayShoot(const GameRecord& g, int seat);
// `seat` may give up: he has a seat in a game that has not ended.
bool MayGiveUp(const GameRecord& g, int seat);

// ---- Joining ----------------------------------------------------------------
// `name` takes seat 2 (his fleet is placed on Fleet2 by whoever places it):
// player one is to move, and LastPlayed is the join's time.
void TakeSecondSeat(GameRecord& g, const std::string& name, const std::string& last_played);

// ---- A shot -----------------------------------------------------------------
enum class Shot {
  Refused,  // off the board, or at a cell the seat fired at before: nothing changes
  Miss,     // marked on the seat's shots; the turn passes to the other seat
  Hit,      // marked on both boards, a hole less; the turn stays: another shot
  Won,      // the hit that left the other fleet no hole: the game has ended
};
// `seat` fires at (row, col), both 1 to 10, in a game where MayShoot holds.
// Every shot not refused is counted (GuessCount) and stamps LastPlayed with
// `last_played`. A miss never marks the other fleet: its player does not
// see the misses in his waters until the game is over.
Shot ShotAt(GameRecord& g, int seat, int row, int col, const std::string& last_played);

// ---- The end of a game ------------------------------------------------------
// The result of `seat`'s winning shot.
Outcome SankBy(int seat);
// `seat` gives up (MayGiveUp): the game ends, and the other seat wins by
// default when it has a player; None when nobody had joined.
Outcome GiveUpGame(GameRecord& g, int seat);
// The seat a result names as the winner (0 for None).
int WinnerSeat(Outcome o);
// The hall of fame's line of a result: "W sank all of L's Broadsides on
// D", or "W won the game Vs. L by default on D", with the winner and the
// loser named as the caller gives them and `date` mm-dd-yyyy.
std::string ResultLine(Outcome o, const std::string& winner, const std::string& loser,
                       const std::string& date);

// ---- Messages ---------------------------------------------------------------
// Each seat has one one-line message waiting for it, "**" for none.
constexpr const char* kNoMessage = "**";
// A message of more than two characters waits to be shown to `seat`.
bool MessageWaiting(const GameRecord& g, int seat);
// The message for `seat` becomes `text` ("" takes a message back). False
// when it was that already.
bool SetMessage(GameRecord& g, int seat, const std::string& text);
// The message for `seat` has been shown to him: it is gone.
void MessageShown(GameRecord& g, int seat);

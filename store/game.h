// The game record file: one 1042-byte record per game, in its own file
// "SALVO." + three digits. Encoded and decoded only in store/game.cc.
// Pure: nothing here opens a file or reports an error; the door's game in
// memory and its file are in store/currentgame.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"


constexpr int kRecordLength = 1042;
constexpr int kNameWidth = 25;  // a player name's field: a longer name is cut
constexpr int kFleetHoles = 14;  // 2 + 3 + 4 + 5

// A board addressed [row][column], both 1 to 10 (index 0 unused).
using Board = int16_t[11][11];

// The cell codes. A fleet board holds open water, the unhit holes of its
// ships (each the number of holes of its ship, kSmallestShip to
// kLargestShip) and the holes hit; once the game is over, the final view
// puts the opponent's misses into its open water. A shots board holds
// what its player fired at the other fleet: nothing yet, a hit or a miss.
constexpr int16_t kWater = 0;  // open water; on a shots board: not fired at
constexpr int16_t kHit = 1;    // a hole hit; on a shots board: a hit
constexpr int16_t kMiss = 6;   // on a shots board: a miss
constexpr int16_t kSmallestShip = 2, kLargestShip = 5;

// The game states (GameStatus). 3 is never used.
constexpr int16_t kWaitingForTwo = 0;  // begun, waiting for player two to join
constexpr int16_t kOneToMove = 1;      // player one to move: the status is the seat
constexpr int16_t kTwoToMove = 2;      // to move
constexpr int16_t kGameEnded = 4;      // won or given up (GameOver 1)

// The stored fields of a game, texts without their trailing blanks.
struct GameRecord {
  std::string Player1Name = "**";
  std::string Player2Name = "**";
  std::string GameFlag = " ";
  int16_t GameStatus = kWaitingForTwo;  // the game state, above
  int16_t HolesLeft2 = kFleetHoles;
  int16_t HolesLeft1 = kFleetHoles;
  int16_t GameOver = 0;
  int16_t GuessCount = 0;
  // The four carry the result a finished game still owes the score file
  // (see OweResult below) and are 0 otherwise; readers that know nothing of
  // them see spares. (The index has no room for a stamp to check against:
  // RecordFitsEntry tells games apart by their players and progress.)
  int16_t Spare1 = 0, Spare2 = 0, Spare3 = 0, Spare4 = 0;
  std::string MessageFor1 = "**";
  std::string MessageFor2 = "**";
  std::string LastPlayed = "**";
  Board Fleet1 = {}, Shots1 = {}, Fleet2 = {}, Shots2 = {};
};


// Both programs.
void EncodeRecord(const GameRecord& g, unsigned char out[kRecordLength]);
void DecodeRecord(const unsigned char in[kRecordLength], GameRecord* g);
// "SALVO." + n in three digits.
std::string GameFileName(int n);
// The ship names by number of holes (2 to 5); "" otherwise.
const char* ShipName(int holes);
// A co-ordinate typed by a caller: only the first and the last character
// count, the first a digit, the last a letter A to J in either case.
// Gives row and column 1 to 10.
bool ParseCoordinate(const std::string& line, int* row, int* col);
// "mm-dd-yy hh:mm" cut to 17 from a mm-dd-yyyy date and the time of day.
std::string LastPlayedText(const std::string& date10, const std::string& time_now);
void CopyBoard(const Board from, Board to);

// ---- What anyone may see of a game ------------------------------------------
// The final view of a finished game: the shots fired at `fleet` go into its
// open water (cells 0), so it shows the ships with every hit and miss.
void MergeMisses(const Board shots_at_fleet, Board fleet);
// What the view command shows any caller, whether he plays in the game or
// not: on the left the shots fired into player one's waters, on the right
// those fired into player two's, hits and misses only; once the game is
// over (GameOver 1), both fleets as placed with every hit and miss (the
// final view). Nothing of a running game's fleets.
void SpectatorView(const GameRecord& g, Board left, Board right);
// The mark a board shows for a cell code: "*" a hit, "O" a miss, the first
// letter of its ship's name for an unhit hole, "-" open water (and a code
// a board should not hold).
char CellMark(int code);
// A board's 100 marks (CellMark), row 0 first, each row from column A.
std::string BoardCells(const Board b);

// ---- A result owed ----------------------------------------------------------
// A finished game is saved with its result marked as owed, the result goes
// to the score file, and the record is saved again without the mark. A
// program that fails or dies between the two saves leaves the mark, and the
// next visit to the game or the next maintenance run delivers the result
// (AppendOwedScore in scores/scores.h), so a finished game always ends with
// its one result.
//   Spare3  who won and how (Outcome); 0 = nothing owed
//   Spare4  the day the game ended, as a FAT date: (year - 1980) << 9 |
//           month << 5 | day, read unsigned
//   Spare1, Spare2  where the score file ended when the result was marked
//           owed (ScoreFileEnd), plus one, in its low and high 16 bits,
//           read unsigned; 0: not known (a mark from before this was kept).
//           The result, once written, starts a line there or further on;
//           the same text before it is another game's (a rematch the same
//           day reads the same).
enum class Outcome : int16_t {
  None = 0,
  OneSankTwo = 1,    // player one sank all of player two's fleet
  TwoSankOne = 2,
  OneByDefault = 3,  // player two gave up
  TwoByDefault = 4,
};
void OweResult(GameRecord& g, Outcome outcome, const env::LocalTime& day, int64_t score_end);
void ClearOwedResult(GameRecord& g);
// The score file's end that the mark of `g` keeps; -1 when it keeps none.
int64_t OwedResultFrom(const GameRecord& g);
// The score file's result line that `g` owes: "" when it owes none (a game
// not finished, or a mark that is damaged, owes nothing).
std::string OwedResultLine(const GameRecord& g);

// The door's current game: the one game record it holds in memory, the two
// display boards that are never stored, the caller's seat, and the game
// file while a command works on it. The record's encoding is store/game.h;
// the maintenance utility never uses this file.
//
// File operations go through Checked (platform/rterror.h): a failing one is
// handed to the program's error handler, which may wait and retry it (a
// game another node holds, once the door expects that) or end the program
// without returning. Each operation returns the error the handler let pass
// (kOk when none), for the caller to test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
#include "store/game.h"

// What a caller did in a game, as the turn applies it to the record by the
// rules (store/rules.h) and notes it for the game's store: a store that
// keeps records writes the record, one that keeps moves (the league) takes
// these.
enum class Action { Join, Shot, Message, Read, GiveUp };
struct GameAction {
  GameAction(Action kind, int seat, int row = 0, int col = 0) : Kind(kind), Seat(seat), Row(row), Col(col) {}
  Action Kind;
  int Seat = 0;          // who acted; Message: the seat it is for; Read: whose message was shown
  int Row = 0, Col = 0;  // Shot: 1 to 10
  std::string Text;      // Message: as the record holds it now ("**": none)
  Outcome Ended = Outcome::None;  // the result it ended the game with (a winning shot, a give-up)
};

struct CurrentGame : GameRecord {
  Board ShowFleet = {}, ShowShots = {};
  int ShowBoth = 0;         // heading with both players' names
  int16_t GameNumber = 0;   // 0 = none chosen
  int PlayerNumber = 0;     // the caller's seat, 1 or 2
  int GameChanged = 0;      // 1 = changed this turn: "Saving ..." on leaving
  int Unsaved = 0;          // 1 = changed in memory since the last save
  std::vector<GameAction> Actions;  // what the caller did since the load or the last save
  env::File File;           // the game file, open while a command works on it
};
extern CurrentGame Game;

void ClearGame();  // fresh state, nothing done; GameFlag and the selection stay
// Reads record 1 of Game.File. False, with nothing loaded, when the file is
// shorter than one record (or the read failed and the handler let it pass).
bool LoadGame();
// Writes the record as record 1 of Game.File in one piece ("**" for an
// empty name), and hands it on to the file system (env::Flush): on a file
// server the record is there before its index entry, and a write that
// fails there is reported before the caller is told anything.
void SaveGame();
// Opens the game file of Game.GameNumber. A missing file returns
// kErrNotFound (after the handler has seen it) and leaves it closed.
//   ForTurn     read and write, locked against every other opener; the file
//               must exist (join and make a move)
//   ForView     read only, with a shared lock, so that a view waits while
//               another node holds the game for a turn; must exist
//   ForNewGame  write only, created; a file of that name already there is
//               error 58 and is left alone
// A lock another node holds is error 70 (kErrLocked); whether it is waited
// out is the handler's decision.
enum class GameOpen { ForTurn, ForView, ForNewGame };
int OpenGameFile(GameOpen how);
// Closes the game file (a closed file is left alone), and the index file
// kept open for its turn (CloseKeptIndex).
void CloseGameFile();
// True while Game.File is open ForTurn: no other door, and no maintenance
// run, can change the game or the numbering meanwhile.
bool GameHeldForTurn();

// The data folder (the current folder) by its full name, noted at
// start-up. A folder renamed away, or removed and made again, under the
// running door (on a file server: replaced from another machine) leaves the
// door's saves in a folder nobody opens again.
void NoteDataFolder();
// True when that name no longer leads to the folder the door works in.
bool DataFolderReplaced();
// After a save's writes, before the caller is told anything of it: error
// 77 (kErrStale) through the handler when the data folder was replaced or
// Game.File (when open) no longer has its name, so that what nobody will
// find is never reported as saved.
void ConfirmSavedInPlace();

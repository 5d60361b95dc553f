// Where a game is kept: the seam between the commands that play a game and
// the files it lives in. Two stores stand behind it: the board's own game
// files with the index and the score file (the local store), and the
// league's files, for the games of a board in a league (the league store).
// Play and set-up work on the game in memory (Game) by the rules of
// store/rules.h, note each thing the caller did (NoteAction), and let the
// game's store open, save and begin it; neither knows which store it is.
//
// The stores' operations go through the door's error handler (a game or
// the game list another node holds is retried every 3 seconds, up to 50
// times, the caller shown the wait; a fatal error ends the door) and tell
// the caller nothing else: what each outcome means to him is said by the
// command that asked.
#pragma once

#include "store/currentgame.h"

// What became of opening and loading a game (GameStore::Load).
enum class GameLoad {
  Loaded,      // the game is in memory, its file open (and locked as asked),
               // Game.PlayerNumber the caller's seat in it (0: none)
  Damaged,     // a missing file (the index as read), or one shorter than one record
  Busy,        // another node held it through every retry (the caller was
               // shown the wait and told to try later, session/session.h)
  Renumbered,  // not the game its index entry lists, or the index is no
               // longer the file the entries came from (store/gameindex.h,
               // RecordFitsEntry and IndexStillAsRead): the games were
               // renumbered since, or a file server still leads the name to
               // the file it had before
  Gone,        // a league game no longer there (retired since the list was read)
};

// What became of a save (GameStore::Save, Begin).
enum class Saved {
  Written,   // on this board's disk, the record and its index entry together
  Taken,     // taken by the league: on this board now, on the others after
             // the next exchange
  NotTaken,  // the league did not take all of it: the game had changed meanwhile
  ListBusy,  // the game list stayed held by another node through every
             // retry: nothing written
  NoRoom,    // a new game: no number left
  NotMade,   // a new game: its file could not be made (the handler has seen why)
};

struct GameStore {
  // Opens and loads game Game.GameNumber into Game, which the caller has
  // cleared: for a turn or a join held against every other node until
  // CloseGameFile, for a view only read. Every outcome but Loaded leaves
  // the game cleared and its file closed, and writes nothing.
  GameLoad (*Load)(GameOpen how);
  // Puts on disk what the caller did since the load or the last save
  // (Game.Actions, applied to Game already); Game.Unsaved and the actions
  // are cleared when it was put (Written, Taken, NotTaken).
  Saved (*Save)();
  // A new game with the caller as player one and his fleet placed.
  Saved (*Begin)();
  // Once a finished game is loaded for a turn: a result that a visit cut
  // off before it reached the hall of fame is given now.
  void (*SettleOwed)();
  // True when `number` names one of its games as the lists last showed them.
  bool (*Knows)(int number);
};

// The store of the current game: the league's for a league game (numbered
// from kFirstLeagueNumber, session/league.h) or, before a new game has a
// number, for the one the caller chose to begin in the league; the board's
// own otherwise.
const GameStore& StoreOfGame();
// B's choice for the new game in hand: the league's store or the board's.
void BeginInLeague(bool league);
// True when `number` names a game of any store.
bool GameNumberKnown(int number);

// The caller did `a`, already applied to Game: to be saved, and the leave
// step says so. NoteChange: a change to Game that is no action of his (a
// message left as it was): saved all the same.
void NoteAction(const GameAction& a);
void NoteChange();

// The two stores (StoreOfGame chooses): session/localstore.cc and the
// league's, session/league.cc.
extern const GameStore kLocalStore;
extern const GameStore kLeagueStore;

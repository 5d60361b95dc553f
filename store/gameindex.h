// The game index "SALVO.NDX": one 59-byte entry per game, entry n = game n.
// Read whole, written one entry at a time. Encoded only in store/gameindex.cc.
//
// The file operations (ReadIndex, WriteIndexEntry, LockIndex, UnlockIndex)
// go through Checked (platform/rterror.h): the program's handler may wait
// and retry them (a lock another node holds, once the door expects it) or
// end the program without returning.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

constexpr int kIndexEntryLength = 59;
constexpr int kIndexSize = 100;
constexpr const char* kIndexFile = "SALVO.NDX";

struct IndexEntry {
  std::string Player1, Player2, Next, Guesses;  // trailing blanks removed
  int16_t Tag = 0;
};

struct GameIndex {
  IndexEntry Entry[kIndexSize + 1];  // 1 to 100; never cleared
  int16_t GameCount = 0;
  int16_t MaxGames = 0;  // configuration line 6, capped at 100 by the door
  // The index file the entries were last read from (not found when
  // missing): a maintenance run replaces it, so another file means the
  // games may have been renumbered since. Its handle tells it from a newer
  // index that a file server gave its inode number.
  env::FileLook ReadFrom;
};
extern GameIndex Index;

void EncodeIndexEntry(const IndexEntry& e, unsigned char out[kIndexEntryLength]);
void DecodeIndexEntry(const unsigned char in[kIndexEntryLength], IndexEntry* e);

// The entry a game's record calls for: names, Next (NextOf) and Guesses.
// Tag is left as it is.
struct GameRecord;
void EntryFromRecord(const GameRecord& g, IndexEntry* e);
// The Next of a game's record: from GameStatus, "---" waiting for player
// two, "PL1" or "PL2" the seat to move; a finished game's outcome from its
// fleets: "W-1" when player two's has no holes left, "W-2" when player
// one's has none, else "DEL" (given up).
std::string NextOf(const GameRecord& g);
// "PL1" or "PL2": the Next of a game where `seat` is to move.
std::string NextToMove(int seat);
// True when `g`, loaded from the file of the game that entry `e` lists,
// can be that game: the same player one; the same player two, or anybody
// where the entry still waits for one; and not behind the entry (no fewer
// shots, not waiting where the entry has the game under way, not in play
// where it has ended). After a renumbering the name may still lead to
// another game's file for a while (a file server's lookup cache), or the
// entry may be from before it: such a record fails on its names, and a game
// of the same two players on its progress. ("" and "**" are both no name.)
bool RecordFitsEntry(const GameRecord& g, const IndexEntry& e);

// Locking: readers hold a shared lock, writers an exclusive one, so that a
// file server's client revalidates what it has cached of the index. The
// maintenance replaces the file by a rename: an open that locked the file
// the name no longer names closes it and takes the file the name has now.
//
// Opens SALVO.NDX with `lock`, waiting up to `wait_secs` for a lock another
// program holds (then kErrLocked); with a lock, the file open is the one
// named SALVO.NDX when the lock was taken. Returns the error number; no
// handler is called.
int OpenIndexFile(env::File& f, env::Access access, env::Lock lock, env::Create create,
                  double wait_secs);
// A door's read or write of the index waits this long for the lock: the
// maintenance holds it for a whole run, others for one read or write.
constexpr double kIndexWaitSecs = 30;
// A retry of LockIndex (after the door's handler has waited its delay)
// waits only this long, a reader's moment.
constexpr double kIndexLockWaitSecs = 0.02;

// Reads the whole index under a shared lock (a missing file reads as empty;
// at most the first 100 entries). GameCount counts whole entries only: a
// torn last entry is not read (the next new game's entry overwrites it).
void ReadIndex();
// True when SALVO.NDX is still the file ReadIndex last read: false after a
// maintenance run has replaced it, whose renumbering the in-memory entries
// (and a game chosen from them) may not know of. With a game held for a
// turn (GameHeldForTurn), no run is under way: the index is opened by its
// name, so that a file server's client asks the server, and kept open for
// the turn's saves. Else it is read under a shared lock, which waits out a
// run under way.
bool IndexStillAsRead();
// Writes entry Game.GameNumber as its record under an exclusive lock,
// leaving the others untouched.
void WriteIndexEntry();
// A save, under an exclusive lock on the index file held from before its
// record is written to after its entry is, so that a save is both or
// neither; a new game's from the index's reading on, so that two nodes
// never get the same number: LockIndex, ReadIndex, AllotGameNumber, ...,
// SaveGame, WriteIndexEntry, UnlockIndex. While it is held, ReadIndex and
// WriteIndexEntry work through it.
// Other doors hold the index for a read or a save, milliseconds each:
// LockIndex waits for them, trying every few milliseconds, for up to
// `short_hold_secs` (even two dozen doors saving at once are through within
// a second or so), so that only a longer hold (a maintenance run, another
// program) reaches the handler as error 70 (kErrLocked), to be waited out
// there in its retries once the door expects it (the save sets the door's
// marker first). Returns kOk, or kErrLocked when the handler let a lock
// still held pass.
int LockIndex(double short_hold_secs);
// Nothing when not locked. With a game held for a turn the file stays
// open, unlocked, for the turn's next save (LockIndex then only locks it);
// what was written is handed on to the file system first.
void UnlockIndex();
// Closes the index file kept open for a turn; CloseGameFile calls it.
void CloseKeptIndex();
// True and Game.GameNumber set when there is room (GameCount + 1 is not above
// MaxGames nor 100); the entry is filled with Tag 0 and GameCount counts it.
// False when there is none: GameCount stays as it was read.
bool AllotGameNumber(const std::string& caller_name);
// Draws Tag of entry Game.GameNumber (unchanged when GameCount is 1).
void DrawTag();

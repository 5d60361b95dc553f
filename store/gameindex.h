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
};
extern GameIndex Index;

void EncodeIndexEntry(const IndexEntry& e, unsigned char out[kIndexEntryLength]);
void DecodeIndexEntry(const unsigned char in[kIndexEntryLength], IndexEntry* e);

// The entry a game's record calls for: names, Next (from GameStatus; a
// finished game's outcome from its fleets: "W-1" when player two's has no
// holes left, "W-2" when player one's has none, else "DEL") and Guesses.
// Tag is left as it is.
struct GameRecord;
void EntryFromRecord(const GameRecord& g, IndexEntry* e);

// Reads the whole index (a missing file reads as empty; at most the first
// 100 entries). GameCount counts whole entries only: a torn last entry is not
// read (the next new game's entry overwrites it).
void ReadIndex();
// Writes entry Game.GameNumber as its record, leaving the others untouched.
void WriteIndexEntry();
// New-game numbering, under an exclusive lock on the index file so that
// two nodes never get the same number: LockIndex, ReadIndex, AllotGameNumber,
// ..., WriteIndexEntry, UnlockIndex.
// The lock is held on a descriptor of its own; ReadIndex and WriteIndexEntry
// open theirs without a lock. A lock held by another node is error 70
// (kErrLocked): the door's handler waits it out once the door expects it
// (the set-up sets the door's marker first).
// Returns kOk, or kErrLocked when the handler let a lock still held pass.
int LockIndex();
void UnlockIndex();  // nothing when not locked
// True and Game.GameNumber set when there is room (GameCount + 1 is not above
// MaxGames nor 100); the entry is filled with Tag 0 and GameCount counts it.
// False when there is none: GameCount stays as it was read.
bool AllotGameNumber(const std::string& caller_name);
// Draws Tag of entry Game.GameNumber (unchanged when GameCount is 1).
void DrawTag();

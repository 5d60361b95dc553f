// The game index SALVO.NDX.
#include "store/gameindex.h"

#include <cmath>

#include "platform/rterror.h"
#include "store/currentgame.h"

GameIndex Index;

namespace {

// Entry layout (59 bytes; texts left-justified, blank-padded, cut to
// their width; the integer 2-byte little-endian signed):
//   offset  width  field
//        0     25  Player1
//       25     25  Player2
//       50      3  Next     "---", "PL1", "PL2", "W-1", "W-2", "DEL"
//       53      4  Guesses  "0", later the count with a leading blank
//       57      2  Tag
constexpr int kNextWidth = 3;
constexpr int kGuessesWidth = 4;

// The index file of a save, locked from LockIndex to UnlockIndex. While a
// game is held for a turn it stays open between the turn's saves (unlocked:
// other doors read and write their entries meanwhile), so that each save
// only locks it again; it is closed with the game file (CloseKeptIndex).
// No maintenance run can replace it meanwhile: a run stops at the game file
// this door holds, before it changes anything.
env::File indexFile;
bool indexLocked = false;

void PutText(unsigned char*& p, const std::string& s, int width) {
  for (int i = 0; i < width; ++i) {
    *p++ = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[i]) : ' ';
  }
}

std::string GetField(const unsigned char*& p, int width) {
  std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(width));
  p += width;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

void EncodeIndexEntry(const IndexEntry& e, unsigned char out[kIndexEntryLength]) {
  unsigned char* p = out;
  PutText(p, e.Player1, kNameWidth);
  PutText(p, e.Player2, kNameWidth);
  PutText(p, e.Next, kNextWidth);
  PutText(p, e.Guesses, kGuessesWidth);
  uint16_t u = static_cast<uint16_t>(e.Tag);
  *p++ = static_cast<unsigned char>(u & 0xFF);
  *p++ = static_cast<unsigned char>(u >> 8);
}

void DecodeIndexEntry(const unsigned char in[kIndexEntryLength], IndexEntry* e) {
  const unsigned char* p = in;
  e->Player1 = GetField(p, kNameWidth);
  e->Player2 = GetField(p, kNameWidth);
  e->Next = GetField(p, kNextWidth);
  e->Guesses = GetField(p, kGuessesWidth);
  e->Tag = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

std::string NextOf(const GameRecord& g) {
  switch (g.GameStatus) {
    case kWaitingForTwo: return "---";
    case kOneToMove: return "PL1";
    case kTwoToMove: return "PL2";
    default: return g.HolesLeft2 == 0 ? "W-1" : g.HolesLeft1 == 0 ? "W-2" : "DEL";
  }
}

std::string NextToMove(int seat) { return seat == 2 ? "PL2" : "PL1"; }

void EntryFromRecord(const GameRecord& g, IndexEntry* e) {
  e->Player1 = g.Player1Name;
  e->Player2 = g.Player2Name;
  e->Guesses = g.GuessCount > 0 ? " " + std::to_string(g.GuessCount) : "0";
  e->Next = NextOf(g);
}

int OpenIndexFile(env::File& f, env::Access access, env::Lock lock, env::Create create,
                  double wait_secs) {
  double deadline = env::MonotonicSeconds() + wait_secs;
  // Each pass that finds the file replaced means a maintenance run renamed
  // a new index in; that does not go on for long.
  // A file server tells of a file it no longer has (replaced on another
  // machine while this one had it open) as a stale handle: that too is a
  // replaced index, taken again by its name.
  for (int replaced = 0;; ++replaced) {
    // The file kept open for a turn (see indexFile) is the one named.
    const bool kept = env::IsOpen(f);
    int rc = kept ? kOk : env::Open(f, kIndexFile, access, env::Lock::None, create);
    if (rc == kErrStale && replaced < 50) continue;
    if (rc != kOk || lock == env::Lock::None) return rc;
    // The wait is for the lock on this file, which may be replaced meanwhile.
    // Another door holds it for a read or a write, a few milliseconds: tries
    // close together at first catch it as it goes, then they thin out for a
    // hold that lasts (a maintenance run).
    rc = env::LockOpen(f, lock);
    for (double pause = 0.001; rc == kErrLocked && env::MonotonicSeconds() < deadline;) {
      env::SleepSeconds(pause);
      pause = pause * 1.5 < 0.02 ? pause * 1.5 : 0.02;
      rc = env::LockOpen(f, lock);
    }
    bool same = kept;
    if (rc == kOk && !kept) rc = env::StillNamed(f, &same);
    if (rc == kOk && same) return kOk;
    int closed = env::Close(f);
    if (rc != kOk && rc != kErrStale) return rc;
    if (closed != kOk && closed != kErrStale) return closed;
    if (replaced >= 50) return kErrStale;
  }
}

namespace {

std::string NameOrNone(const std::string& name) { return name.empty() ? "**" : name; }

// The entry's Guesses as a number; -1 when it holds none.
int GuessesNumber(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos || text[i] < '0' || text[i] > '9') return -1;
  int n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

}  // namespace

bool RecordFitsEntry(const GameRecord& g, const IndexEntry& e) {
  if (NameOrNone(e.Player1) != NameOrNone(g.Player1Name)) return false;
  const std::string p2 = NameOrNone(e.Player2);
  if (p2 != "**" && p2 != NameOrNone(g.Player2Name)) return false;
  if (g.GuessCount < GuessesNumber(e.Guesses)) return false;
  if ((e.Next == "PL1" || e.Next == "PL2") && g.GameStatus == kWaitingForTwo) return false;
  if ((e.Next == "W-1" || e.Next == "W-2" || e.Next == "DEL") && g.GameOver != 1) return false;
  return true;
}

void ReadIndex() {
  env::File own;
  env::File& f = indexLocked ? indexFile : own;
  if (!indexLocked) {
    // No index yet (kErrNotFound) reads as no games, not as an error.
    int rc = CheckedMayBeMissing([&] {
      return OpenIndexFile(f, env::Access::Read, env::Lock::Shared, env::Create::No, kIndexWaitSecs);
    });
    if (rc != kOk) {
      Index.GameCount = 0;
      Index.ReadFrom = env::FileLook{};
      return;
    }
  }
  Checked([&] { return env::LookOf(f, &Index.ReadFrom); });
  // One read of as much as the table takes: only whole entries count, a
  // torn last entry is left for the next new game's entry to overwrite,
  // and entries beyond the table are not read.
  unsigned char buf[kIndexSize * kIndexEntryLength];
  size_t got = 0;
  Checked([&] { return env::ReadAt(f, 0, buf, sizeof buf, &got); });
  const int count = static_cast<int>(got / kIndexEntryLength);
  for (int n = 1; n <= count; ++n) DecodeIndexEntry(buf + (n - 1) * kIndexEntryLength, &Index.Entry[n]);
  Index.GameCount = static_cast<int16_t>(count);
  if (!indexLocked) Checked([&] { return env::Close(f); });
}

namespace {

// The index file now, against the one last read: both missing, or the
// same file (its handle tells it from one given its inode number since).
bool AsRead(const env::File& f, int opened) {
  env::FileLook now;
  if (opened == kOk) Checked([&] { return env::LookOf(f, &now); });
  if (!now.found || !Index.ReadFrom.found) return now.found == Index.ReadFrom.found;
  return env::SameLook(now, Index.ReadFrom);
}

}  // namespace

bool IndexStillAsRead() {
  if (indexLocked) return true;  // read under this lock
  if (GameHeldForTurn()) {
    // A maintenance run stops at the game this door holds: none is under
    // way that could still replace the index, and the open, by the name,
    // finds the file the name has now. It stays open for the turn's saves.
    if (!env::IsOpen(indexFile)) {
      const int rc = env::Open(indexFile, kIndexFile, env::Access::ReadWrite, env::Lock::None, env::Create::No);
      if (rc == kOk || rc == kErrNotFound) return AsRead(indexFile, rc);
    } else {
      return AsRead(indexFile, kOk);
    }
  }
  // Else a run may be under way: the shared lock waits for its end.
  env::File f;
  int rc = CheckedMayBeMissing([&] {
    return OpenIndexFile(f, env::Access::Read, env::Lock::Shared, env::Create::No, kIndexWaitSecs);
  });
  const bool same = AsRead(f, rc);
  if (rc == kOk) Checked([&] { return env::Close(f); });
  return same;
}

void WriteIndexEntry() {
  int n = Game.GameNumber;
  if (n < 1 || n > kIndexSize) return;
  unsigned char buf[kIndexEntryLength];
  EncodeIndexEntry(Index.Entry[n], buf);
  env::File own;
  env::File& f = indexLocked ? indexFile : own;
  if (!indexLocked && Checked([&] {
        return OpenIndexFile(f, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::IfMissing,
                             kIndexWaitSecs);
      }) != kOk) {
    return;
  }
  Checked([&] { return env::WriteRecord(f, n, kIndexEntryLength, buf); });
  if (!indexLocked) Checked([&] { return env::Close(f); });
}

int LockIndex(double short_hold_secs) {
  if (indexLocked) return kOk;
  // The first try waits out other doors' moments with the index; the
  // handler's retries, after its own delay, only a reader's moment.
  double wait = short_hold_secs;
  const int rc = Checked([&] {
    const int r = OpenIndexFile(indexFile, env::Access::ReadWrite, env::Lock::Exclusive,
                                env::Create::IfMissing, wait);
    wait = kIndexLockWaitSecs;
    return r;
  });
  indexLocked = rc == kOk && env::IsOpen(indexFile);
  return rc;
}

void UnlockIndex() {
  if (!indexLocked) return;
  indexLocked = false;
  if (!GameHeldForTurn()) {
    Checked([&] { return env::Close(indexFile); });
    return;
  }
  // Kept open for the turn's next save: what this save wrote goes to the
  // file system now (a failed write is reported here, as the close would),
  // before the lock lets other doors read it.
  Checked([&] { return env::Flush(indexFile); });
  Checked([&] { return env::Unlock(indexFile); });
}

void CloseKeptIndex() {
  if (indexLocked || !env::IsOpen(indexFile)) return;
  Checked([&] { return env::Close(indexFile); });
}

bool AllotGameNumber(const std::string& caller_name) {
  int limit = Index.MaxGames < kIndexSize ? Index.MaxGames : kIndexSize;
  if (Index.GameCount + 1 > limit) return false;  // no room; GameCount as read
  Index.GameCount = static_cast<int16_t>(Index.GameCount + 1);
  Game.GameNumber = Index.GameCount;
  IndexEntry& e = Index.Entry[Index.GameCount];
  e.Player1 = caller_name;
  e.Player2 = "**";
  e.Next = "---";
  e.Guesses = "0";
  e.Tag = 0;
  return true;
}

void DrawTag() {
  if (Index.GameCount == 1) return;
  int n = Game.GameNumber;
  if (n < 1 || n > kIndexSize) return;
  env::SeedRandomFromTime();
  Index.Entry[n].Tag = static_cast<int16_t>(1 + std::lround(env::Random01()));
}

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

// The lock of a new game's save, held from LockIndex to UnlockIndex.
env::File lockHandle;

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

void EntryFromRecord(const GameRecord& g, IndexEntry* e) {
  e->Player1 = g.Player1Name;
  e->Player2 = g.Player2Name;
  e->Guesses = g.GuessCount > 0 ? " " + std::to_string(g.GuessCount) : "0";
  switch (g.GameStatus) {
    case 0: e->Next = "---"; break;
    case 1: e->Next = "PL1"; break;
    case 2: e->Next = "PL2"; break;
    default: e->Next = g.HolesLeft2 == 0 ? "W-1" : g.HolesLeft1 == 0 ? "W-2" : "DEL"; break;
  }
}

void ReadIndex() {
  env::File f;
  // No index yet (kErrNotFound) reads as no games, not as an error.
  int rc = CheckedMayBeMissing([&] {
    return env::Open(f, kIndexFile, env::Access::Read, env::Lock::None, env::Create::No);
  });
  if (rc != kOk) {
    Index.GameCount = 0;
    return;
  }
  int64_t size = 0;
  Checked([&] { return env::Size(f, &size); });
  // Only whole entries count: a torn last entry is left for the next new
  // game's entry to overwrite. Entries beyond the table are not read.
  int64_t count = size / kIndexEntryLength;
  if (count > kIndexSize) count = kIndexSize;
  unsigned char buf[kIndexSize * kIndexEntryLength];
  size_t got = 0;
  if (count > 0) {
    Checked([&] {
      return env::ReadAt(f, 0, buf, static_cast<size_t>(count) * kIndexEntryLength, &got);
    });
  }
  count = static_cast<int64_t>(got / kIndexEntryLength);
  for (int n = 1; n <= count; ++n) DecodeIndexEntry(buf + (n - 1) * kIndexEntryLength, &Index.Entry[n]);
  Index.GameCount = static_cast<int16_t>(count);
  Checked([&] { return env::Close(f); });
}

void WriteIndexEntry() {
  int n = Game.GameNumber;
  if (n < 1 || n > kIndexSize) return;
  unsigned char buf[kIndexEntryLength];
  EncodeIndexEntry(Index.Entry[n], buf);
  env::File f;
  if (Checked([&] {
        return env::Open(f, kIndexFile, env::Access::ReadWrite, env::Lock::None,
                         env::Create::IfMissing);
      }) != kOk) {
    return;
  }
  Checked([&] { return env::WriteRecord(f, n, kIndexEntryLength, buf); });
  Checked([&] { return env::Close(f); });
}

int LockIndex() {
  if (env::IsOpen(lockHandle)) return kOk;
  return Checked([&] {
    return env::Open(lockHandle, kIndexFile, env::Access::ReadWrite, env::Lock::Exclusive,
                     env::Create::IfMissing);
  });
}

void UnlockIndex() {
  if (!env::IsOpen(lockHandle)) return;
  Checked([&] { return env::Close(lockHandle); });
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

// The game index: any bytes as SALVO.NDX read as the whole entries they hold
// (at most 100), each of which encodes back to its own 59 bytes, so that
// WriteIndexEntry never changes another game's entry by rewriting it.
#include <cstring>

#include "platform/rterror.h"
#include "store/gameindex.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::EnterScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::WriteFile(kIndexFile, data, size);
  ReadIndex();
  size_t whole = size / kIndexEntryLength;
  if (whole > static_cast<size_t>(kIndexSize)) whole = kIndexSize;
  FUZZ_CHECK(Index.GameCount == static_cast<int>(whole));
  for (int n = 1; n <= Index.GameCount; ++n) {
    const IndexEntry& e = Index.Entry[n];
    FUZZ_CHECK(e.Player1.size() <= 25 && e.Player2.size() <= 25 && e.Next.size() <= 3 && e.Guesses.size() <= 4);
    unsigned char out[kIndexEntryLength];
    EncodeIndexEntry(e, out);
    FUZZ_CHECK(std::memcmp(out, data + (n - 1) * kIndexEntryLength, kIndexEntryLength) == 0);
  }
  return 0;
}

// The configuration reader: any bytes as SALVO.CFG read item by item as the
// door and the maintenance run read them. Every item is on one line, without
// the blanks around it, every read moves on, and the reading ends; line 5
// is a character set or is refused.
#include "doorio/internal.h"
#include "platform/env.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::EnterScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::WriteFile("SALVO.CFG", data, size);
  env::TextIn t;
  FUZZ_CHECK(env::OpenTextIn(t, "SALVO.CFG") == kOk);
  size_t items = 0;
  for (;;) {
    std::string item;
    int rc = env::ReadItem(t, &item);
    if (rc == kErrPastEnd) break;
    FUZZ_CHECK(rc == kOk);
    FUZZ_CHECK(++items <= size);  // each item takes at least one byte
    FUZZ_CHECK(item.find('\r') == std::string::npos && item.find('\n') == std::string::npos);
    FUZZ_CHECK(item.empty() || (item.back() != ' ' && item.back() != '\t'));
    if (items == 5) {
      CharSet cs;
      bool detect = false;
      if (doorio::ParseCharset(item, &cs, &detect)) {
        FUZZ_CHECK(cs == CharSet::CP437 || cs == CharSet::UTF8 || cs == CharSet::ASCII);
        FUZZ_CHECK(!detect || cs == CharSet::CP437);
      }
    }
  }
  FUZZ_CHECK(env::AtEnd(t));
  env::CloseTextIn(t);

  // The same file line by line (the instruction file and the score file).
  FUZZ_CHECK(env::OpenTextIn(t, "SALVO.CFG") == kOk);
  size_t lines = 0, bytes = 0;
  while (!env::AtEnd(t)) {
    std::string line;
    FUZZ_CHECK(env::ReadLine(t, &line) == kOk);
    FUZZ_CHECK(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
    bytes += line.size();
    FUZZ_CHECK(++lines <= size);
  }
  FUZZ_CHECK(bytes <= size);
  env::CloseTextIn(t);
  return 0;
}

// The drop files: any bytes under each of the three names are read and
// parsed without harm, agree with parsing the lines as split here, and a
// file that is taken gives a caller within the limits.
#include "doorio/internal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Lines as a text file holds them: CR LF, LF or CR end a line; a last line
// without an end counts; at most 200 are read.
std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string cur;
  size_t i = 0;
  while (i < s.size() && lines.size() < 200) {
    char c = s[i++];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i < s.size() && s[i] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
      if (i == s.size()) lines.push_back(cur);
    }
  }
  return lines;
}

bool Same(const doorio::DropInfo& a, const doorio::DropInfo& b) {
  return a.RealName == b.RealName && a.Alias == b.Alias && a.Minutes == b.Minutes && a.Ansi == b.Ansi &&
         a.CommType == b.CommType && a.Handle == b.Handle && a.Node == b.Node;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::EnterScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = SplitLines(text);
  for (const char* name : kNames) {
    fz::WriteFile(name, data, size);
    doorio::DropInfo read, parsed;
    std::string why_read, why_parsed;
    bool ok = doorio::ReadDropFile(name, &read, &why_read);
    bool ok2 = doorio::ParseDropLines(doorio::DropFormatOf(name), lines, &parsed, &why_parsed);
    FUZZ_CHECK(ok == ok2);
    if (!ok) {
      FUZZ_CHECK(!why_read.empty() && why_read == why_parsed);
      continue;
    }
    FUZZ_CHECK(Same(read, parsed));
    FUZZ_CHECK(read.Minutes >= 0 && read.Minutes <= 1440);
    FUZZ_CHECK(read.Ansi == 0 || read.Ansi == 1);
    std::string who = doorio::PlayingName(read);
    FUZZ_CHECK(who == read.Alias || who == read.RealName);
    std::string first = doorio::FirstWord(who);
    FUZZ_CHECK(first.find(' ') == std::string::npos && who.find(first) != std::string::npos);
  }
  return 0;
}

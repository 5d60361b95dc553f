// The caller's keys: any bytes, through the telnet filter (on a socket),
// the filter of the terminal's answer to where its cursor is, the Enter
// folding, the key decoder and the line editor, in each character
// set. No line ever holds a control character, ESC, DEL or 0xFF or more than
// 78 characters, and nothing echoed back is a control the caller could use
// on another caller's screen.
#include "doorio/internal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool CleanEcho(const std::string& s) {
  for (unsigned char c : s) {
    if (c == '\r' || c == '\n' || c == '\b') continue;
    if (c < 0x20 || c == 0x7F || c == 0xFF) return false;
  }
  return true;
}

bool CleanLine(const std::string& s, CharSet cs) {
  if (s.size() > doorio::kMaxInput) return false;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F || c == 0xFF) return false;
    if (cs == CharSet::ASCII && c >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the line: the character set and telnet or not.
  const CharSet cs = data[0] % 3 == 0 ? CharSet::CP437 : data[0] % 3 == 1 ? CharSet::UTF8 : CharSet::ASCII;
  const bool telnet = (data[0] & 4) != 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (telnet) {
    doorio::TelnetIn t;
    std::string filtered;
    // In two pieces, as a socket may deliver them.
    size_t half = bytes.size() / 2;
    doorio::TelnetFilter(t, bytes.substr(0, half), &filtered);
    doorio::TelnetFilter(t, bytes.substr(half), &filtered);
    bytes = filtered;
  }
  if (data[0] & 8) {
    // While the door waits for the terminal's answer to where its cursor
    // is: the answer, if any, is taken out, and nothing else is lost.
    doorio::CursorReport r;
    r.armed = true;
    std::string passed;
    size_t third = bytes.size() / 3;
    doorio::FilterReport(r, bytes.substr(0, third), 0, &passed);
    doorio::FilterReport(r, bytes.substr(third), 0.5, &passed);
    FUZZ_CHECK(r.held.empty() || r.armed);
    doorio::ReleaseHeld(r, 2.0, 1.0, &passed);
    FUZZ_CHECK(r.held.empty());
    FUZZ_CHECK(r.came ? passed.size() < bytes.size() : passed == bytes);
    FUZZ_CHECK(!r.came || (r.row == 0) == (r.col == 0));
    bytes = passed;
  }
  doorio::EnterFold fold;
  std::string keys;
  doorio::FoldEnter(fold, bytes, &keys);

  doorio::KeyDecoder dec;
  doorio::LineEditor ed;
  size_t shown = 0;  // characters of the line the echo has put on the screen
  for (char ch : keys) {
    doorio::Key k = doorio::DecodeKey(dec, static_cast<unsigned char>(ch), cs);
    std::string echo;
    doorio::EditLine(ed, k, &echo);
    FUZZ_CHECK(CleanEcho(echo));
    FUZZ_CHECK(CleanEcho(doorio::Translate(echo, cs)));
    for (size_t i = 0; i < echo.size(); ++i) {
      if (echo.compare(i, 3, "\b \b") == 0) {
        FUZZ_CHECK(shown > 0);
        --shown;
        i += 2;
      } else if (echo[i] != '\r' && echo[i] != '\n') {
        ++shown;
      }
    }
    FUZZ_CHECK(CleanLine(ed.line, cs));
    if (ed.done) {
      FUZZ_CHECK(shown == ed.line.size());
      ed = doorio::LineEditor{};
      shown = 0;
    } else {
      FUZZ_CHECK(shown == ed.line.size());
    }
  }
  return 0;
}

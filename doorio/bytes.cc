// The byte layer between the line and the keys: telnet on a socket, the
// terminal's answer to where its cursor is, and the forms of Enter that
// terminals and telnet clients send.
#include "doorio/internal.h"

namespace doorio {

namespace {
constexpr unsigned char kIAC = 255, kSB = 250, kSE = 240, kWILL = 251, kDONT = 254;
enum { kData, kCommand, kOption, kSub, kSubIAC };
}  // namespace

void TelnetFilter(TelnetIn& t, const std::string& in, std::string* out) {
  for (char ch : in) {
    unsigned char b = static_cast<unsigned char>(ch);
    switch (t.state) {
      case kData:
        if (b == kIAC) t.state = kCommand;
        else out->push_back(ch);
        break;
      case kCommand:
        if (b == kIAC) {
          out->push_back(ch);
          t.state = kData;
        } else if (b >= kWILL && b <= kDONT) {
          t.state = kOption;
        } else if (b == kSB) {
          t.state = kSub;
        } else if (b < kSE) {
          out->push_back(ch);  // no command: a 255 typed through a pass-through
          t.state = kData;
        } else {
          t.state = kData;  // a two-byte command (NOP, AYT, GA ...)
        }
        break;
      case kOption:
        t.state = kData;
        break;
      case kSub:
        if (b == kIAC) t.state = kSubIAC;
        break;
      case kSubIAC:
        t.state = b == kSE ? kData : kSub;
        break;
    }
  }
}

std::string ForSocket(const std::string& data) {
  std::string out = data;
  for (char& c : out)
    if (static_cast<unsigned char>(c) == kIAC) c = ' ';
  return out;
}

namespace {

constexpr unsigned char kESC = 0x1B;
// ESC [ and two numbers of four digits leave room to spare; anything
// longer is no answer.
constexpr size_t kMaxReport = 16;

// What may stand in a control sequence: parameter and intermediate bytes
// (0x20-0x3F), then a final byte (0x40-0x7E); and in a garbled answer,
// any of them anywhere before its R.
bool Printable(unsigned char b) { return b >= 0x20 && b <= 0x7E; }
bool Final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// Whether what is held after ESC [ has already gone past a final byte:
// then it was no key's sequence but a garbled answer still to end.
bool PastFinal(const std::string& held) {
  for (size_t i = 2; i < held.size(); ++i)
    if (Final(static_cast<unsigned char>(held[i]))) return true;
  return false;
}

int Number(const std::string& s) {
  if (s.empty() || s.size() > 4) return 0;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// "row;col", both from 1; anything else is garbled (0, 0).
void ReadPosition(const std::string& params, int* row, int* col) {
  *row = *col = 0;
  size_t semi = params.find(';');
  if (semi == std::string::npos) return;
  int r = Number(params.substr(0, semi)), c = Number(params.substr(semi + 1));
  if (r > 0 && c > 0) {
    *row = r;
    *col = c;
  }
}

void Hold(CursorReport& r, char ch, double now) {
  r.held.assign(1, ch);
  r.heldSince = now;
}

}  // namespace

void FilterReport(CursorReport& r, const std::string& in, double now, std::string* out) {
  for (size_t i = 0; i < in.size(); ++i) {
    char ch = in[i];
    unsigned char b = static_cast<unsigned char>(ch);
    if (!r.armed) {
      out->push_back(ch);
      continue;
    }
    if (r.held.empty()) {
      if (b == kESC) Hold(r, ch, now);
      else out->push_back(ch);
      continue;
    }
    if (r.held.size() == 1) {
      if (b == '[') {
        r.held.push_back(ch);
        continue;
      }
    } else if (b == 'R') {
      // Whatever comes between ESC [ and R is the answer: a garbled one is
      // swallowed too, and tells nothing.
      ReadPosition(r.held.substr(2), &r.row, &r.col);
      r.came = true;
      r.armed = false;
      r.held.clear();
      continue;
    } else if (Printable(b) && r.held.size() < kMaxReport) {
      bool keyEnds = Final(b) && !PastFinal(r.held) && i + 1 == in.size();
      r.held.push_back(ch);
      // A key's sequence (an arrow key, ESC [ A) ends its read, since a
      // terminal sends each key in one write; what runs on past a final
      // byte in the same read, or after it, is held until its R.
      if (!keyEnds) continue;
      *out += r.held;
      r.held.clear();
      continue;
    }
    // No answer after all (a lone ESC, a key, something too long): the
    // caller typed it.
    *out += r.held;
    r.held.clear();
    if (b == kESC) Hold(r, ch, now);
    else out->push_back(ch);
  }
}

bool ReleaseHeld(CursorReport& r, double now, double limit, std::string* out) {
  if (r.held.empty() || now - r.heldSince < limit) return false;
  *out += r.held;
  r.held.clear();
  return true;
}

void FoldEnter(EnterFold& e, const std::string& in, std::string* out) {
  for (char ch : in) {
    if (e.afterCR) {
      e.afterCR = false;
      if (ch == '\n' || ch == '\0') continue;
    }
    if (ch == '\r') {
      out->push_back('\r');
      e.afterCR = true;
    } else if (ch == '\n') {
      out->push_back('\r');
    } else {
      out->push_back(ch);
    }
  }
}

}  // namespace doorio

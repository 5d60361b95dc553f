// The byte layer between the line and the keys: telnet on a socket, and the
// forms of Enter that terminals and telnet clients send.
#include "door/doorio/internal.h"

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

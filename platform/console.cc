// The maintenance console (console.h); whether standard output is a terminal,
// and whether it takes UTF-8, each system answers (console_posix.cc,
// console_win.cc).
#include "platform/console.h"

#include <cstdio>

#include "platform/console_internal.h"
#include "platform/cp437.h"

namespace console {

namespace {
int tty = -1;
bool utf8 = false;  // the terminal takes UTF-8
int current = -1;

void Raw(const std::string& s) {
  fwrite(s.data(), 1, s.size(), stdout);
}

bool DrivesTheTerminal(unsigned char c) {
  return c == '\a' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == 0x1B;
}

void Text(const std::string& cp437) {
  if (!utf8) {
    Raw(cp437);
    return;
  }
  std::string out;
  for (char ch : cp437) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (DrivesTheTerminal(c)) out.push_back(ch);
    else cp437::AppendUtf8(&out, cp437::kUnicode[c]);
  }
  Raw(out);
}
}  // namespace

void Init() {
  tty = detail::SetUpOutput() ? 1 : 0;
  utf8 = tty == 1 && detail::TerminalTakesUtf8();
  current = -1;
}

bool IsTerminal() {
  if (tty < 0) Init();
  return tty == 1;
}

void Colour(int c) {
  if (!IsTerminal() || c == current || c < 0 || c > 15) return;
  current = c;
  // IBM order (blue=1, green=2, cyan=3, red=4 ...) to ANSI order.
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  char buf[24];
  snprintf(buf, sizeof buf, "\x1b[0;%s%dm", c >= 8 ? "1;" : "", 30 + ansi[c & 7]);
  Raw(buf);
}

void Print(const std::string& text) { Text(text); }

void PrintLine(const std::string& text) {
  Text(text);
  Raw("\n");
}

void Bell() {
  if (IsTerminal()) Raw("\a");
}

void Clear() {
  if (IsTerminal()) Raw("\x1b[2J\x1b[H");
}

void Locate(int row, int col) {
  if (!IsTerminal()) return;
  char buf[24];
  snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, col);
  Raw(buf);
}

void Flush() { fflush(stdout); }

void ShowProgress() {
  if (IsTerminal()) fflush(stdout);
}

}  // namespace console

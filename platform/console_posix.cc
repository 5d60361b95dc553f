#include "platform/console.h"

#include <unistd.h>

#include <cstdio>

namespace console {

namespace {
int tty = -1;
int current = -1;

void Raw(const std::string& s) {
  fwrite(s.data(), 1, s.size(), stdout);
}
}  // namespace

void Init() {
  tty = isatty(STDOUT_FILENO) ? 1 : 0;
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

void Print(const std::string& text) { Raw(text); }

void PrintLine(const std::string& text) {
  Raw(text);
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

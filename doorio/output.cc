// Output to the caller: OutLine in its colour and one-shot attributes,
// collected in one buffer so that a whole screen goes out in one write.
#include "doorio/internal.h"

namespace doorio {

Registers Reg;
OutState Out;

namespace {

constexpr size_t kFlushAt = 32768;  // a screen is far less; only a runaway listing gets here

int ValidColour(int c) { return c >= 1 && c <= 7 ? c : 7; }

void NoteSent(const std::string& bytes) {
  size_t nl = bytes.rfind('\n');
  if (nl == std::string::npos) Out.tail += bytes;
  else Out.tail = bytes.substr(nl + 1);
}

// Bright colour c (1 red ... 7 white), blinking or not. Sent only when the
// terminal shows something else.
void SetAttr(int colour, int blink) {
  if (Out.term.colour == colour && Out.term.blink == blink) return;
  std::string sgr = "\x1b[0;1;";
  if (blink) sgr += "5;";
  sgr += "3";
  sgr += static_cast<char>('0' + colour);
  sgr += "m";
  AddRaw(sgr);
  Out.term.colour = colour;
  Out.term.blink = blink;
}

// Where the letter of the first "[X]" stands, or npos.
size_t HiliteAt(const std::string& s) {
  for (size_t i = 0; i + 2 < s.size(); ++i)
    if (s[i] == '[' && s[i + 2] == ']' && s[i + 1] != ' ') return i + 1;
  return std::string::npos;
}

}  // namespace

size_t VisibleLength(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x20) ++n;
  return n;
}

void AddRaw(const std::string& bytes) {
  Out.buf += bytes;
  NoteSent(bytes);
  if (Out.buf.size() >= kFlushAt) FlushOutput();
}

void AddText(const std::string& cp437) { AddRaw(Translate(cp437, Door.Charset)); }

void AddLineEnd() { AddRaw("\r\n"); }

void RenderOutLine() {
  bool ansi = Door.ColourOn == 1;
  // With colour off the terminal's attribute is no longer tracked, so that
  // turning colour on again sends it afresh.
  if (!ansi) Out.term = TermAttr{};
  std::string text = Reg.OutLine;
  if (Reg.BeepFlag) AddRaw("\a");
  if (Reg.CentreLine) {
    size_t len = VisibleLength(text);
    if (len < 80) text = std::string((80 - len) / 2, ' ') + text;
  }
  if (!text.empty()) {
    int colour = ValidColour(Reg.TextColour);
    int blink = Reg.BlinkFlag ? 1 : 0;
    size_t at = Reg.HiliteColour == 15 ? HiliteAt(text) : std::string::npos;
    if (!ansi) {
      AddText(text);
    } else if (at == std::string::npos) {
      SetAttr(colour, blink);
      AddText(text);
    } else {
      SetAttr(colour, blink);
      AddText(text.substr(0, at));
      SetAttr(7, blink);  // bright white
      AddText(text.substr(at, 1));
      SetAttr(colour, blink);
      AddText(text.substr(at + 1));
    }
    if (ansi && blink) SetAttr(colour, 0);
  }
  Reg.OutLine.clear();
  Reg.CentreLine = 0;
  Reg.BeepFlag = 0;
  Reg.BlinkFlag = 0;
  Reg.HiliteColour = 0;
}

void FlushOutput() {
  if (Out.buf.empty()) return;
  if (Line.dead) {
    Out.buf.clear();
    return;
  }
  std::string bytes = Line.socket ? ForSocket(Out.buf) : Out.buf;
  Out.buf.clear();
  SendBytes(bytes);
}

void SayLine(const std::string& text) {
  if (!Out.tail.empty()) AddLineEnd();
  AddText(text);
  AddLineEnd();
}

}  // namespace doorio

using namespace doorio;

void DoorPrintLine() {
  UpdateMinutes();
  CheckSignals();
  RenderOutLine();
  AddLineEnd();
}

void DoorPrint() {
  UpdateMinutes();
  CheckSignals();
  RenderOutLine();
}

void DoorPrompt() {
  UpdateMinutes();
  CheckSignals();
  RenderOutLine();
}

void DoorClearScreen() {
  CheckSignals();
  AddRaw(Door.ColourOn == 1 ? "\x1b[2J\x1b[H" : "\x0c");
  Out.tail.clear();
}

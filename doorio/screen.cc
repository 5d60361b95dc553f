// The screen calls on top of the door library's operations: each is the
// library's own sequence underneath (the registers set, then DoorPrintLine,
// DoorPrint or DoorPrompt), so a colour chosen stays in force in
// Reg.TextColour and every output empties OutLine and clears the one-shot
// flags.
#include "doorio/screen.h"

#include <cstdio>

#include "doorio/internal.h"
#include "text/text.h"

using doorio::Reg;

namespace {

// What every output starts with: its text, its colour (when one is
// chosen) and its one-shot flags in the registers. The text loses
// its control characters and escape sequences here, as typed input does:
// names, messages and dates come from game and index files that a damaged
// or crafted file could fill with ESC, BEL or NUL for other callers'
// terminals. The door's own colours and bell go by the flags, never in
// the text.
void Load(const std::string& text, int colour, unsigned attrs) {
  if (colour != kInForce) Reg.TextColour = colour;
  if (attrs & kBell) Reg.BeepFlag = 1;
  if (attrs & kBlink) Reg.BlinkFlag = 1;
  if (attrs & kCentre) Reg.CentreLine = 1;
  if (attrs & kHilite) Reg.HiliteColour = 15;
  Reg.OutLine = (attrs & kAsWritten) ? text : WithoutControls(text);
}

}  // namespace

void Say(const std::string& text, int colour, unsigned attrs) {
  Load(text, colour, attrs);
  DoorPrintLine();
}

void SayPart(const std::string& text, int colour, unsigned attrs) {
  Load(text, colour, attrs);
  DoorPrint();
}

void Blank() {
  Reg.OutLine.clear();
  DoorPrintLine();
}

void SayPieces(std::initializer_list<Piece> pieces) {
  size_t left = pieces.size();
  for (const Piece& p : pieces) {
    if (--left == 0) Say(p.text, p.colour, p.attrs);
    else SayPart(p.text, p.colour, p.attrs);
  }
}

void Prompt(const std::string& prompt, int colour) {
  Load(prompt, colour, kPlain);
  DoorPrompt();
}

std::string Ask(const std::string& prompt, int colour) {
  Prompt(prompt, colour);
  DoorInputLine();
  // The one place the retry budget of the error rules starts afresh: each
  // line the caller types begins a new one. Without it the limits (10 line
  // errors, 50 waits for a game another node holds) would hold for the
  // whole visit, and a caller who once waited out a busy game would be
  // thrown out at his next short wait. Every line the program reads comes
  // through here.
  Door.RetryCount = 0;
  return Reg.InLine;
}

std::string AskFreeText(const std::string& prompt, int colour) {
  Reg.InputMode = 0;
  return Ask(prompt, colour);
}

bool PageBreak() {
  DoorMore();
  return Reg.InLine != "N";
}

void ReportLine(const std::string& text) {
  Reg.OutLine = text;
  if (Door.DoorLive == 1) {
    DoorPrintLine();
    return;
  }
  const std::string line = Reg.OutLine + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
  Reg.OutLine.clear();
}

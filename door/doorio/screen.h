// The screen writer: one call per line, phrase or question of a screen,
// with the text and its colour as arguments.
//
// Each call is the door library's own sequence underneath (OutLine,
// TextColour and the one-shot flags set, then DoorPrintLine, DoorPrint or
// DoorPrompt), so the shared variables mean what they always meant: a
// colour chosen here stays in force in Door.TextColour for whatever
// follows without a colour of its own, and every output empties OutLine
// and clears the one-shot flags.
//
//   Say("Select an Option:", kCyan);
//   std::string line = Ask("[L]eave Message, ... ? ");
//   SayPieces({{"Here is a message from ", kCyan}, {name, kGreen}});
//
// Every text goes out without control characters and escape sequences
// (whatever file it came from), ANSI on or off; the bell, blinking and
// colours are the attributes' and colours' business.
//
// Every call may end the door (lost carrier, time up) as DoorPrintLine and
// DoorInputLine do; none of them touches a file.
#pragma once

#include <initializer_list>
#include <string>

// The door's colour numbers; kInForce chooses none, the colour in force
// carries on.
enum Colour : int {
  kInForce = 0,
  kRed = 1,
  kGreen = 2,
  kYellow = 3,
  kBlue = 4,
  kMagenta = 5,
  kCyan = 6,
  kWhite = 7,
};

// One-shot attributes of one output (they may be combined with |):
// the bell, blinking, centred on 80 columns, the bracketed letter of a
// menu line in bright white.
enum Attr : unsigned {
  kPlain = 0,
  kBell = 1,
  kBlink = 2,
  kCentre = 4,
  kHilite = 8,
  kAsWritten = 16,  // the sysop's own text (the instructions): no filtering
};

// `text` as a line (DoorPrintLine).
void Say(const std::string& text, int colour = kInForce, unsigned attrs = kPlain);
// `text` with no line end (DoorPrint): the next output continues the line.
void SayPart(const std::string& text, int colour = kInForce, unsigned attrs = kPlain);
// A blank line.
void Blank();

// A piece of a line in its own colour and attributes.
struct Piece {
  std::string text;
  int colour = kInForce;
  unsigned attrs = kPlain;
};
// The pieces one after the other as one line; the last one ends it.
void SayPieces(std::initializer_list<Piece> pieces);

// `prompt` before input (DoorPrompt), no line end.
void Prompt(const std::string& prompt, int colour = kInForce);
// `prompt` (DoorPrompt), then the line typed (DoorInputLine), as the door
// library folds it to upper case; also left in Door.InLine. Each line typed
// starts a new retry budget for the error handler (RetryCount 0).
std::string Ask(const std::string& prompt, int colour = kInForce);
// The same for free text such as a message: the line is kept as typed
// (InputMode 0 for this one read).
std::string AskFreeText(const std::string& prompt, int colour = kInForce);

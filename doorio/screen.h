// The door I/O layer: everything the door says to and hears from the caller,
// and what it learns about the caller and the BBS. This header is its face;
// how a door kit keeps the next output and the line typed (its registers,
// DoorPrintLine and the rest) is the room's own (doorio/internal.h).
//
// The screen calls, one per line, phrase or question of a screen, take the
// text and its colour as arguments:
//   Say("Select an Option:", kCyan);
//   std::string line = Ask("[L]eave Message, ... ? ");
//   SayPieces({{"Here is a message from ", kCyan}, {name, kGreen}});
// A colour chosen stays in force for whatever follows without a colour of
// its own (kInForce); the attributes (the bell, blinking, centring, the
// menu's bright letter) hold for one output only. Every text goes out
// without control characters and escape sequences (whatever file it came
// from), ANSI on or off; the bell, blinking and colours are the
// attributes' and colours' business.
//
// Where the caller comes from: the program's optional argument is the path
// of the BBS's drop file (DOOR32.SYS, DOOR.SYS or DORINFOx.DEF, told by its
// name); without it, configuration line 1; "-L" is a local session for the
// sysop. The transport is standard input/output (raw mode on a terminal),
// or the socket that DOOR32.SYS names (the caller's telnet connection or a
// BBS's pass-through; the BBS has negotiated, so the door sends no telnet
// commands, no NUL after CR and no byte 255, which goes out as a blank).
//
// Text inside the program is code page 437. On the way out it is sent as
// CP437, translated to UTF-8, or reduced to 7-bit ASCII, by configuration
// line 5 ("CP437", "UTF8" or "ASCII"); "AUTO" asks each caller's terminal
// at log-on (DoorOpen) which it shows, and keys come in the same set.
//
// Any call that sends or reads may end the door without returning
// (DoorClose: lost carrier, time up, five minutes without a key, or a caller
// who takes nothing of the output for five minutes, as a lost carrier);
// DoorDelay waits, and ends the door as a lost carrier when the caller hangs
// up meanwhile (except while a save holds the carrier: DoorHoldCarrier).
// None of them touches a game file.
//
// What the caller sees of the kit itself (other rooms' tests rely on these):
//   DoorPause: "[Hit a key]", erased after the key by CR + ESC [K (ANSI on)
//     or CR + 11 blanks + CR (ANSI off).
//   PageBreak: "More (Y/n)? ", erased the same way (CR + 12 blanks + CR with
//     ANSI off).
//   AUTO with ANSI on: DoorOpen's first bytes are the probe, CR, e acute in
//     UTF-8, ESC [6n, CR, ESC [K (nothing of it stays on the screen); the
//     answer ESC [row;col R, within 0.9 s, makes the visit UTF-8 when
//     col is 2 and CP437 otherwise, and CP437 it is without an answer; an
//     answer is never taken as keys, also when it comes later. AUTO with
//     ANSI off: ASCII, and no probe.
//   Line ends are CR LF; with ANSI on colour n is ESC [0;1;3nm (ESC [0;1;5;3nm
//     blinking), sent only when the terminal shows another; clear screen is
//     ESC [2J ESC [H, or a form feed with ANSI off. Input is echoed as typed,
//     backspace as BS blank BS, Enter as CR LF.
//   Time up: "Sorry, your time is up.  Returning you to the BBS . . ."
//   No key for 4 minutes: "Are you still there?  The door ends in one minute
//     without a key."; for 5: "No key for five minutes: returning you to the
//     BBS . . ."
#pragma once

#include <initializer_list>
#include <string>

#include "platform/env.h"

// Exit statuses of the door.
enum DoorExit : int {
  kExitNormal = 0,        // after Q and G
  kExitFatalError = 1,    // a run-time error report
  kExitStartup = 2,       // no drop file, no configuration, bad setting
  kExitLostCarrier = 3,   // end of input, a line error, SIGHUP/SIGTERM, output not taken
  kExitTimeUp = 4,        // the caller's time ran out
  kExitInactive = 5,      // no key for five minutes
};

enum class CharSet { CP437, UTF8, ASCII };

// What the door library knows of the caller, the BBS and the program.
struct DoorVars {
  int ColourOn = 1;  // 1 = ANSI colour and codes on
  // Filled by DoorOpen (the door's start-up then cuts UserFirst to the
  // first word of the name the caller plays under).
  std::string UserName, UserFirst;
  int LocalLogon = 0;  // 1 only for a "-L" session
  int DoorLive = 0;    // 1 once output to the caller works
  std::string BBSName, SysopFirst, SysopLast;
  int MinutesLeft = 0;  // kept current from the wall clock
  CharSet Charset = CharSet::CP437;  // line 5's, or what AUTO found for this caller
  // Set by the program before DoorOpen.
  std::string ProgName, FilePrefix, ProgVersion;
  // Time of day as DoorGetTime leaves it: hh:mm, 24-hour clock.
  std::string TimeNow;
  // Serve the error handler. RetryCount starts afresh after each line the
  // caller types (Ask).
  int RetryCount = 0;
  int ErrorMarker = 0;
  double DelaySecs = 3.0;
  // Configuration stream 1, left by DoorOpen at line 6.
  env::TextIn Config;
  // Exit status DoorClose ends with.
  int ExitCode = kExitNormal;
};
extern DoorVars Door;

// ---- Opening, closing, the caller's time ------------------------------------

// The command line of the door program (kept for DoorOpen).
void DoorSetArgs(int argc, char** argv);

// Reads configuration lines 1 to 5 from SALVO.CFG (leaving it open at line
// 6 in Door.Config), reads the drop file, starts the transport, and with
// AUTO settles the character set (Door.Charset). A missing or unreadable
// drop file or configuration, or a wrong character set, ends the door at
// once with one line on standard error and kExitStartup.
void DoorOpen();

void DoorClearScreen();
void DoorUpperCase(std::string& s);
void DoorTrimRight(std::string& s);
void DoorTrimField(std::string& s);
void DoorPause();  // waits for one key
// Waits DelaySecs; keys typed meanwhile are kept, a hang-up ends the door.
void DoorDelay();
// A stretch that a hang-up must not cut short: a save the caller has been
// told of. From DoorHoldCarrier to the matching DoorReleaseCarrier a line
// that fails or a hang-up signal does not end the door: output goes
// nowhere once the line is gone, and DoorDelay waits out its time. The
// release then ends the door as a lost carrier (holds nest; the outermost
// release decides). A read of the caller's keys ends the door at a hang-up
// as always, held or not: whatever had to be finished is done by then.
void DoorHoldCarrier();
void DoorReleaseCarrier();
void DoorGetTime();  // TimeNow = hh:mm
void DoorHangUp();
// Flushes the output, restores the terminal, closes the line and ends the
// program with Door.ExitCode. Does not return.
[[noreturn]] void DoorClose();

// ---- The screen calls -------------------------------------------------------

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

// `text` as a line.
void Say(const std::string& text, int colour = kInForce, unsigned attrs = kPlain);
// `text` with no line end: the next output continues the line.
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

// `prompt` before input, no line end.
void Prompt(const std::string& prompt, int colour = kInForce);
// `prompt`, then the line typed: echoed as typed, backspace and DEL taken,
// ended at Enter, without control characters and escape sequences, at most
// 78 characters, folded to upper case. Each line typed starts a new retry
// budget for the error handler (RetryCount 0).
std::string Ask(const std::string& prompt, int colour = kInForce);
// The same for free text such as a message: the line is kept as typed.
std::string AskFreeText(const std::string& prompt, int colour = kInForce);
// The page break of a listing ("More (Y/n)? "): false when the caller
// wants no more.
bool PageBreak();

// A line of a report that ends the door (the error handler's): to the
// caller when his line works, otherwise to the local console (standard
// error), as it stands.
void ReportLine(const std::string& text);

// Test build: the variables SALVO_TEST_IDLE_WARN and SALVO_TEST_IDLE_END
// shorten the inactivity limits (seconds) for a whole run,
// SALVO_TEST_DELAY sets DelaySecs (the wait between lock retries), and
// SALVO_TEST_ANSWER_WAIT how long AUTO waits for the terminal's answer.

// Inside the door I/O layer: the pieces its files share with each other and
// with their tests. Nothing outside doorio (and its tests) uses this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doorio/screen.h"

// ---- The door library's registers and their operations ---------------------
// A door kit's way in: the program leaves the next output in the registers,
// then calls an operation, as
//   Reg.OutLine = "Hello"; Reg.TextColour = 6; DoorPrintLine();
// The screen calls (screen.h) are built on these and nothing else uses them.
namespace doorio {

struct Registers {
  // Output: text of the next output (emptied by every output) and its colour
  // (1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white).
  std::string OutLine;
  int TextColour = 7;
  // One-shot settings, cleared by the next output.
  int CentreLine = 0;    // centre the line on 80 columns
  int BeepFlag = 0;      // sound the bell
  int BlinkFlag = 0;     // blink this output
  int HiliteColour = 0;  // 15: the bracketed letter of a menu line in bright white
  // Input.
  std::string InLine;  // the last line typed
  int InputMode = 1;   // 0 keeps the case for the next read only
};
extern Registers Reg;

}  // namespace doorio

void DoorPrintLine();  // OutLine, then a line end
void DoorPrint();      // OutLine, no line end
void DoorPrompt();     // OutLine before input, no line end
// Reads a line into InLine: echoes what is typed, handles backspace and DEL,
// ends at Enter, drops control characters and escape sequences, at most 78
// characters, folds to upper case unless InputMode is 0 (then InputMode
// returns to 1).
void DoorInputLine();
void DoorMore();  // page break; InLine = "N" when the caller wants no more

namespace doorio {

// ---- Drop files (dropfile.cc) ---------------------------------------------

enum class DropFormat { Unknown, Door32, DoorSys, DorInfo };

struct DropInfo {
  std::string RealName;
  std::string Alias;    // "" when the format has none
  int Minutes = 0;      // clamped to 0..1440
  int Ansi = 0;         // 1 = the caller's terminal takes ANSI codes
  int CommType = 0;     // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  int Handle = -1;      // DOOR32.SYS: comm or socket handle
  int Node = 0;
};

// Told by the file's base name, case-insensitively.
DropFormat DropFormatOf(const std::string& path);
// Parses the lines of a drop file (line ends already removed). On failure
// returns false with the reason in *why.
bool ParseDropLines(DropFormat fmt, const std::vector<std::string>& lines, DropInfo* d,
                    std::string* why);
// Finds the file (also under the other case of its base name), reads and
// parses it. On failure returns false with the reason in *why.
bool ReadDropFile(const std::string& path, DropInfo* d, std::string* why);
// The playing name: the alias when it has more than blanks, else the real name.
std::string PlayingName(const DropInfo& d);
// Why a file could not be read, from its run-time error number.
std::string ReasonText(int err);
// First word of a name.
std::string FirstWord(const std::string& name);

// ---- Character sets (charset.cc) --------------------------------------------

// Parses configuration line 5; false for anything else. "AUTO" sets
// *detect (the caller's terminal is asked at log-on, SettleCharset) and
// *cs to CP437, what a terminal that does not tell gets.
bool ParseCharset(const std::string& text, CharSet* cs, bool* detect);
// Code page 437 text to what the caller's terminal is sent.
std::string Translate(const std::string& cp437, CharSet cs);
// The code page 437 byte of a Unicode character, or -1 (only 0x80-0xFF are
// looked up: below that the two agree).
int Cp437FromUnicode(uint32_t cp);

// ---- Byte layer and telnet (bytes.cc) ---------------------------------------

// Incoming telnet: drops commands and negotiations, undoubles IAC IAC. A
// 255 before an ordinary byte (a pass-through socket hands typed 255s over
// as they are) is dropped and the byte kept.
struct TelnetIn {
  int state = 0;
};
// Appends the data bytes of `in` to *out.
void TelnetFilter(TelnetIn& t, const std::string& in, std::string* out);
// Bytes for a socket: 255 (a no-break space in code page 437) becomes a
// blank, so that no byte is ever taken for a telnet command, by a telnet
// client or by a BBS passing the bytes on; nothing else changes.
std::string ForSocket(const std::string& data);

// Enter in any of its forms (CR LF, CR NUL, CR, LF) becomes one CR.
struct EnterFold {
  bool afterCR = false;
};
void FoldEnter(EnterFold& e, const std::string& in, std::string* out);

// A terminal answers the cursor-position request ESC [ 6 n with
// ESC [ row ; col R, in among the caller's keys: at once or late, whole or
// in pieces. While the door waits for it (armed), the answer is taken out
// wherever it comes, and every other byte passes as typed; the first
// answer disarms. The start of what may be the answer (ESC, ESC [ and
// parameters) is held until it turns out to be one or not.
struct CursorReport {
  bool armed = false;
  bool came = false;     // an answer has come
  int row = 0, col = 0;  // as it said; both 0 for a garbled answer
  std::string held;
  double heldSince = 0;  // when the first held byte came
};
// Feeds bytes that came at `now` (after telnet); the caller's go to *out.
void FilterReport(CursorReport& r, const std::string& in, double now, std::string* out);
// Bytes held for `limit` seconds or more were typed (an ESC key): they go
// to *out, and the result says whether any did.
bool ReleaseHeld(CursorReport& r, double now, double limit, std::string* out);

// ---- Keys and the line editor (input.cc) ------------------------------------

enum class KeyKind {
  None,     // swallowed: part of a key already counted
  Begin,    // first byte of an escape sequence or a multi-byte character
  Enter,
  Erase,    // backspace or DEL
  Char,     // a character to keep: Key.ch, a code page 437 byte
  Control,  // any other control character
};
struct Key {
  KeyKind kind = KeyKind::None;
  unsigned char ch = 0;
};

struct KeyDecoder {
  int esc = 0;         // 0 none, 1 after ESC, 2 inside ESC [, 3 after ESC O
  int utfNeed = 0;     // continuation bytes still to come
  uint32_t utfCode = 0;
  bool discard = false;  // the key in progress was already taken as a whole
};
// Feeds one byte (Enter already folded to CR).
Key DecodeKey(KeyDecoder& k, unsigned char b, CharSet cs);

constexpr size_t kMaxInput = 78;

struct LineEditor {
  std::string line;  // code page 437
  bool done = false;
};
// Applies one key; *echo receives the code page 437 text to show.
void EditLine(LineEditor& ed, const Key& key, std::string* echo);

// ---- Output (output.cc) -----------------------------------------------------

// What the terminal is showing now, as far as the door knows (-1 unknown).
struct TermAttr {
  int colour = -1;
  int blink = 0;
};
struct OutState {
  std::string buf;   // bytes waiting for the line, ready to send
  TermAttr term;     // the terminal's attribute after buf
  std::string tail;  // what was sent since the last line end (shown again after a warning)
};
extern OutState Out;

// Renders Reg.OutLine with the one-shot flags into Out.buf (no line end).
void RenderOutLine();
// Adds code page 437 text in the attribute the terminal has now.
void AddText(const std::string& cp437);
void AddLineEnd();
// Adds bytes that need no translation (escape codes).
void AddRaw(const std::string& bytes);
// The visible length of code page 437 text (one column per byte).
size_t VisibleLength(const std::string& s);
// Writes Out.buf to the line.
void FlushOutput();
// A line of the door's own (warnings, time up) in the terminal's attribute,
// on a line of its own.
void SayLine(const std::string& text);

// ---- Transport (transport.cc) -----------------------------------------------

struct Transport {
  int in = 0, out = 1;
  bool socket = false;
  bool rawTty = false;
  bool sendOnly = false;  // `out` is a socket: written by send, never waiting
  bool dead = false;      // the line is gone: nothing more is sent
  int held = 0;           // DoorHoldCarrier's depth
  bool lostWhileHeld = false;  // the line went while held: the door ends at the release
};
extern Transport Line;

// Stdio, or the DOOR32.SYS socket when `handle` is an open socket.
void StartTransport(bool wantSocket, int handle);
void RestoreTerminal();
// Sends bytes; a line error, or a caller who takes none of them for the
// inactivity limit, ends the door as a lost carrier.
void SendBytes(const std::string& bytes);
// The terminal's answer to the door's one cursor-position request, taken
// out of every read (probe.cc arms it).
extern CursorReport Report;
// Waits up to `timeout` seconds for bytes (< 0: for ever). Returns what came
// (after telnet, the terminal's answer and Enter folding, possibly empty on
// a timeout). End of input, a line error or a hang-up signal ends the door
// as a lost carrier; given `ended`, end of input sets it instead, and what
// was typed before it is still to be taken.
std::string ReceiveBytes(double timeout, bool* ended = nullptr);
// Ends the door as a lost carrier when a hang-up signal has come (during
// a hold: notes it, for the release).
void CheckSignals();
void InstallSignals();
// Sleeps, waking for a hang-up signal.
void SleepInterruptible(double seconds);
// Waits `seconds` with an eye on the line: what the caller types meanwhile
// is kept for the next key, a hang-up (end of input, a line error, a signal)
// ends the door as a lost carrier at once.
void WatchLine(double seconds);
// Keeps bytes that came while the door was not reading keys for the next
// key (up to a flood's limit).
void KeepTyped(const std::string& bytes);
void ShutLine();
void CloseLine();
[[noreturn]] void LostCarrier();

// ---- The character set a caller's terminal shows (probe.cc) -----------------

// With AUTO on line 5, once the line is up: asks the terminal of a caller
// with ANSI, and settles Door.Charset for the visit (ASCII without ANSI).
void SettleCharset();
// Sends the probe, waits up to 0.9 seconds for the answer, keeping what the
// caller types meanwhile: UTF8 when the cursor moved one column, CP437
// when it moved two, and when no answer or a garbled one came.
CharSet ProbeCharset();

// ---- Time and keys (doorio.cc) ----------------------------------------------

void UpdateMinutes();
// How long a write may wait for a caller who takes nothing: the inactivity
// limit, or the rest of his time when that is shorter.
double OutputWaitLimit();
// Flushes, then waits for the next byte from the caller, with the time and
// inactivity limits.
unsigned char NextByte();
// Test hook: forgets everything buffered and decoded.
void ResetForTest();
void ResetKeysForTest();

}  // namespace doorio

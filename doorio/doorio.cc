// Opening and closing the door, the caller's time, and the small helpers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "doorio/internal.h"
#include "platform/line.h"
#include "platform/rterror.h"

DoorVars Door;

namespace doorio {

namespace {

struct Clock {
  double start = 0;        // monotonic seconds at DoorOpen
  int minutes = 0;         // the caller's minutes at DoorOpen
  double idleWarn = 240;   // no key this long: a warning
  double idleEnd = 300;    // no key this long: the door ends
};
Clock clk;

std::string argDropFile;  // the program's argument, "" when none
std::string inBuf;        // bytes received and not yet taken
size_t inPos = 0;
// Keys typed while the door waits (between lock retries) are kept up to
// this many bytes; a line holds 78, so more is only a flood.
constexpr size_t kMaxTypeAhead = 4096;

[[noreturn]] void StartupFailure(const std::string& line) {
  fprintf(stderr, "salvo: %s\n", line.c_str());
  fflush(stderr);
  Door.ExitCode = kExitStartup;
  DoorClose();
}

bool IsLocalFlag(const std::string& s) { return s == "-L" || s == "-l"; }

double SecondsLeft() {
  return static_cast<double>(clk.minutes) * 60.0 - (env::MonotonicSeconds() - clk.start);
}

[[noreturn]] void EndVisit(const std::string& why, int code) {
  SayLine(why);
  Door.ExitCode = code;
  DoorClose();
}

#ifdef SALVO_TESTING
void IdleLimitsFromEnvironment() {
  const char* w = getenv("SALVO_TEST_IDLE_WARN");
  const char* e = getenv("SALVO_TEST_IDLE_END");
  if (w) clk.idleWarn = atof(w);
  if (e) clk.idleEnd = atof(e);
  // The wait between two tries at a lock another node holds.
  if (const char* d = getenv("SALVO_TEST_DELAY")) Door.DelaySecs = atof(d);
}
#endif

}  // namespace

void UpdateMinutes() {
  if (!Door.DoorLive) return;
  double elapsed = env::MonotonicSeconds() - clk.start;
  int left = clk.minutes - static_cast<int>(std::floor(elapsed / 60.0));
  Door.MinutesLeft = left < 0 ? 0 : left;
}

double OutputWaitLimit() {
  double left = SecondsLeft();
  if (left < 0) left = 0;
  return left < clk.idleEnd ? left : clk.idleEnd;
}

void WatchLine(double seconds) {
  const double until = env::MonotonicSeconds() + seconds;
  for (;;) {
    double left = until - env::MonotonicSeconds();
    if (left <= 0) return;
    KeepTyped(ReceiveBytes(left));
  }
}

void KeepTyped(const std::string& bytes) {
  if (inPos >= inBuf.size()) {
    inBuf.clear();
    inPos = 0;
  }
  size_t kept = inBuf.size() - inPos;
  inBuf.append(bytes, 0, kMaxTypeAhead > kept ? kMaxTypeAhead - kept : 0);
}

unsigned char NextByte() {
  if (inPos < inBuf.size()) return static_cast<unsigned char>(inBuf[inPos++]);
  inBuf.clear();
  inPos = 0;
  double since = env::MonotonicSeconds();
  bool warned = false;
  for (;;) {
    FlushOutput();
    CheckSignals();
    UpdateMinutes();
    double now = env::MonotonicSeconds();
    double left = SecondsLeft();
    if (left <= 0) EndVisit("Sorry, your time is up.  Returning you to the BBS . . .", kExitTimeUp);
    double idle = now - since;
    if (idle >= clk.idleEnd)
      EndVisit("No key for five minutes: returning you to the BBS . . .", kExitInactive);
    if (!warned && idle >= clk.idleWarn) {
      warned = true;
      std::string shown = Out.tail;
      SayLine("Are you still there?  The door ends in one minute without a key.");
      AddRaw(shown);  // the prompt and what was typed, again
      continue;
    }
    double wait = (warned ? clk.idleEnd : clk.idleWarn) - idle;
    if (left < wait) wait = left;
    std::string got = ReceiveBytes(wait);
    if (!got.empty()) {
      inBuf = got;
      inPos = 1;
      return static_cast<unsigned char>(inBuf[0]);
    }
  }
}

void ResetForTest() {
  inBuf.clear();
  inPos = 0;
  Out = OutState{};
  ResetKeysForTest();
}

}  // namespace doorio

using namespace doorio;

void DoorSetArgs(int argc, char** argv) { argDropFile = argc > 1 && argv[1] ? argv[1] : ""; }

namespace {

std::string DataFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// What the sysop can do about a configuration file that cannot be read.
std::string ConfigFix(int err) {
  if (err == kErrNotFound) return " - start the door in its data folder (the BBS's start-up folder for it)";
  if (err == kErrAccess) return " - let the user the BBS runs the door as read it";
  if (err == kErrStale) return std::string(" - ") + kStaleMeaning;
  return "";
}

}  // namespace

void DoorOpen() {
  int err = env::OpenTextIn(Door.Config, "SALVO.CFG");
  if (err != kOk) {
    StartupFailure("cannot open the configuration file SALVO.CFG in " + DataFolder() + ": " +
                   ReasonText(err) + ConfigFix(err));
  }
  // The library's own five lines; the program reads lines 6 to 8 itself.
  std::string item[5];
  int read = 0;
  for (std::string& it : item) {
    int rc = env::ReadItem(Door.Config, &it);
    if (rc != kOk && rc != kErrPastEnd) RaiseError(rc);
    if (rc == kErrPastEnd) {
      StartupFailure("SALVO.CFG in " + DataFolder() + " has only " + std::to_string(read) +
                     " of its eight lines - see salvo(6) for what each line holds");
    }
    ++read;
  }
  Door.BBSName = item[1];
  Door.SysopFirst = item[2];
  Door.SysopLast = item[3];
  bool detect = false;
  if (!ParseCharset(item[4], &Door.Charset, &detect))
    StartupFailure("SALVO.CFG line 5 is \"" + item[4] +
                   "\": the character set must be CP437, UTF8, ASCII or AUTO");
  if (!env::FolderWritable(".")) {
    StartupFailure("cannot write in the data folder " + DataFolder() +
                   ": access denied - let the user the BBS runs the door as write there");
  }

#ifdef SALVO_TESTING
  IdleLimitsFromEnvironment();
#endif
  std::string drop = argDropFile.empty() ? item[0] : argDropFile;
  DropInfo d;
  bool socket = false;
  if (IsLocalFlag(drop)) {
    Door.LocalLogon = 1;
    Door.UserName = Door.SysopFirst + " " + Door.SysopLast;
    Door.UserFirst = FirstWord(Door.SysopFirst);
    d.Minutes = 60;
    Door.ColourOn = 1;
  } else {
    std::string why;
    const std::string fix =
        " - give the path of the drop file your BBS writes for this node, as the door's argument or on "
        "SALVO.CFG line 1";
    if (drop.empty()) StartupFailure("no drop file" + fix);
    if (!ReadDropFile(drop, &d, &why)) StartupFailure("cannot read drop file " + drop + ": " + why + fix);
    Door.LocalLogon = 0;
    Door.UserName = PlayingName(d);
    Door.UserFirst = FirstWord(Door.UserName);
    Door.ColourOn = d.Ansi;
    socket = DropFormatOf(drop) == DropFormat::Door32 && d.CommType == 2;
  }
  clk.minutes = d.Minutes;
  clk.start = env::MonotonicSeconds();
  Door.MinutesLeft = d.Minutes;
  StartTransport(socket, d.Handle);
  if (detect) SettleCharset();
  DoorGetTime();
}

void DoorUpperCase(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void DoorTrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

void DoorTrimField(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
}

void DoorDelay() {
  FlushOutput();
  // A caller who hangs up while the door waits (for another node's lock)
  // ends it now, not after the retries; during a hold the wait runs its
  // time, and the keys typed meanwhile stay on the line for later.
  if (Line.held > 0) env::SleepSeconds(Door.DelaySecs);
  else if (Door.DoorLive == 1 && !Line.dead) WatchLine(Door.DelaySecs);
  else SleepInterruptible(Door.DelaySecs);
  UpdateMinutes();
}

void DoorHoldCarrier() { ++Line.held; }

void DoorReleaseCarrier() {
  if (Line.held == 0 || --Line.held > 0) return;
  if (Line.lostWhileHeld || line::HangUpSeen()) LostCarrier();
}

void DoorGetTime() { Door.TimeNow = env::TimeText(); }

void DoorHangUp() {
  FlushOutput();
  ShutLine();
}

void DoorClose() {
  if (!Line.dead) FlushOutput();
  Out.buf.clear();
  RestoreTerminal();
  CloseLine();
  fflush(stdout);
  std::exit(Door.ExitCode);
}

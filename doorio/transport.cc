// The line to the caller: standard input/output (raw on a terminal) or the
// socket a DOOR32.SYS hands over. A line that fails, ends or hangs up ends
// the visit as a lost carrier, and so does a caller who stops reading: no
// write waits longer than the inactivity limit.
//
// The socket is either the caller's own telnet connection (a BBS on Windows
// hands that over) or a plain pass-through to the BBS, which speaks telnet
// with the caller itself (Synchronet's Socket I/O method). Either way the
// BBS has negotiated echo and character mode already, so the door sends no
// telnet command of its own and nothing a pass-through would show as stray
// characters; what comes in may still carry telnet commands, which are
// dropped.
#include <cmath>

#include "doorio/internal.h"
#include "platform/line.h"

namespace doorio {

Transport Line;
CursorReport Report;

namespace {

TelnetIn telnet;
EnterFold enter;
// A terminal writes its answer at once; the start of one that has waited
// this long for its end was a key the caller pressed (ESC).
constexpr double kHeldLimit = 1.0;

int Millis(double seconds) {
  if (seconds > 3600.0) return 3600000;
  return seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
}

// Writes all of `bytes`; false when the line has failed, a hang-up signal
// came, or the caller has taken nothing for the inactivity limit (or for
// the rest of his time).
bool WriteAll(const std::string& bytes) {
  double deadline = env::MonotonicSeconds() + OutputWaitLimit();
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = 0;
    const char* p = bytes.data() + done;
    line::Io io = Line.sendOnly ? line::SendSome(Line.out, p, bytes.size() - done, &n)
                                : line::WriteSome(Line.out, p, bytes.size() - done, &n);
    done += n;
    if (line::HangUpSeen()) return false;
    if (n > 0) deadline = env::MonotonicSeconds() + OutputWaitLimit();
    if ((io == line::Io::Ok && n > 0) || io == line::Io::Interrupted) continue;
    if (io == line::Io::Again || io == line::Io::Ok) {
      double left = deadline - env::MonotonicSeconds();
      if (left <= 0) return false;  // he stopped reading: as good as gone
      line::WaitWritable(Line.out, Millis(left));
      continue;
    }
    return false;  // EPIPE, EIO, ECONNRESET ...: the caller is gone
  }
  return true;
}

}  // namespace

void InstallSignals() { line::InstallHangUpSignals(); }

void StartTransport(bool wantSocket, int handle) {
  InstallSignals();
  Line = Transport{};
  telnet = TelnetIn{};
  enter = EnterFold{};
  Report = CursorReport{};
  if (wantSocket && line::IsSocket(handle)) {
    Line.in = Line.out = handle;
    Line.socket = true;
  } else if (line::MakeRaw(Line.in)) {
    Line.rawTty = true;
    line::SetTerminalCharset(Door.Charset == CharSet::UTF8);
  }
  // A socket is shared with the BBS: its flags stay as they are.
  Line.sendOnly = line::IsSocket(Line.out);
  if (!Line.sendOnly) line::MakeNonBlocking(Line.out);
  Door.DoorLive = 1;
}

void RestoreTerminal() {
  line::RestoreTerminal();
  Line.rawTty = false;
}

namespace {

// The line is gone: the door ends, unless a hold says that what it does
// must be finished first (then nothing more is sent, and the first read
// after the hold ends the door if its release has not).
void LineLost() {
  if (Line.held == 0) LostCarrier();
  Line.dead = true;
  Line.lostWhileHeld = true;
  Out.buf.clear();
}

}  // namespace

void SendBytes(const std::string& bytes) {
  if (Line.dead) return;
  if (!WriteAll(bytes)) LineLost();
  CheckSignals();
}

std::string ReceiveBytes(double timeout, bool* ended) {
  CheckSignals();
  if (Line.lostWhileHeld) LostCarrier();
  std::string keys, out;
  // What is held of a possible answer waits no longer than its limit.
  if (!Report.held.empty()) {
    double hold = Report.heldSince + kHeldLimit - env::MonotonicSeconds();
    if (timeout < 0 || hold < timeout) timeout = hold;
  }
  int ms = timeout < 0 ? -1 : Millis(timeout);
  line::Io io = line::WaitReadable(Line.in, ms);
  if (io == line::Io::Interrupted) CheckSignals();
  if (io == line::Io::TimedOut || io == line::Io::Interrupted) {
    if (ReleaseHeld(Report, env::MonotonicSeconds(), kHeldLimit, &keys)) FoldEnter(enter, keys, &out);
    return out;
  }
  if (io != line::Io::Ok) LostCarrier();
  char buf[512];
  size_t n = 0;
  io = line::ReadSome(Line.in, buf, sizeof buf, &n);
  if (io == line::Io::Interrupted || io == line::Io::Again) {
    CheckSignals();
    return "";
  }
  if (io == line::Io::Ended && ended) {
    *ended = true;
    return "";
  }
  if (io != line::Io::Ok) LostCarrier();
  std::string raw(buf, n), data;
  if (Line.socket) TelnetFilter(telnet, raw, &data);
  else data.swap(raw);
  FilterReport(Report, data, env::MonotonicSeconds(), &keys);
  FoldEnter(enter, keys, &out);
  return out;
}

void CheckSignals() {
  if (line::HangUpSeen()) LineLost();
}

void SleepInterruptible(double seconds) {
  line::Sleep(seconds);
  CheckSignals();
}

void ShutLine() {
  if (!Line.socket) return;
  line::Shutdown(Line.out);
  Line.dead = true;
}

void CloseLine() {
  if (!Line.socket) return;
  line::Close(Line.in);
  Line.socket = false;
  Line.dead = true;
}

void LostCarrier() {
  Line.dead = true;
  Out.buf.clear();
  Door.ExitCode = kExitLostCarrier;
  DoorClose();
}

}  // namespace doorio

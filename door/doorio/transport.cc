// The line to the caller: standard input/output (raw on a terminal) or the
// telnet socket a DOOR32.SYS hands over. A line that fails, ends or hangs
// up ends the visit as a lost carrier.
#include <cmath>

#include "door/doorio/internal.h"
#include "platform/line.h"

namespace doorio {

Transport Line;

namespace {

TelnetIn telnet;
EnterFold enter;

// Writes without telnet escaping; false when the line has failed.
bool WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = 0;
    line::Io io = line::WriteSome(Line.out, bytes.data() + done, bytes.size() - done, &n);
    done += n;
    if (line::HangUpSeen()) return false;
    if ((io == line::Io::Ok && n > 0) || io == line::Io::Interrupted) continue;
    if (io == line::Io::Again) {
      line::WaitWritable(Line.out, 1000);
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
  if (wantSocket && line::IsSocket(handle)) {
    Line.in = Line.out = handle;
    Line.socket = true;
    // The door echoes itself: ask the client not to echo, and to send at once.
    static const char kNegotiate[] = {'\xff', '\xfb', '\x01', '\xff', '\xfb', '\x03'};
    if (line::kNegotiateTelnet && !WriteAll(std::string(kNegotiate, sizeof kNegotiate))) LostCarrier();
  } else if (line::MakeRaw(Line.in)) {
    Line.rawTty = true;
    line::SetTerminalCharset(Door.Charset == CharSet::UTF8);
  }
  Door.DoorLive = 1;
}

void RestoreTerminal() {
  if (!Line.rawTty) return;
  line::RestoreTerminal();
  Line.rawTty = false;
}

void SendBytes(const std::string& bytes) {
  if (Line.dead) return;
  if (!WriteAll(bytes)) LostCarrier();
  CheckSignals();
}

std::string ReceiveBytes(double timeout) {
  CheckSignals();
  int ms = -1;
  if (timeout >= 0) ms = timeout > 3600.0 ? 3600000 : static_cast<int>(std::ceil(timeout * 1000.0));
  line::Io io = line::WaitReadable(Line.in, ms);
  if (io == line::Io::TimedOut) return "";
  if (io == line::Io::Interrupted) {
    CheckSignals();
    return "";
  }
  if (io != line::Io::Ok) LostCarrier();
  char buf[512];
  size_t n = 0;
  io = line::ReadSome(Line.in, buf, sizeof buf, &n);
  if (io == line::Io::Interrupted || io == line::Io::Again) {
    CheckSignals();
    return "";
  }
  if (io != line::Io::Ok) LostCarrier();
  std::string raw(buf, n), data, out;
  if (Line.socket) TelnetFilter(telnet, raw, &data);
  else data.swap(raw);
  FoldEnter(enter, data, &out);
  return out;
}

void CheckSignals() {
  if (line::HangUpSeen()) LostCarrier();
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

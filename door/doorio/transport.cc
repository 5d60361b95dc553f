// The line to the caller: standard input/output (raw on a terminal) or the
// telnet socket a DOOR32.SYS hands over. A line that fails, ends or hangs
// up ends the visit as a lost carrier.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "door/doorio/internal.h"

namespace doorio {

Transport Line;

namespace {

struct termios savedTty;
volatile sig_atomic_t hungUp = 0;
TelnetIn telnet;
EnterFold enter;

void OnHangUp(int) { hungUp = 1; }

void AtExitRestore() { RestoreTerminal(); }

// Writes without telnet escaping; false when the line has failed.
bool WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(Line.out, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (hungUp) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p = {Line.out, POLLOUT, 0};
      poll(&p, 1, 1000);
      if (hungUp) return false;
      continue;
    }
    return false;  // EPIPE, EIO, ECONNRESET ...: the caller is gone
  }
  return true;
}

}  // namespace

void InstallSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnHangUp;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read must wake up
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void StartTransport(bool wantSocket, int handle) {
  InstallSignals();
  Line = Transport{};
  telnet = TelnetIn{};
  enter = EnterFold{};
  struct stat st;
  if (wantSocket && handle >= 0 && fstat(handle, &st) == 0 && S_ISSOCK(st.st_mode)) {
    Line.in = Line.out = handle;
    Line.socket = true;
    // The door echoes itself: ask the client not to echo, and to send at once.
    static const char kNegotiate[] = {'\xff', '\xfb', '\x01', '\xff', '\xfb', '\x03'};
    if (!WriteAll(std::string(kNegotiate, sizeof kNegotiate))) LostCarrier();
  } else if (isatty(Line.in) && tcgetattr(Line.in, &savedTty) == 0) {
    struct termios raw = savedTty;
    cfmakeraw(&raw);  // no echo, no line editing, no signal keys, no CR translation
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(Line.in, TCSANOW, &raw) == 0) {
      Line.rawTty = true;
      static bool registered = false;
      if (!registered) atexit(AtExitRestore);
      registered = true;
    }
  }
  Door.DoorLive = 1;
}

void RestoreTerminal() {
  if (!Line.rawTty) return;
  tcsetattr(Line.in, TCSANOW, &savedTty);
  Line.rawTty = false;
}

void SendBytes(const std::string& bytes) {
  if (Line.dead) return;
  if (!WriteAll(bytes)) LostCarrier();
  CheckSignals();
}

std::string ReceiveBytes(double timeout) {
  CheckSignals();
  struct pollfd p = {Line.in, POLLIN, 0};
  int ms = -1;
  if (timeout >= 0) ms = timeout > 3600.0 ? 3600000 : static_cast<int>(std::ceil(timeout * 1000.0));
  int rc = poll(&p, 1, ms);
  if (rc < 0) {
    if (errno == EINTR) {
      CheckSignals();
      return "";
    }
    LostCarrier();
  }
  if (rc == 0) return "";
  char buf[512];
  ssize_t n = read(Line.in, buf, sizeof buf);
  if (n == 0) LostCarrier();
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
      CheckSignals();
      return "";
    }
    LostCarrier();
  }
  std::string raw(buf, static_cast<size_t>(n)), data, out;
  if (Line.socket) TelnetFilter(telnet, raw, &data);
  else data.swap(raw);
  FoldEnter(enter, data, &out);
  return out;
}

void CheckSignals() {
  if (hungUp) LostCarrier();
}

void SleepInterruptible(double seconds) {
  if (seconds <= 0) return;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) CheckSignals();
  CheckSignals();
}

void ShutLine() {
  if (!Line.socket) return;
  shutdown(Line.out, SHUT_RDWR);
  Line.dead = true;
}

void CloseLine() {
  if (!Line.socket) return;
  close(Line.in);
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

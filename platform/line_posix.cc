#include "platform/line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace line {

namespace {

struct termios saved;
int rawFd = -1;
int nonBlockFd = -1;  // made non-blocking by MakeNonBlocking
int savedFlags = 0;
volatile sig_atomic_t hungUp = 0;

void OnHangUp(int) { hungUp = 1; }
void AtExit() { RestoreTerminal(); }
void RestoreAtExit() {
  static bool registered = false;
  if (!registered) atexit(AtExit);
  registered = true;
}

Io Failure(int err) {
  if (err == EINTR) return Io::Interrupted;
  if (err == EAGAIN || err == EWOULDBLOCK) return Io::Again;
  return Io::Failed;
}

Io Wait(int fd, short events, int ms) {
  struct pollfd p = {fd, events, 0};
  int rc = poll(&p, 1, ms);
  if (rc < 0) return Failure(errno);
  if (rc == 0) return Io::TimedOut;
  return Io::Ok;
}

}  // namespace

bool IsSocket(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool MakeRaw(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) return false;
  struct termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  RestoreAtExit();
  rawFd = fd;
  return true;
}

void MakeNonBlocking(int fd) {
  if (nonBlockFd >= 0 || IsSocket(fd)) return;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK)) return;
  if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  RestoreAtExit();
  savedFlags = flags;
  nonBlockFd = fd;
}

void RestoreTerminal() {
  if (nonBlockFd >= 0) fcntl(nonBlockFd, F_SETFL, savedFlags);
  nonBlockFd = -1;
  if (rawFd < 0) return;
  tcsetattr(rawFd, TCSANOW, &saved);
  rawFd = -1;
}

void SetTerminalCharset(bool) {}

Io WriteSome(int fd, const char* p, size_t n, size_t* done) {
  *done = 0;
  ssize_t w = write(fd, p, n);
  if (w < 0) return Failure(errno);
  *done = static_cast<size_t>(w);
  return Io::Ok;
}

Io SendSome(int fd, const char* p, size_t n, size_t* done) {
  *done = 0;
  ssize_t w = send(fd, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (w < 0) return Failure(errno);
  *done = static_cast<size_t>(w);
  return Io::Ok;
}

Io WaitReadable(int fd, int ms) { return Wait(fd, POLLIN, ms); }
Io WaitWritable(int fd, int ms) { return Wait(fd, POLLOUT, ms); }

Io ReadSome(int fd, char* buf, size_t cap, size_t* got) {
  *got = 0;
  ssize_t n = read(fd, buf, cap);
  if (n < 0) return Failure(errno);
  if (n == 0) return Io::Ended;
  *got = static_cast<size_t>(n);
  return Io::Ok;
}

void Shutdown(int fd) { shutdown(fd, SHUT_RDWR); }
void Close(int fd) { close(fd); }

void InstallHangUpSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnHangUp;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read must wake up
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool HangUpSeen() { return hungUp != 0; }

void Sleep(double seconds) {
  if (seconds <= 0) return;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (!hungUp && nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace line

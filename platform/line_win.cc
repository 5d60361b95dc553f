// Windows implementation of the caller's line (line.h).
//
// The descriptors of the interface are 0 (standard input), 1 (standard
// output) and the socket handle a DOOR32.SYS names: a Windows BBS keeps the
// caller's telnet connection and lets the door inherit the socket.
// Standard input is a console (the sysop's local session), a pipe or a file;
// a console is read key by key, without line input, echo or Ctrl-C handling.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/line.h"

namespace line {

namespace {

struct LineState {
  bool wsa = false;                  // WSAStartup done
  SOCKET sock = INVALID_SOCKET;      // the socket IsSocket found
  bool sockAsFile = false;           // Winsock disowns it: talk to the handle (see IsSocket)
  OVERLAPPED rd{}, wr{};             // the file-mode read in flight, and writes
  bool reading = false;              // rd is in flight
  bool readDone = false;             // rd has completed: got bytes in rbuf (0: the end)
  bool readFailed = false;
  DWORD got = 0, taken = 0;
  char rbuf[4096];
  bool raw = false;                  // the console modes below are to be restored
  DWORD inMode = 0, outMode = 0;
  UINT inCP = 0, outCP = 0;
  bool utf8 = false;                 // console keys are sent on as UTF-8 (else code page 437)
  WCHAR highSurrogate = 0;           // first half of a character outside the BMP
  HANDLE hangUp = nullptr;           // set by the console's close and Ctrl-Break
  volatile LONG hungUp = 0;
};
LineState st;

HANDLE In() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Out() { return GetStdHandle(STD_OUTPUT_HANDLE); }
bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}
bool IsSock(int fd) { return st.sock != INVALID_SOCKET && static_cast<SOCKET>(fd) == st.sock; }

// Waits are cut into slices so that a hang-up ends any of them soon.
constexpr DWORD kSliceMs = 100;

Io SocketFailure() {
  int e = WSAGetLastError();
  if (e == WSAEWOULDBLOCK) return Io::Again;
  if (e == WSAEINTR) return Io::Interrupted;
  return Io::Failed;
}

// ---- the socket as a file handle ----
// Windows lets a socket's handle be read and written as a file; Wine's
// Winsock does not know a socket its process inherited (WSAENOTSOCK) but
// reads and writes the handle. A read is started once and stays in flight
// across waits, so that a timeout loses no byte.
HANDLE SockHandle() { return reinterpret_cast<HANDLE>(st.sock); }

void StartRead() {
  if (st.reading || st.readDone || st.readFailed) return;
  ResetEvent(st.rd.hEvent);
  st.rd.Offset = st.rd.OffsetHigh = 0;
  DWORD n = 0;
  if (ReadFile(SockHandle(), st.rbuf, sizeof st.rbuf, &n, &st.rd)) {
    st.got = n;
    st.taken = 0;
    st.readDone = true;
  } else if (GetLastError() == ERROR_IO_PENDING) {
    st.reading = true;
  } else {
    st.readFailed = GetLastError() != ERROR_HANDLE_EOF && GetLastError() != ERROR_BROKEN_PIPE;
    st.readDone = !st.readFailed;
    st.got = st.taken = 0;
  }
}

// Takes the result of the read in flight once it has come.
void FinishRead() {
  DWORD n = 0;
  st.reading = false;
  if (GetOverlappedResult(SockHandle(), &st.rd, &n, FALSE)) {
    st.got = n;
    st.taken = 0;
    st.readDone = true;
  } else {
    DWORD e = GetLastError();
    st.readFailed = e != ERROR_HANDLE_EOF && e != ERROR_BROKEN_PIPE;
    st.readDone = !st.readFailed;
    st.got = st.taken = 0;
  }
}

Io FileSockWait(DWORD slice) {
  StartRead();
  if (st.readDone || st.readFailed) return Io::Ok;
  HANDLE both[2] = {st.rd.hEvent, st.hangUp};
  DWORD w = WaitForMultipleObjects(st.hangUp ? 2 : 1, both, FALSE, slice);
  if (w == WAIT_OBJECT_0) {
    FinishRead();
    return Io::Ok;
  }
  return Io::TimedOut;
}

Io FileSockRead(char* buf, size_t cap, size_t* got) {
  if (st.readFailed) return Io::Failed;
  if (!st.readDone) return Io::Again;
  if (st.got == 0) return Io::Ended;
  size_t n = st.got - st.taken < cap ? st.got - st.taken : cap;
  memcpy(buf, st.rbuf + st.taken, n);
  st.taken += static_cast<DWORD>(n);
  if (st.taken >= st.got) st.readDone = false;
  *got = n;
  return Io::Ok;
}

Io FileSockWrite(const char* p, DWORD n, size_t* done) {
  ResetEvent(st.wr.hEvent);
  st.wr.Offset = st.wr.OffsetHigh = 0;
  DWORD w = 0;
  if (!WriteFile(SockHandle(), p, n, &w, &st.wr)) {
    if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(SockHandle(), &st.wr, &w, TRUE))
      return Io::Failed;
  }
  *done = w;
  return Io::Ok;
}

// Whether the console's queue holds a key that gives a character; other
// events (mouse, focus, key releases, bare shift keys) are taken away.
bool ConsoleKeyWaiting(HANDLE h) {
  for (;;) {
    INPUT_RECORD rec;
    DWORD n = 0;
    if (!PeekConsoleInputW(h, &rec, 1, &n) || n == 0) return false;
    if (rec.EventType == KEY_EVENT && rec.Event.KeyEvent.bKeyDown && rec.Event.KeyEvent.uChar.UnicodeChar != 0)
      return true;
    ReadConsoleInputW(h, &rec, 1, &n);
  }
}

// One typed character as the door takes it: UTF-8, or its code page 437
// byte (nothing when 437 has no such character).
void AppendKey(WCHAR c, std::string* out) {
  if (c >= 0xD800 && c <= 0xDBFF) {
    st.highSurrogate = c;
    return;
  }
  uint32_t cp = c;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (st.highSurrogate == 0) return;
    cp = 0x10000 + ((static_cast<uint32_t>(st.highSurrogate) - 0xD800) << 10) + (c - 0xDC00);
  }
  st.highSurrogate = 0;
  if (st.utf8) {
    cp437::AppendUtf8(out, cp);
    return;
  }
  int b = cp437::ByteOf(cp);
  if (b >= 0) out->push_back(static_cast<char>(b));
}

Io ReadConsoleKeys(HANDLE h, char* buf, size_t cap, size_t* got) {
  std::string bytes;
  INPUT_RECORD recs[16];
  DWORD n = 0;
  // Never more records than the buffer can surely take (4 bytes a key).
  DWORD want = static_cast<DWORD>(cap / 4 < 16 ? cap / 4 : 16);
  if (want == 0) want = 1;
  if (!ConsoleKeyWaiting(h)) return Io::Again;
  if (!ReadConsoleInputW(h, recs, want, &n)) return Io::Failed;
  for (DWORD i = 0; i < n; ++i) {
    const KEY_EVENT_RECORD& k = recs[i].Event.KeyEvent;
    if (recs[i].EventType != KEY_EVENT || !k.bKeyDown || k.uChar.UnicodeChar == 0) continue;
    AppendKey(k.uChar.UnicodeChar, &bytes);
  }
  if (bytes.size() > cap) bytes.resize(cap);
  bytes.copy(buf, bytes.size());
  *got = bytes.size();
  return bytes.empty() ? Io::Again : Io::Ok;
}

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&st.hungUp, 1);
      if (st.hangUp) SetEvent(st.hangUp);
      // The system ends the process when this returns from a close: give
      // the door the moment it needs to end the visit itself.
      if (event != CTRL_BREAK_EVENT) ::Sleep(5000);
      return TRUE;
    default:
      return FALSE;  // Ctrl-C outside raw mode: the system's default, as SIGINT
  }
}

void AtExit() { RestoreTerminal(); }

}  // namespace

bool IsSocket(int fd) {
  if (fd <= 1) return false;  // standard input and output
  if (IsSock(fd)) return true;
  if (!st.wsa) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    st.wsa = true;
  }
  SOCKET s = static_cast<SOCKET>(fd);
  int type = 0;
  int len = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len) == 0) {
    st.sock = s;
    return true;
  }
  // An inherited handle that Winsock does not own in this process (Wine):
  // a socket's handle is of the pipe type, but it is no named pipe.
  HANDLE h = reinterpret_cast<HANDLE>(s);
  DWORD flags = 0;
  if (WSAGetLastError() != WSAENOTSOCK || GetFileType(h) != FILE_TYPE_PIPE || GetNamedPipeInfo(h, &flags, nullptr, nullptr, nullptr))
    return false;
  st.sock = s;
  st.sockAsFile = true;
  st.rd.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  st.wr.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return true;
}

bool MakeRaw(int fd) {
  if (fd != 0) return false;
  HANDLE in = In(), out = Out();
  if (!IsConsole(in)) return false;
  GetConsoleMode(in, &st.inMode);
  DWORD mode = st.inMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                              ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
  if (!SetConsoleMode(in, mode)) return false;
  st.inCP = GetConsoleCP();
  st.outCP = GetConsoleOutputCP();
  if (IsConsole(out)) {
    GetConsoleMode(out, &st.outMode);
    // ANSI colours and cursor codes through the console's own terminal;
    // consoles before Windows 10 refuse the flag and show the codes as text.
    SetConsoleMode(out, st.outMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  static bool registered = false;
  if (!registered) atexit(AtExit);
  registered = true;
  st.raw = true;
  SetTerminalCharset(st.utf8);
  return true;
}

void SetTerminalCharset(bool utf8) {
  st.utf8 = utf8;
  if (!st.raw) return;
  UINT cp = utf8 ? CP_UTF8 : 437;
  SetConsoleOutputCP(cp);
  SetConsoleCP(cp);
}

void RestoreTerminal() {
  if (!st.raw) return;
  st.raw = false;
  SetConsoleMode(In(), st.inMode);
  if (IsConsole(Out())) SetConsoleMode(Out(), st.outMode);
  if (st.outCP) SetConsoleOutputCP(st.outCP);
  if (st.inCP) SetConsoleCP(st.inCP);
}

Io WriteSome(int fd, const char* p, size_t n, size_t* done) {
  *done = 0;
  int chunk = n > 0x10000 ? 0x10000 : static_cast<int>(n);
  if (IsSock(fd) && st.sockAsFile) return FileSockWrite(p, static_cast<DWORD>(chunk), done);
  if (IsSock(fd)) {
    int w = send(st.sock, p, chunk, 0);
    if (w == SOCKET_ERROR) return SocketFailure();
    *done = static_cast<size_t>(w);
    return Io::Ok;
  }
  DWORD w = 0;
  if (!WriteFile(Out(), p, static_cast<DWORD>(chunk), &w, nullptr)) return Io::Failed;
  *done = w;
  return Io::Ok;
}

// Standard output waits for its reader; so do the writes below.
void MakeNonBlocking(int) {}

// Only what the socket takes at once: a caller who stops reading never
// holds the door in a write.
Io SendSome(int fd, const char* p, size_t n, size_t* done) {
  *done = 0;
  if (!IsSock(fd)) return Io::Failed;
  if (st.sockAsFile) return WriteSome(fd, p, n, done);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(st.sock, &set);
  timeval now{0, 0};
  int rc = select(0, nullptr, &set, nullptr, &now);
  if (rc == SOCKET_ERROR) return SocketFailure();
  if (rc == 0) return Io::Again;
  return WriteSome(fd, p, n, done);
}

Io WaitReadable(int fd, int ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HangUpSeen()) return Io::Interrupted;
    DWORD spent = GetTickCount() - start;
    if (ms >= 0 && spent >= static_cast<DWORD>(ms)) return Io::TimedOut;
    DWORD slice = ms < 0 || static_cast<DWORD>(ms) - spent > kSliceMs ? kSliceMs : static_cast<DWORD>(ms) - spent;
    if (IsSock(fd) && st.sockAsFile) {
      Io io = FileSockWait(slice);
      if (io != Io::TimedOut) return io;
      continue;
    }
    if (IsSock(fd)) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(st.sock, &set);
      timeval tv{0, static_cast<long>(slice) * 1000};
      int rc = select(0, &set, nullptr, nullptr, &tv);
      if (rc == SOCKET_ERROR) return SocketFailure();
      if (rc > 0) return Io::Ok;
      continue;
    }
    HANDLE h = In();
    switch (GetFileType(h)) {
      case FILE_TYPE_CHAR:
        if (IsConsole(h)) {
          if (ConsoleKeyWaiting(h)) return Io::Ok;
          HANDLE both[2] = {h, st.hangUp};
          WaitForMultipleObjects(st.hangUp ? 2 : 1, both, FALSE, slice);
          continue;
        }
        return Io::Ok;  // NUL and other devices: the read tells
      case FILE_TYPE_PIPE: {
        DWORD avail = 0;
        // A broken pipe is readable: the read finds the end.
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr) || avail > 0) return Io::Ok;
        if (st.hangUp) WaitForSingleObject(st.hangUp, slice < 10 ? slice : 10);
        else ::Sleep(slice < 10 ? slice : 10);
        continue;
      }
      default:
        return Io::Ok;  // a file
    }
  }
}

Io WaitWritable(int fd, int ms) {
  if (!IsSock(fd) || st.sockAsFile) return Io::Ok;  // these writes block
  fd_set set;
  FD_ZERO(&set);
  FD_SET(st.sock, &set);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  int rc = select(0, nullptr, &set, nullptr, ms < 0 ? nullptr : &tv);
  if (rc == SOCKET_ERROR) return SocketFailure();
  return rc == 0 ? Io::TimedOut : Io::Ok;
}

Io ReadSome(int fd, char* buf, size_t cap, size_t* got) {
  *got = 0;
  int chunk = cap > 0x10000 ? 0x10000 : static_cast<int>(cap);
  if (IsSock(fd) && st.sockAsFile) return FileSockRead(buf, cap, got);
  if (IsSock(fd)) {
    int n = recv(st.sock, buf, chunk, 0);
    if (n == SOCKET_ERROR) return SocketFailure();
    if (n == 0) return Io::Ended;
    *got = static_cast<size_t>(n);
    return Io::Ok;
  }
  HANDLE h = In();
  if (IsConsole(h)) return ReadConsoleKeys(h, buf, cap, got);
  DWORD n = 0;
  if (!ReadFile(h, buf, static_cast<DWORD>(chunk), &n, nullptr)) {
    DWORD e = GetLastError();
    return e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF ? Io::Ended : Io::Failed;
  }
  if (n == 0) return Io::Ended;
  *got = n;
  return Io::Ok;
}

// (A socket that Winsock disowns cannot be shut down from here: the BBS
// drops the line when the door has ended.)
void Shutdown(int fd) {
  if (IsSock(fd)) shutdown(st.sock, SD_BOTH);
}

// Lets go of this process's handle only: the BBS keeps its own.
void Close(int fd) {
  if (!IsSock(fd)) return;
  if (st.sockAsFile) {
    CancelIo(SockHandle());
    CloseHandle(SockHandle());
  } else {
    closesocket(st.sock);
  }
  st.sock = INVALID_SOCKET;
}

void InstallHangUpSignals() {
  if (!st.hangUp) st.hangUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool HangUpSeen() { return st.hungUp != 0; }

void Sleep(double seconds) {
  if (seconds <= 0) return;
  DWORD ms = static_cast<DWORD>(seconds * 1000.0 + 0.5);
  if (st.hangUp) WaitForSingleObject(st.hangUp, ms);
  else ::Sleep(ms);
}

}  // namespace line

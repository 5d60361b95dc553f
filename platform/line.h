// The caller's line as the door I/O layer drives it: descriptors of standard
// input/output or of a telnet socket, a terminal in raw mode, and the
// signals that tell of a hang-up. POSIX and Windows stay in this room
// (line_posix.cc, line_win.cc). On Windows the descriptors are 0 and 1 for
// standard input and output and the socket handle for a socket, and the
// hang-up "signals" are the console's close and Ctrl-Break.
#pragma once

#include <cstddef>

namespace line {

enum class Io {
  Ok,
  Again,        // nothing could be done now (non-blocking descriptor)
  Interrupted,  // a signal came first
  TimedOut,
  Ended,        // end of input
  Failed,       // the line is gone (EPIPE, EIO, ECONNRESET ...)
};

bool IsSocket(int fd);
// Puts terminal `fd` in raw mode (no echo, no line editing, no signal keys,
// no CR translation), keeping its settings for RestoreTerminal. False when
// `fd` is no terminal.
bool MakeRaw(int fd);
// Makes writes to `fd` (a pipe or terminal) return at once instead of
// waiting for the reader, keeping its flags for RestoreTerminal, so that a
// door can give up on a caller who stops reading. (Windows: nothing; its
// console and pipe writes wait.) Sockets are left alone:
// the BBS may share them, and SendSome never waits on them anyway.
void MakeNonBlocking(int fd);
// Gives the terminal its settings and a descriptor made non-blocking its
// flags back (also at exit); nothing when neither was changed.
void RestoreTerminal();
// Tells a terminal made raw which character set the door's bytes are in
// (and its keys are wanted in): code page 437, or UTF-8 when `utf8`. A
// Windows console takes it as its code page; a POSIX terminal keeps the
// setting it has, so there this does nothing.
void SetTerminalCharset(bool utf8);

// Writes what `fd` takes now. Waits only when `fd` blocks (see
// MakeNonBlocking); Io::Again when nothing could be written.
Io WriteSome(int fd, const char* p, size_t n, size_t* done);
// The same on a socket, never waiting and never raising SIGPIPE, whatever
// the socket's own flags.
Io SendSome(int fd, const char* p, size_t n, size_t* done);
// Waits until `fd` can be read or written; ms < 0 waits for ever.
Io WaitReadable(int fd, int ms);
Io WaitWritable(int fd, int ms);
Io ReadSome(int fd, char* buf, size_t cap, size_t* got);
void Shutdown(int fd);
void Close(int fd);

// SIGHUP and SIGTERM raise a flag and wake a blocked wait; SIGPIPE is
// ignored so that a dead line shows as a failed write.
void InstallHangUpSignals();
bool HangUpSeen();
// Sleeps, returning early when a hang-up signal comes.
void Sleep(double seconds);

}  // namespace line

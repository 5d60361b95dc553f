// The caller's line as the door I/O layer drives it: descriptors of standard
// input/output or of a telnet socket, a terminal in raw mode, and the
// signals that tell of a hang-up. POSIX stays in this room.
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
// Gives the terminal its settings back; nothing when it was not made raw.
void RestoreTerminal();

Io WriteSome(int fd, const char* p, size_t n, size_t* done);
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

// POSIX implementation of the platform room (env.h); env_win.cc is the Windows one.
#include "platform/env.h"
#include "platform/env_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace env {

using detail::Inject;

namespace {

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int LockFile(int fd, Lock lock) {
  if (lock == Lock::None) return kOk;
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = lock == Lock::Shared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // whole file
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return kOk;
  if (errno == EAGAIN || errno == EACCES) return kErrLocked;
  return MapErrno(errno, "");
}

// Writes all of len bytes at offset (or at the end when offset < 0).
int WriteAll(int fd, const char* p, size_t len, int64_t offset, const std::string& path) {
  while (len > 0) {
    ssize_t n = offset >= 0 ? pwrite(fd, p, len, offset) : write(fd, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno, path);
    }
    if (n == 0) return kErrDiskFull;
    p += n;
    len -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return kOk;
}

}  // namespace

int MapErrno(int err, const std::string& path) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT: {
      if (!path.empty()) {
        struct stat st;
        if (stat(Folder(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
      }
      return kErrNotFound;
    }
    case ENOTDIR:
      return kErrPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EIO:
      return kErrDeviceIO;
    case ENAMETOOLONG:
    case EINVAL:
      return kErrBadName;
    case EBADF:
      return kErrBadFileMode;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kErrAccess;
    case EEXIST:
      return kErrFileExists;
    case EAGAIN:
      return kErrLocked;
    default:
      return kErrUnknown;
  }
}

// ---- record files ----

int Open(File& f, const std::string& path, Access access, Lock lock, Create create) {
  f.fd = -1;
  f.path = path;
  if (path.empty()) return kErrBadName;
  if (Inject()) return MapErrno(errno, path);
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::Write: flags |= O_WRONLY; break;
    case Access::ReadWrite: flags |= O_RDWR; break;
  }
  switch (create) {
    case Create::No: break;
    case Create::IfMissing: flags |= O_CREAT; break;
    case Create::MustNotExist: flags |= O_CREAT | O_EXCL; break;
    case Create::Truncate: flags |= O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno, path);
  // A shared lock needs a descriptor open for reading, an exclusive one for
  // writing: the access asked for decides what the lock can be.
  int rc = LockFile(fd, lock);
  if (rc != kOk) {
    close(fd);
    return rc;
  }
  f.fd = fd;
  return kOk;
}

bool IsOpen(const File& f) { return f.fd >= 0; }

int Close(File& f) {
  if (f.fd < 0) return kOk;
  int fd = f.fd;
  f.fd = -1;
  bool fail = Inject();
  int saved = errno;
  if (close(fd) != 0 && !fail) return MapErrno(errno, f.path);
  if (fail) return MapErrno(saved, f.path);
  return kOk;
}

int Size(const File& f, int64_t* size) {
  *size = 0;
  if (f.fd < 0) return kErrBadFileMode;
  if (Inject()) return MapErrno(errno, f.path);
  struct stat st;
  if (fstat(f.fd, &st) != 0) return MapErrno(errno, f.path);
  *size = st.st_size;
  return kOk;
}

int ReadAt(const File& f, int64_t offset, void* buf, size_t len, size_t* got) {
  *got = 0;
  if (f.fd < 0) return kErrBadFileMode;
  if (Inject()) return MapErrno(errno, f.path);
  char* p = static_cast<char*>(buf);
  while (len > 0) {
    ssize_t n = pread(f.fd, p, len, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno, f.path);
    }
    if (n == 0) break;
    p += n;
    len -= static_cast<size_t>(n);
    offset += n;
    *got += static_cast<size_t>(n);
  }
  return kOk;
}

int ReadRecord(const File& f, long recno, size_t reclen, void* buf) {
  if (f.fd < 0) return kErrBadFileMode;
  if (recno < 1) return kErrBadRecord;
  size_t got = 0;
  int rc = ReadAt(f, static_cast<int64_t>(recno - 1) * static_cast<int64_t>(reclen), buf, reclen, &got);
  if (rc != kOk) return rc;
  if (got != reclen) return kErrBadRecord;
  return kOk;
}

int WriteRecord(const File& f, long recno, size_t reclen, const void* buf) {
  if (f.fd < 0) return kErrBadFileMode;
  if (recno < 1) return kErrBadRecord;
  if (Inject()) return MapErrno(errno, f.path);
  int64_t offset = static_cast<int64_t>(recno - 1) * static_cast<int64_t>(reclen);
  ssize_t n;
  do {
    n = pwrite(f.fd, buf, reclen, offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return MapErrno(errno, f.path);
  if (static_cast<size_t>(n) != reclen) {
    // Never leave half a record behind: take the torn tail back off.
    if (ftruncate(f.fd, offset) != 0) { /* the short record is all we can report */ }
    return kErrDiskFull;
  }
  return kOk;
}

int Truncate(const File& f, int64_t size) {
  if (f.fd < 0) return kErrBadFileMode;
  if (Inject()) return MapErrno(errno, f.path);
  if (ftruncate(f.fd, size) != 0) return MapErrno(errno, f.path);
  return kOk;
}

// ---- text files ----

int OpenTextIn(TextIn& t, const std::string& path) {
  t = TextIn{};
  t.path = path;
  if (path.empty()) return kErrBadName;
  if (Inject()) return MapErrno(errno, path);
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno, path);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return kErrAccess;
  }
  t.fd = fd;
  return kOk;
}

int detail::Fill(TextIn& t) {
  if (t.pos < t.buf.size()) return kOk;
  t.buf.clear();
  t.pos = 0;
  if (t.eof || t.fd < 0) return kOk;
  if (Inject()) return MapErrno(errno, t.path);
  char chunk[8192];
  for (;;) {
    ssize_t n = read(t.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno, t.path);
    }
    if (n == 0) t.eof = true;
    else t.buf.assign(chunk, static_cast<size_t>(n));
    return kOk;
  }
}

void CloseTextIn(TextIn& t) {
  if (t.fd >= 0) close(t.fd);
  t.fd = -1;
  t.buf.clear();
  t.pos = 0;
  t.eof = false;
  t.pending = kOk;
}

int CreateTextOut(TextOut& t, const std::string& path) {
  t.fd = -1;
  t.path = path;
  if (path.empty()) return kErrBadName;
  if (Inject()) return MapErrno(errno, path);
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno, path);
  t.fd = fd;
  return kOk;
}

int WriteTextOut(TextOut& t, const std::string& bytes) {
  if (t.fd < 0) return kErrBadFileMode;
  if (Inject()) return MapErrno(errno, t.path);
  return WriteAll(t.fd, bytes.data(), bytes.size(), -1, t.path);
}

int CloseTextOut(TextOut& t) {
  if (t.fd < 0) return kOk;
  int fd = t.fd;
  t.fd = -1;
  if (Inject()) {
    int saved = errno;
    close(fd);
    return MapErrno(saved, t.path);
  }
  if (close(fd) != 0) return MapErrno(errno, t.path);
  return kOk;
}

int AppendText(const std::string& path, const std::string& bytes) {
  if (path.empty()) return kErrBadName;
  if (Inject()) return MapErrno(errno, path);
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno, path);
  if (Inject()) {
    int saved = errno;
    close(fd);
    return MapErrno(saved, path);
  }
  ssize_t n;
  do {
    n = write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  int rc = kOk;
  if (n < 0) rc = MapErrno(errno, path);
  else if (static_cast<size_t>(n) != bytes.size()) rc = kErrDiskFull;
  if (close(fd) != 0 && rc == kOk) rc = MapErrno(errno, path);
  return rc;
}

// ---- names ----

int Remove(const std::string& path) {
  if (path.empty()) return kErrBadName;
  if (Inject()) return MapErrno(errno, path);
  if (unlink(path.c_str()) != 0) return MapErrno(errno, path);
  return kOk;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return kErrBadName;
  if (Inject()) return MapErrno(errno, from);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kOk;
  if (errno != EINVAL && errno != ENOSYS) return MapErrno(errno, errno == EEXIST ? to : from);
  // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
  if (link(from.c_str(), to.c_str()) != 0) return MapErrno(errno, errno == EEXIST ? to : from);
  if (unlink(from.c_str()) != 0) return MapErrno(errno, from);
  return kOk;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool FolderWritable(const std::string& path) { return access(path.c_str(), W_OK | X_OK) == 0; }

// ---- clock ----

LocalTime detail::SystemNow() {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

unsigned detail::ClockSeed() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<unsigned>(tv.tv_sec) * 1000003u ^ static_cast<unsigned>(tv.tv_usec) ^
         static_cast<unsigned>(getpid()) << 16;
}

double MonotonicSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SleepSeconds(double seconds) {
  if (seconds <= 0) return;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace env

// The POSIX primitives of the platform room (env_internal.h); env_win.cc
// gives the same for Windows, env.cc builds the room on them.
#include "platform/env.h"
#include "platform/env_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace env {

namespace {

int Fd(Handle h) { return static_cast<int>(h.raw); }

detail::Info InfoOf(const struct stat& st) {
  detail::Info i;
  if (S_ISREG(st.st_mode)) i.kind = detail::Kind::Regular;
  else if (S_ISCHR(st.st_mode)) i.kind = detail::Kind::Device;
  else if (S_ISDIR(st.st_mode)) i.kind = detail::Kind::Folder;
  else if (S_ISLNK(st.st_mode)) i.kind = detail::Kind::Link;
  i.id = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  i.links = static_cast<uint64_t>(st.st_nlink);
  i.size = st.st_size;
  i.modified = static_cast<double>(st.st_mtime);
  i.mode = st.st_mode & 07777;
  return i;
}

}  // namespace

int MapErrno(int err, const std::string& path) {
  if (err != 0 && !path.empty()) detail::NoteFailure(path, err == ENXIO);  // a FIFO without a reader
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return path.empty() || detail::FolderOfExists(path) ? kErrNotFound : kErrPathNotFound;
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
    case ENXIO:
    case ELOOP:
      return kErrAccess;
    case EEXIST:
      return kErrFileExists;
    case EAGAIN:
      return kErrLocked;
    case ESTALE:
      return kErrStale;
    default:
      return kErrUnknown;
  }
}

// ---- open files ----

// O_NONBLOCK: the open never waits for a FIFO's other end. The descriptor
// keeps it: it means nothing for a regular file, and clearing it would
// cost two calls on every open.
int detail::OpenHandle(const std::string& path, Mode mode, Create create, Handle* h, Kind* kind,
                       FileIdentity* id) {
  *h = Handle{};
  int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Write: flags |= O_WRONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Append: flags |= O_WRONLY | O_APPEND; break;
  }
  switch (create) {
    case Create::No: break;
    case Create::IfMissing:
    case Create::Truncate: flags |= O_CREAT; break;
    case Create::MustNotExist: flags |= O_CREAT | O_EXCL; break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno, path);
  struct stat st;
  if (kind && fstat(fd, &st) != 0) {
    int rc = MapErrno(errno, path);
    close(fd);
    return rc;
  }
  if (kind) *kind = InfoOf(st).kind;
  if (kind && id) *id = InfoOf(st).id;
  h->raw = fd;
  return kOk;
}

int detail::CloseHandle(Handle h, const std::string& path) {
  if (close(Fd(h)) != 0) return MapErrno(errno, path);
  return kOk;
}

// Open-file-description locks on the whole file: they belong to this open
// alone, and closing another descriptor of the file keeps them.
int detail::LockHandle(Handle h, Lock lock) {
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = lock == Lock::Shared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(Fd(h), F_OFD_SETLK, &fl) == 0) return kOk;
  if (errno == EAGAIN || errno == EACCES) return kErrLocked;
  return MapErrno(errno, "");
}

int detail::UnlockHandle(Handle h, const std::string& path) {
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(Fd(h), F_OFD_SETLK, &fl) != 0) return MapErrno(errno, path);
  return kOk;
}

int detail::ReadSome(Handle h, int64_t offset, void* buf, size_t len, size_t* done, const std::string& path) {
  ssize_t n;
  do {
    n = offset >= 0 ? pread(Fd(h), buf, len, offset) : read(Fd(h), buf, len);
  } while (n < 0 && errno == EINTR);
  *done = n > 0 ? static_cast<size_t>(n) : 0;
  return n < 0 ? MapErrno(errno, path) : kOk;
}

int detail::WriteSome(Handle h, int64_t offset, const void* buf, size_t len, size_t* done,
                      const std::string& path) {
  ssize_t n;
  do {
    n = offset >= 0 ? pwrite(Fd(h), buf, len, offset) : write(Fd(h), buf, len);
  } while (n < 0 && errno == EINTR);
  *done = n > 0 ? static_cast<size_t>(n) : 0;
  return n < 0 ? MapErrno(errno, path) : kOk;
}

int detail::SyncHandle(Handle h, const std::string& path) {
  if (fdatasync(Fd(h)) != 0) return MapErrno(errno, path);
  return kOk;
}

// A close hands the writes on (an NFS client sends them to the server and
// reports what failed there): the close of a second descriptor does that
// and leaves this one open, its lock with it (open-file-description locks).
int detail::FlushHandle(Handle h, const std::string& path) {
  const int twin = fcntl(Fd(h), F_DUPFD_CLOEXEC, 0);
  if (twin < 0) return MapErrno(errno, path);
  if (close(twin) != 0 && errno != EINTR) return MapErrno(errno, path);
  return kOk;
}

int detail::SetSize(Handle h, int64_t size, const std::string& path) {
  if (ftruncate(Fd(h), size) != 0) return MapErrno(errno, path);
  return kOk;
}

int detail::InfoOfHandle(Handle h, Info* info, const std::string& path) {
  struct stat st;
  if (fstat(Fd(h), &st) != 0) return MapErrno(errno, path);
  *info = InfoOf(st);
  return kOk;
}

// The new file keeps the permissions the sysop gave the old one (else it
// has the default mode). Most often those are the mode every new file
// gets here (0664 less the umask, read once): then nothing is changed.
void detail::TakeMode(Handle h, const Info& old) {
  static const unsigned created = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0664u & ~static_cast<unsigned>(mask);
  }();
  if (old.mode != created && fchmod(Fd(h), old.mode) != 0) { /* the default mode then */ }
}

// ---- names ----

int detail::StatName(const std::string& path, Info* info, bool follow) {
  struct stat st;
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
    return errno == ENOENT || errno == ESTALE ? kErrNotFound : MapErrno(errno, "");
  }
  *info = InfoOf(st);
  return kOk;
}

int detail::IdentifyName(const std::string& path, Info* info) { return StatName(path, info); }

namespace {

// A handle as text: its type, then its bytes.
int HandleAt(int dirfd, const char* path, int flags, std::string* handle, int* mount) {
  handle->clear();
  *mount = -1;
#ifdef MAX_HANDLE_SZ
  union {
    struct file_handle fh;
    unsigned char bytes[sizeof(struct file_handle) + MAX_HANDLE_SZ];
  } h;
  h.fh.handle_bytes = MAX_HANDLE_SZ;
  int mount_id = 0;
  if (name_to_handle_at(dirfd, path, &h.fh, &mount_id, flags) != 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
      case ESTALE:
        return kErrNotFound;
      case EOPNOTSUPP:
      case EOVERFLOW:
      case ENOSYS:
        return kErrUnknown;
      default:
        return MapErrno(errno, "");
    }
  }
  *handle = std::to_string(h.fh.handle_type) + ":" +
            std::string(reinterpret_cast<const char*>(h.fh.f_handle), h.fh.handle_bytes);
  *mount = mount_id;
  return kOk;
#else
  (void)dirfd;
  (void)path;
  (void)flags;
  return kErrUnknown;
#endif
}

}  // namespace

int detail::HandleOfName(const std::string& path, std::string* handle, int* mount) {
  return HandleAt(AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW, handle, mount);
}

int detail::HandleOfOpen(Handle h, std::string* handle, int* mount) {
  return HandleAt(Fd(h), "", AT_EMPTY_PATH, handle, mount);
}

int detail::RemoveName(const std::string& path) {
  if (unlink(path.c_str()) != 0) return MapErrno(errno, path);
  return kOk;
}

int detail::RenameOver(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return MapErrno(errno, to);
  return kOk;
}

int detail::RenameNew(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kOk;
  if (errno != EINVAL && errno != ENOSYS) return MapErrno(errno, errno == EEXIST ? to : from);
  // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
  if (link(from.c_str(), to.c_str()) != 0) return MapErrno(errno, errno == EEXIST ? to : from);
  if (unlink(from.c_str()) != 0) return MapErrno(errno, from);
  return kOk;
}

bool detail::IsSeparator(char c) { return c == '/'; }

std::string detail::ListedName(const std::string& name) { return name; }

// Links followed one by one, so that the last look (at what is no link)
// is the look at the file itself. With `handle`, each name is looked at
// through a descriptor of its own (O_PATH: nothing is opened for reading),
// which tells the kind, the identity and the handle from that one look.
int detail::Resolve(const std::string& path, std::string* target, Info* info, std::string* handle, int* mount) {
  std::string& p = *target;
  p = path;
  if (handle) {
    handle->clear();
    *mount = -1;
  }
  // As many links as the system itself follows.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    int fd = -1;
    if (handle) {
      fd = open(p.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return errno == ENOENT || errno == ESTALE ? kErrNotFound : MapErrno(errno, "");
      if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        return MapErrno(err, "");
      }
    } else if (lstat(p.c_str(), &st) != 0) {
      return errno == ENOENT || errno == ESTALE ? kErrNotFound : MapErrno(errno, "");
    }
    if (!S_ISLNK(st.st_mode)) {
      if (info) *info = InfoOf(st);
      if (fd >= 0) {
        if (HandleAt(fd, "", AT_EMPTY_PATH, handle, mount) != kOk) handle->clear();
        close(fd);
      }
      return kOk;
    }
    char buf[4096];
    const ssize_t n = fd >= 0 ? readlinkat(fd, "", buf, sizeof buf - 1) : readlink(p.c_str(), buf, sizeof buf - 1);
    if (fd >= 0) close(fd);
    if (n <= 0) break;
    std::string to(buf, static_cast<size_t>(n));
    if (to[0] == '/') p = to;
    else p = p.substr(0, p.rfind('/') + 1) + to;  // from the link's own folder
  }
  Info ignored;
  return StatName(p, info ? info : &ignored);
}

bool FolderWritable(const std::string& path) { return access(path.c_str(), W_OK | X_OK) == 0; }

// ---- a crash (test build) ----

void detail::KillSelf() {
  raise(SIGKILL);
  _exit(128 + SIGKILL);  // (SIGKILL cannot be caught: not reached)
}

// ---- clock ----

LocalTime detail::SystemNow() {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

double detail::WallSeconds() { return static_cast<double>(time(nullptr)); }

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

// Folders and whole files, the part that speaks POSIX.
#include "platform/folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/env_internal.h"

namespace env {

using detail::Inject;

namespace {

int WriteAllFd(int fd, const std::string& bytes, const std::string& path) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return MapErrno(errno, path);
    if (n == 0) return kErrDiskFull;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return kOk;
}

}  // namespace

int ListFolder(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  if (Inject()) return MapErrno(errno, path);
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return MapErrno(errno, path + "/.");
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names->push_back(n);
  }
  int err = errno;
  closedir(d);
  if (err != 0) return MapErrno(err, path);
  std::sort(names->begin(), names->end());
  return kOk;
}

int MakeFolder(const std::string& path) {
  if (Inject()) return MapErrno(errno, path);
  if (mkdir(path.c_str(), 0775) == 0) return kOk;
  if (errno == EEXIST) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kOk;
  }
  return MapErrno(errno, path);
}

int ReplaceFile(const std::string& path, const std::string& bytes, bool flush) {
  if (path.empty()) return kErrBadName;
  const std::string temp = path + ".new" + std::to_string(getpid());
  if (Inject()) return MapErrno(errno, path);
  int fd;
  do {
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno, temp);
  int rc = Inject() ? MapErrno(errno, temp) : WriteAllFd(fd, bytes, temp);
  if (rc == kOk && (Inject() || (flush && fsync(fd) != 0))) rc = MapErrno(errno, temp);
  if (close(fd) != 0 && rc == kOk) rc = MapErrno(errno, temp);
  if (rc == kOk && (Inject() || rename(temp.c_str(), path.c_str()) != 0)) {
    rc = MapErrno(errno, path);
  }
  if (rc != kOk) unlink(temp.c_str());
  return rc;
}

double AgeSeconds(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return difftime(time(nullptr), st.st_mtime);
}

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

long ProcessId() { return static_cast<long>(getpid()); }

int ChangeFolder(const std::string& path) {
  if (chdir(path.c_str()) != 0) return MapErrno(errno, path + "/.");
  return kOk;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return path;
  std::string cwd = buf;
  if (path.empty() || path == ".") return cwd;
  return cwd + "/" + path;
}

}  // namespace env

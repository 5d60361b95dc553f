// Folders and processes, the POSIX primitives; folder_win.cc gives the
// same for Windows.
#include "platform/folder.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/env_internal.h"

namespace env {

int detail::ListNames(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return MapErrno(errno, path + "/.");
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names->push_back(n);
  }
  int err = errno;
  closedir(d);
  return err != 0 ? MapErrno(err, path) : kOk;
}

int detail::CreateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0775) == 0) return kOk;
  int err = errno;
  Info i;
  if (err == EEXIST && StatName(path, &i) == kOk && i.kind == Kind::Folder) return kOk;
  return MapErrno(err, path);
}

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

long ProcessId() { return static_cast<long>(getpid()); }

int ChangeFolder(const std::string& path) {
  if (chdir(path.c_str()) != 0) return MapErrno(errno, path + "/.");
  detail::ForgetCurrentFolder();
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

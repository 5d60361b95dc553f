// The current folder by its name, on POSIX.
#include "platform/datafolder.h"

#include <errno.h>
#include <sys/stat.h>

#include "platform/env.h"

namespace env {

bool CurrentFolderReplaced(const std::string& name) {
  if (name.empty()) return false;
  struct stat here, named;
  // A file server that no longer knows the folder says so as a stale handle.
  if (stat(".", &here) != 0) return errno == ESTALE || errno == ENOENT;
  if (here.st_nlink == 0) return true;  // removed, still current here
  if (stat(name.c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR || errno == ESTALE;
  // The same numbers may be another folder's on a file server that handed
  // them out again: SameFile compares the server's handles too.
  return !SameFile(".", name);
}

}  // namespace env

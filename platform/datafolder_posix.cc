// The current folder by its name, on POSIX.
#include "platform/datafolder.h"

#include <errno.h>
#include <sys/stat.h>

#include "platform/env.h"
#include "platform/env_internal.h"

namespace env {

namespace {

// The look at the current folder, taken once for the name it goes by: "."
// is that folder for as long as it is current, whatever becomes of its name.
struct Here {
  std::string name;
  FileLook look;
  bool gone = false;  // the file server no longer knew it
};
Here here;

}  // namespace

void detail::ForgetCurrentFolder() { here = Here{}; }

bool CurrentFolderReplaced(const std::string& name) {
  if (name.empty()) return false;
  if (here.name != name) {
    here = Here{name, FileLook{}, false};
    const int rc = detail::HandleOfName(".", &here.look.handle, &here.look.mount);
    here.look.found = rc == kOk;
    here.gone = rc == kErrNotFound;
  }
  if (here.gone) return true;
  if (here.look.found) {
    // One look at the name (on a file server the look-ups of its path):
    // another folder's handle, or none, is a folder replaced.
    FileLook named;
    const int rc = detail::HandleOfName(name, &named.handle, &named.mount);
    if (rc == kErrNotFound) return true;
    if (rc == kOk && named.mount == here.look.mount) return named.handle != here.look.handle;
    if (rc != kOk && rc != kErrUnknown) return false;  // not ours to look up: only what is confirmed counts
  }
  struct stat dot, named;
  // A file server that no longer knows the folder says so as a stale handle.
  if (stat(".", &dot) != 0) return errno == ESTALE || errno == ENOENT;
  if (dot.st_nlink == 0) return true;  // removed, still current here
  if (stat(name.c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR || errno == ESTALE;
  // The same numbers may be another folder's on a file server that handed
  // them out again: SameFile compares the server's handles too.
  return !SameFile(".", name);
}

}  // namespace env

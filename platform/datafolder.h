// The folder a program works in, by its name: whether the name still
// leads there. A folder renamed away, or removed and made again, under a
// running program (on a file server: replaced from another machine) leaves
// the program writing where nobody will look; the one who finds out says
// so instead of reporting success.
#pragma once

#include <string>

namespace env {

// True when `name` (the current folder's full name as it was, AbsolutePath
// of platform/folder.h) no longer leads to the current folder: it was renamed away or removed, whether or not another
// was made in its place. False when it still does, and when that cannot be
// told (a name this process may not look up): only what is confirmed
// counts.
bool CurrentFolderReplaced(const std::string& name);

}  // namespace env

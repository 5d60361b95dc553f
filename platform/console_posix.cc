// POSIX part of the maintenance console.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/console_internal.h"

namespace console {

bool detail::SetUpOutput() { return isatty(STDOUT_FILENO) == 1; }

// Whether the locale's character set is UTF-8, found as every console
// program finds it (no locale at all is the 7-bit POSIX one).
bool detail::TerminalTakesUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = getenv(name);
    if (!v || !*v) continue;
    std::string locale = v;
    size_t dot = locale.find('.');
    if (dot == std::string::npos) return false;
    std::string set;
    for (size_t i = dot + 1; i < locale.size() && locale[i] != '@'; ++i)
      if (locale[i] != '-') set.push_back(static_cast<char>(tolower(static_cast<unsigned char>(locale[i]))));
    return set == "utf8";
  }
  return false;
}

}  // namespace console

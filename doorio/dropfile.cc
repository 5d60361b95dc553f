// The BBS's drop files: who the caller is, how long he may stay, whether his
// terminal takes ANSI codes, and (DOOR32.SYS) which line he is on.
#include <cctype>
#include <cstdlib>

#include "doorio/internal.h"
#include "text/text.h"

namespace doorio {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Windows BBSes write their paths with backslashes.
size_t BaseStart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// Line n (from 1) as a whole number.
bool Number(const std::vector<std::string>& lines, size_t n, int* v, std::string* why) {
  std::string t = Trim(lines[n - 1]);
  char* end = nullptr;
  long x = t.empty() ? 0 : strtol(t.c_str(), &end, 10);
  if (t.empty() || end == t.c_str() || *end != '\0') {
    *why = "line " + std::to_string(n) + " is not a number";
    return false;
  }
  if (x > 1000000) x = 1000000;
  if (x < -1000000) x = -1000000;
  *v = static_cast<int>(x);
  return true;
}

bool Enough(const std::vector<std::string>& lines, size_t need, std::string* why) {
  if (lines.size() >= need) return true;
  *why = "it has " + std::to_string(lines.size()) + " lines, at least " + std::to_string(need) +
         " are needed";
  return false;
}

int Clamp(int minutes) {
  if (minutes < 0) return 0;
  if (minutes > 1440) return 1440;
  return minutes;
}

}  // namespace

std::string ReasonText(int err) {
  switch (err) {
    case kErrNotFound:
      return "no such file";
    case kErrPathNotFound:
      return "its folder does not exist";
    case kErrAccess:
      // A FIFO, device or folder of that name is refused without waiting.
      return env::FailedNotAFile() ? "not a regular file" : "access denied";
    case kErrBadName:
      return "bad file name";
    case kErrDeviceIO:
      return "input/output error";
    case kErrStale:
      return "stale file handle (error 77)";
    default:
      return "error " + std::to_string(err);
  }
}

DropFormat DropFormatOf(const std::string& path) {
  std::string base = Upper(path.substr(BaseStart(path)));
  if (base == "DOOR32.SYS") return DropFormat::Door32;
  if (base == "DOOR.SYS") return DropFormat::DoorSys;
  if (base.size() >= 11 && base.compare(0, 7, "DORINFO") == 0 &&
      base.compare(base.size() - 4, 4, ".DEF") == 0)
    return DropFormat::DorInfo;
  return DropFormat::Unknown;
}

// DOOR32.SYS, one item a line:
//   1 comm type (0 local, 1 serial, 2 telnet)   2 comm or socket handle
//   3 baud rate   4 BBS software   5 user record number
//   6 real name   7 handle (alias)   8 security level   9 minutes left
//   10 emulation (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MAX)   11 node
// DOOR.SYS (GAP form, 31 or 52 lines), the lines used here:
//   4 node   10 user's full name   19 minutes left
//   20 graphics: GR ANSI, NG or 7E plain   36 alias (52-line form)
// DORINFOx.DEF, the lines used here:
//   7 first name   8 last name   10 graphics (0 plain, else ANSI)
//   12 minutes left   (13 node, may be missing)

bool ParseDropLines(DropFormat fmt, const std::vector<std::string>& lines, DropInfo* d,
                    std::string* why) {
  *d = DropInfo{};
  int v = 0;
  switch (fmt) {
    case DropFormat::Door32:
      if (!Enough(lines, 10, why)) return false;
      if (!Number(lines, 1, &d->CommType, why) || !Number(lines, 2, &d->Handle, why)) return false;
      d->RealName = lines[5];
      d->Alias = lines[6];
      if (!Number(lines, 9, &d->Minutes, why) || !Number(lines, 10, &v, why)) return false;
      d->Ansi = v >= 1 && v <= 4;
      if (lines.size() >= 11) Number(lines, 11, &d->Node, why);
      break;
    case DropFormat::DoorSys: {
      if (!Enough(lines, 20, why)) return false;
      std::string node = Trim(lines[3]);
      d->Node = atoi(node.c_str());
      d->RealName = lines[9];
      if (!Number(lines, 19, &d->Minutes, why)) return false;
      d->Ansi = Upper(Trim(lines[19])) == "GR";
      if (lines.size() >= 36) d->Alias = lines[35];
      break;
    }
    case DropFormat::DorInfo: {
      if (!Enough(lines, 12, why)) return false;
      std::string last = Trim(lines[7]);
      d->RealName = last.empty() ? lines[6] : lines[6] + " " + last;
      d->Ansi = Trim(lines[9]) != "0";
      if (!Number(lines, 12, &d->Minutes, why)) return false;
      if (lines.size() >= 13) d->Node = atoi(Trim(lines[12]).c_str());
      break;
    }
    case DropFormat::Unknown:
      *why = "not a DOOR32.SYS, DOOR.SYS or DORINFOx.DEF";
      return false;
  }
  why->clear();
  d->Minutes = Clamp(d->Minutes);
  // Names reach other callers' screens and the game files: no terminal
  // codes in them, whatever the BBS let its user choose.
  d->RealName = WithoutControls(d->RealName);
  d->Alias = WithoutControls(d->Alias);
  return true;
}

bool ReadDropFile(const std::string& path, DropInfo* d, std::string* why) {
  DropFormat fmt = DropFormatOf(path);
  if (fmt == DropFormat::Unknown) {
    *why = "the name is not DOOR32.SYS, DOOR.SYS or DORINFOx.DEF";
    return false;
  }
  // A BBS on Linux may write door32.sys where the sysop named DOOR32.SYS.
  std::string found = path;
  if (!env::Exists(found)) {
    size_t b = BaseStart(path);
    for (const std::string& base : {Upper(path.substr(b)), Lower(path.substr(b))}) {
      if (env::Exists(path.substr(0, b) + base)) {
        found = path.substr(0, b) + base;
        break;
      }
    }
  }
  env::TextIn t;
  int err = env::OpenTextIn(t, found);
  if (err != kOk) {
    *why = ReasonText(err);
    return false;
  }
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 200) {
    err = env::ReadLine(t, &line);
    if (err == kErrPastEnd) break;
    if (err != kOk) {
      env::CloseTextIn(t);
      *why = ReasonText(err);
      return false;
    }
    lines.push_back(line);
  }
  env::CloseTextIn(t);
  return ParseDropLines(fmt, lines, d, why);
}

std::string PlayingName(const DropInfo& d) {
  if (!Trim(d.Alias).empty()) return d.Alias;
  return d.RealName;
}

std::string FirstWord(const std::string& name) {
  size_t a = name.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = name.find(' ', a);
  return name.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace doorio

// The league file and this board's place in the league.
#include "league/config.h"

#include <algorithm>

#include "league/packet.h"
#include "platform/folder.h"
#include "platform/rterror.h"

namespace league {

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

// A folder without the separator it may end in ("C:\binkd\outb\"): the
// outbound of another zone is named by adding to it. A root stays a root.
std::string Folder(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\') && s[s.size() - 2] != ':') s.pop_back();
  return s;
}

}  // namespace

int ReadLeagueFile(const std::string& path, LeagueConfig* cfg, std::string* error) {
  *cfg = LeagueConfig{};
  std::string bytes;
  int rc = Checked([&] { return env::ReadWholeFile(path, 64 * 1024, &bytes); });
  if (rc != kOk) {
    *error = path + ": cannot be read";
    return rc;
  }
  bool have_self = false, have_hub = false;
  size_t start = 0;
  int number = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    std::string line = Trim(bytes.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    start = nl == std::string::npos ? bytes.size() : nl + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    size_t gap = line.find_first_of(" \t");
    std::string key = Upper(line.substr(0, gap));
    std::string value = gap == std::string::npos ? "" : Trim(line.substr(gap));
    auto fail = [&](const std::string& why) {
      *error = path + " line " + std::to_string(number) + ": " + why;
      return kBadLeagueFile;
    };
    if (key == "LEAGUE") {
      if (!IsShortName(value, 16)) return fail("the league's name is 1 to 16 letters, digits, _ or -");
      cfg->League = value;
    } else if (key == "BOARD") {
      if (!IsShortName(value, 8)) return fail("the board's short name is 1 to 8 letters, digits, _ or -");
      cfg->Board = value;
    } else if (key == "ADDRESS" || key == "HUB" || key == "MEMBER") {
      Address a;
      if (!ParseAddress(value, &a)) return fail("an address is written zone:net/node or zone:net/node.point");
      if (key == "ADDRESS") {
        cfg->Self = a;
        have_self = true;
      } else if (key == "HUB") {
        cfg->Hub = a;
        have_hub = true;
      } else {
        cfg->Members.push_back(a);
      }
    } else if (key == "OUTBOUND" || key == "INBOUND") {
      if (value.empty()) return fail("a folder is needed");
      (key == "OUTBOUND" ? cfg->Outbound : cfg->Inbound) = Folder(value);
    } else {
      return fail("unknown setting \"" + line.substr(0, gap) + "\"");
    }
  }
  auto missing = [&](const char* what) {
    *error = path + ": the " + std::string(what) + " line is missing";
    return kBadLeagueFile;
  };
  if (cfg->League.empty()) return missing("League");
  if (!have_self) return missing("Address");
  if (cfg->Board.empty()) return missing("Board");
  if (!have_hub) return missing("Hub");
  if (cfg->Outbound.empty()) return missing("Outbound");
  if (cfg->Inbound.empty()) return missing("Inbound");
  if (BoardRole(*cfg) != Role::Hub && !cfg->Members.empty()) {
    *error = path + ": Member lines belong in the hub's league file only";
    return kBadLeagueFile;
  }
  return kOk;
}

std::string MissingFolder(const std::string& path, const std::string& setting, const std::string& folder) {
  if (env::Exists(folder)) return "";
  return path + ": the " + setting + " folder " + folder + " does not exist";
}

Role BoardRole(const LeagueConfig& cfg) { return cfg.Self == cfg.Hub ? Role::Hub : Role::Member; }

Role RoleIn(const LeagueConfig& cfg, const GameId& g) {
  return g.Home == cfg.Self ? Role::Home : BoardRole(cfg);
}

std::vector<Address> Neighbours(const LeagueConfig& cfg) {
  std::vector<Address> out;
  if (BoardRole(cfg) == Role::Member) {
    out.push_back(cfg.Hub);
    return out;
  }
  for (const Address& m : cfg.Members) {
    if (m != cfg.Self && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  }
  return out;
}

}  // namespace league

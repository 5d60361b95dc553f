// The exchange: packets in from the mailer's inbound, packets out through
// its BSO outbound, and the home's daily care of its games. Each runs under
// the league lock, so any number of triggers may start it at once.
#include "league/exchange.h"

#include <cstdio>

#include "league/protocol.h"
#include "league/trust.h"
#include "platform/folder.h"
#include "platform/rterror.h"

namespace league {

namespace {

constexpr double kLockWait = 120;
// A busy flag whose owner has gone, or that is older than this, is stale.
constexpr double kStaleBusySecs = 3600;
// Packets applied between two saves of the state: each save replaces
// several files, flushed to the disk.
constexpr size_t kPacketsPerSave = 1024;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

bool IsPacketName(const std::string& n) {
  const std::string suffix = kPacketSuffix;
  return n.size() > suffix.size() && Lower(n.substr(n.size() - suffix.size())) == suffix;
}

std::string AddressStem(const Address& a) {
  return std::to_string(a.Zone) + "-" + std::to_string(a.Net) + "-" + std::to_string(a.Node) + "-" +
         std::to_string(a.Point);
}

void Refuse(const std::string& path, const std::string& name, const std::string& why,
            ImportStats* stats) {
  LogLine("refused packet " + name + ": " + why);
  // Kept for the sysop under another name, out of the next run's way.
  env::RenameReplace(path, path + ".bad");
  ++stats->Refused;
}

// BSO: the outbound of the own zone, "outbound.zzz" (three hex digits) for
// another; "nnnnffff" in hex for a node, "nnnnffff.pnt/0000pppp" for a point.
std::string FlowBase(const LeagueConfig& cfg, const Address& a, std::vector<std::string>* folders) {
  char buf[64];
  std::string dir = cfg.Outbound;
  if (a.Zone != cfg.Self.Zone) {
    snprintf(buf, sizeof buf, ".%03x", a.Zone & 0xFFF);
    dir += buf;
  }
  folders->push_back(dir);
  snprintf(buf, sizeof buf, "%04x%04x", a.Net & 0xFFFF, a.Node & 0xFFFF);
  std::string base = buf;
  if (a.Point != 0) {
    dir += "/" + base + ".pnt";
    folders->push_back(dir);
    snprintf(buf, sizeof buf, "%08x", a.Point & 0xFFFF);
    base = buf;
  }
  return dir + "/" + base;
}

// Whether a flow file's line lists a file in `folder`: the folder it names
// is that one, however the path is spelt (another case of a Windows path,
// the other separator, a link).
bool ListsFileIn(const std::string& listed, const std::string& folder) {
  const size_t cut = listed.find_last_of("/\\");
  if (cut == std::string::npos) return false;
  const std::string in = listed.substr(0, cut);
  return in == folder || env::SameFile(in, folder);
}

// Takes the mailer's busy flag of a node. False when a live session or
// another program holds it.
bool TakeBusy(const std::string& bsy) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int rc = env::CreateExclusive(bsy, std::to_string(env::ProcessId()) + "\n");
    if (rc == kOk) return true;
    if (rc != kErrFileExists) {
      RaiseError(rc);
      return false;
    }
    std::string held;
    env::ReadWholeFile(bsy, 256, &held);
    long pid = 0;
    for (char c : held) {
      if (c >= '0' && c <= '9') pid = pid * 10 + (c - '0');
      else if (pid > 0) break;
    }
    // A flag without a process number (a mailer's own) goes by its age alone.
    const bool owner_gone = pid > 0 && !env::ProcessAlive(pid);
    if (!owner_gone && env::AgeSeconds(bsy) < kStaleBusySecs) return false;
    // A flag that its holder keeps open without sharing (a mailer on
    // Windows) cannot go, and is no stale one.
    const int removed = env::Remove(bsy);
    if (removed == kOk) LogLine("removed a stale busy flag " + bsy);
    else if (removed != kErrNotFound) return false;
  }
  return false;
}

// The packets for `n` still waiting for the mailer: the games they tell
// this board's word on (*all when one of them cannot be read).
int Unsent(const std::string& mine, std::vector<std::string>* names, std::vector<GameId>* told, bool* all) {
  names->clear();
  told->clear();
  *all = false;
  if (!env::Exists(mine)) return kOk;
  std::vector<std::string> listed;
  int rc = Checked([&] { return env::ListFolder(mine, &listed); });
  for (const std::string& name : listed) {
    if (rc != kOk) break;
    if (!IsPacketName(name)) continue;
    names->push_back(name);
    std::string bytes, why;
    Packet p;
    if (env::ReadWholeFile(mine + "/" + name, kPacketLimit, &bytes) != kOk || !DecodePacket(bytes, &p, &why)) {
      *all = true;
      continue;
    }
    for (const auto& [g, seq] : p.Haves) told->push_back(g);
  }
  return rc;
}

int ExportTo(const LeagueConfig& cfg, State& s, const Address& n, int* packets) {
  const std::string mine = env::AbsolutePath(std::string(kOutFolder) + "/" + AddressStem(n));
  // What waits unsent is folded into the new packets: each says all that
  // the neighbour still lacks, and tells again what the old ones told.
  std::vector<std::string> old;
  std::vector<GameId> told;
  bool all;
  int rc = Unsent(mine, &old, &told, &all);
  if (rc != kOk) return rc;
  if (!old.empty()) Untold(s, n, told, all);
  const Outgoing owed = OutgoingTo(cfg, s, n);
  if (!owed.Due) return kOk;
  const std::vector<std::string>& body = owed.Body;

  std::vector<std::string> folders;
  const std::string base = FlowBase(cfg, n, &folders);
  folders.insert(folders.end(), {std::string(kLeagueFolder), std::string(kOutFolder), mine});
  for (const std::string& f : folders) {
    if ((rc = Checked([&] { return env::MakeFolder(f); })) != kOk) return rc;
  }
  const std::string bsy = base + ".bsy";
  if (!TakeBusy(bsy)) {
    LogLine("node " + AddressText(n) + " is busy; its packets wait for the next run");
    return kOk;
  }
  for (const std::string& name : old) {
    if ((rc = Checked([&] { return env::Remove(mine + "/" + name); })) != kOk) break;
  }
  std::vector<std::string> flow_lines;
  size_t at = 0;
  while (rc == kOk && (at < body.size() || flow_lines.empty())) {
    const int64_t serial = NextNumber(s);
    // Lines are taken while the packet stays within its limit.
    std::vector<std::string> taken;
    size_t size = 512;
    while (at < body.size() && size + body[at].size() + 1 < kPacketLimit) {
      size += body[at].size() + 1;
      taken.push_back(body[at++]);
    }
    if (taken.empty() && at < body.size()) ++at;  // a line no packet can hold
    const std::string bytes = FramePacket(cfg.League, cfg.Self, n, serial, taken);
    char number[32];
    snprintf(number, sizeof number, "%012lld", static_cast<long long>(serial));
    const std::string path = mine + "/" + AddressStem(cfg.Self) + "-" + number + kPacketSuffix;
    rc = Checked([&] { return env::ReplaceFile(path, bytes); });
    // The whole path as the system writes it: binkd for Windows opens
    // "C:\..." names.
    flow_lines.push_back("^" + env::AbsolutePath(path));
    ++*packets;
  }
  if (rc == kOk) {
    // The flow file keeps what others listed in it; ours are replaced.
    const std::string flo = base + ".flo";
    std::string kept, bytes;
    if (env::Exists(flo)) rc = Checked([&] { return env::ReadWholeFile(flo, 16u << 20, &bytes); });
    size_t start = 0;
    while (rc == kOk && start < bytes.size()) {
      size_t nl = bytes.find('\n', start);
      std::string line = bytes.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      start = nl == std::string::npos ? bytes.size() : nl + 1;
      std::string bare = line;
      if (!bare.empty() && bare.back() == '\r') bare.pop_back();
      if (!bare.empty() && (bare[0] == '^' || bare[0] == '#' || bare[0] == '~')) bare = bare.substr(1);
      if (ListsFileIn(bare, mine)) continue;
      if (!line.empty()) kept += line + "\n";
    }
    for (const std::string& l : flow_lines) kept += l + "\n";
    if (rc == kOk) rc = Checked([&] { return env::ReplaceFile(flo, kept); });
  }
  env::Remove(bsy);
  if (rc == kOk) Sent(s, n, owed);
  return rc;
}

// Saves what the packets in `applied` did, then removes them from the
// inbound. A run killed before a packet is removed applies it again, which
// changes nothing.
int SaveAndRemove(const LeagueConfig& cfg, State& s, std::vector<std::string>* applied,
                  ImportStats* stats) {
  if (applied->empty()) return kOk;
  Settle(cfg, s);
  int rc = Save(cfg, s);
  for (const std::string& path : *applied) {
    if (rc != kOk) break;
    rc = Checked([&] { return env::Remove(path); });
    if (rc == kOk) ++stats->Packets;
  }
  applied->clear();
  return rc;
}

}  // namespace

int Import(const LeagueConfig& cfg, ImportStats* stats) {
  *stats = ImportStats{};
  LockHandle h;
  int rc = Lock(h, kLockWait);
  if (rc != kOk) return rc;
  State s;
  std::vector<std::string> names, applied;
  if ((rc = Load(s)) == kOk) rc = Checked([&] { return env::ListFolder(cfg.Inbound, &names); });
  for (const std::string& name : names) {
    if (rc != kOk) break;
    if (!IsPacketName(name)) continue;
    const std::string path = cfg.Inbound + "/" + name;
    std::string bytes, why;
    int read = env::ReadWholeFile(path, kPacketLimit, &bytes);
    if (read == kErrBadRecord) {
      Refuse(path, name, "over the size limit", stats);
      continue;
    }
    if (read != kOk) {
      rc = read;
      RaiseError(rc);
      break;
    }
    Packet p;
    if (!DecodePacket(bytes, &p, &why)) {
      Refuse(path, name, why, stats);
      continue;
    }
    if (!(why = CheckEnvelope(cfg, p)).empty() || !(why = CheckNeighbour(cfg, p)).empty()) {
      Refuse(path, name, why, stats);
      continue;
    }
    if (!StepPacket(cfg, s, p, NowWhen(), &stats->Events, &stats->Proposals, &why)) {
      Refuse(path, name, "from " + AddressText(p.From) + ": " + why, stats);
      continue;
    }
    applied.push_back(path);
    if (applied.size() >= kPacketsPerSave) rc = SaveAndRemove(cfg, s, &applied, stats);
  }
  if (rc == kOk) rc = SaveAndRemove(cfg, s, &applied, stats);
  Unlock(h);
  return rc;
}

int Export(const LeagueConfig& cfg, int* packets) {
  *packets = 0;
  LockHandle h;
  int rc = Lock(h, kLockWait);
  if (rc != kOk) return rc;
  State s;
  if ((rc = Load(s)) == kOk) {
    for (const Address& n : Neighbours(cfg)) {
      if ((rc = ExportTo(cfg, s, n, packets)) != kOk) break;
    }
    Settle(cfg, s);
    int saved = Save(cfg, s);
    if (rc == kOk) rc = saved;
  }
  Unlock(h);
  return rc;
}

int Maintain(const LeagueConfig& cfg, int* retired) {
  *retired = 0;
  LockHandle h;
  int rc = Lock(h, kLockWait);
  if (rc != kOk) return rc;
  State s;
  if ((rc = Load(s)) == kOk) {
    for (const auto& [g, why] : StepRetire(cfg, s, NowWhen())) {
      LogLine("retired league game " + GameIdText(g) + ": " + why);
      ++*retired;
    }
    Settle(cfg, s);
    rc = Save(cfg, s);
  }
  Unlock(h);
  return rc;
}

}  // namespace league

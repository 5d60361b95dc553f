// The board's league state on disk (league/state.h has the files).
#include "league/state.h"

#include <algorithm>
#include <cstdio>

#include "league/packet.h"
#include "platform/folder.h"
#include "platform/rterror.h"
#include "scores/webpage.h"
#include "store/gameindex.h"

namespace league {

namespace {

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    if (nl == std::string::npos) break;  // a torn last line is no line
    out.push_back(bytes.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

std::vector<std::string> Words(const std::string& line, size_t max_words) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= line.size() && out.size() + 1 < max_words) {
    size_t sp = line.find(' ', start);
    if (sp == std::string::npos) break;
    out.push_back(line.substr(start, sp - start));
    start = sp + 1;
  }
  out.push_back(line.substr(std::min(start, line.size())));
  return out;
}

// A state file's lines; a missing file has none.
int ReadLines(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  if (!env::Exists(path)) return kOk;
  std::string bytes;
  int rc = Checked([&] { return env::ReadWholeFile(path, 64u << 20, &bytes); });
  if (rc == kOk) *lines = Lines(bytes);
  return rc;
}

// Files made again from the logs at every save (records, list, hall of
// fame) need not wait for the disk; the rest does.
enum class Made { FromLogs, Kept };

int WriteIfChanged(const std::string& path, const std::string& bytes, Made made = Made::Kept) {
  if (env::Exists(path)) {
    std::string old;
    if (env::ReadWholeFile(path, bytes.size() + 1, &old) == kOk && old == bytes) return kOk;
  }
  return Checked([&] { return env::ReplaceFile(path, bytes, made == Made::Kept); });
}

int Replace(const std::string& path, const std::string& bytes) {
  return Checked([&] { return env::ReplaceFile(path, bytes); });
}

std::string Field(const std::string& s) { return EncodeText(s); }

std::string Unfield(const std::string& s) {
  std::string out, why;
  return DecodeText(s, 4096, &out, &why) ? out : "";
}

std::string ListLine(const LeagueConfig& cfg, const State& s, const GameId& g, const GameView& v) {
  bool waiting = false;
  for (const GameLine& p : s.Pending) {
    if (p.Game == g && p.Ev.Origin == cfg.Self) waiting = true;
  }
  const bool joined = !v.Short2.empty();
  return GameIdText(g) + " " + NextOf(v.Rec) + " " + std::to_string(v.Rec.GuessCount) + " " +
         (waiting ? "1" : "0") + " " + v.Short1 + " " + (joined ? v.Short2 : "-") + " " +
         Field(v.Rec.Player1Name) + " " + Field(v.Rec.Player2Name) + " " + AddressText(v.Board1) +
         " " + (joined ? AddressText(v.Board2) : "-") + "\n";
}

// A game as the board's web page shows it, in the list's order: what the
// view command shows anyone of it.
WebGame WebGameOf(const GameView& v) {
  WebGame w;
  w.Row = GameRow{v.Rec.Player1Name, v.Rec.Player2Name, NextOf(v.Rec), std::to_string(v.Rec.GuessCount)};
  w.Board1 = v.Short1;
  w.Board2 = v.Short2;
  w.LastPlayed = v.Rec.LastPlayed;
  w.GuessCount = v.Rec.GuessCount;
  Board left, right;
  SpectatorView(v.Rec, left, right);
  w.Left = BoardCells(left);
  w.Right = BoardCells(right);
  return w;
}

// A run killed while it replaced a file leaves the temporary copy; whoever
// holds the lock next sweeps them away.
void SweepTemporaries(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  if (env::ListFolder(folder, &names) != kOk) return;
  for (const std::string& n : names) {
    if (n.compare(0, prefix.size(), prefix) == 0 && n.find(".new") != std::string::npos) {
      env::Remove(folder + "/" + n);
    }
  }
}

// The events of a game's log file `name` holding `bytes`, as ReadGameLog
// says.
bool DecodeGameLog(const std::string& name, const std::string& bytes, GameId* id,
                   std::vector<Event>* log, std::string* damage) {
  log->clear();
  damage->clear();
  bool have_id = false;
  for (const std::string& line : Lines(bytes)) {
    char tag;
    GameId g;
    Event e;
    std::string why;
    if (!DecodeEventLine(line, &tag, &g, &e, &why) || tag != 'E' ||
        e.Seq != static_cast<int64_t>(log->size()) + 1 || (have_id && g != *id) ||
        GameStem(g) + kGameLogSuffix != name) {
      *damage = "damaged after event " + std::to_string(log->size()) + ", kept up to there";
      break;
    }
    *id = g;
    have_id = true;
    log->push_back(e);
  }
  return have_id;
}

int LoadLogs(State& s, std::vector<std::string>* damaged) {
  std::vector<std::string> names;
  int rc = Checked([&] { return env::ListFolder(kLeagueFolder, &names); });
  const size_t suffix = std::string(kGameLogSuffix).size();
  for (const std::string& n : names) {
    if (rc != kOk) break;
    if (n.size() <= suffix || n.compare(n.size() - suffix, suffix, kGameLogSuffix) != 0) continue;
    std::string bytes;
    if ((rc = Checked([&] { return env::ReadWholeFile(InFolder(n), 64u << 20, &bytes); })) != kOk) break;
    GameId id;
    std::vector<Event> log;
    std::string damage;
    // A damaged log keeps its sound beginning; the neighbours send the
    // rest again, as this board's summary shows it lacks it.
    const bool any = DecodeGameLog(n, bytes, &id, &log, &damage);
    if (!damage.empty()) {
      if (damaged != nullptr) damaged->push_back(n + ": " + damage);
      else LogLine(n + ": " + damage);
    }
    if (any) s.Logs[id] = std::move(log);
  }
  return rc;
}

}  // namespace

std::string InFolder(const std::string& name) { return std::string(kLeagueFolder) + "/" + name; }

void LogLine(const std::string& text) {
  env::LocalTime t = env::Now();
  char stamp[40];
  snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d ", t.month % 100, t.day % 100,
           t.year % 10000, t.hour % 100, t.minute % 100, t.second % 100);
  // A log that cannot be written must not stop the exchange itself.
  env::AppendText(kLogFile, std::string(stamp) + text + "\r\n");
}

int Lock(LockHandle& h, double wait_secs) {
  double until = env::MonotonicSeconds() + wait_secs;
  for (;;) {
    int rc = env::Open(h.File, kLockFile, env::Access::ReadWrite, env::Lock::Exclusive,
                       env::Create::IfMissing);
    if (rc == kOk) {
      if (env::Exists(kLeagueFolder)) {
        SweepTemporaries(".", kLeagueHallFile);
        SweepTemporaries(".", kLeagueWebFile);
        SweepTemporaries(kLeagueFolder, "");
        std::vector<std::string> outs;
        if (env::Exists(kOutFolder) && env::ListFolder(kOutFolder, &outs) == kOk) {
          for (const std::string& n : outs) SweepTemporaries(std::string(kOutFolder) + "/" + n, "");
        }
      }
      return kOk;
    }
    if (rc != kErrLocked || env::MonotonicSeconds() >= until) {
      if (rc != kErrLocked) RaiseError(rc);
      return rc;
    }
    env::SleepSeconds(0.05);
  }
}

void Unlock(LockHandle& h) { env::Close(h.File); }

GameView ConfirmedView(const State& s, const GameId& id) {
  auto it = s.Logs.find(id);
  if (it == s.Logs.end()) {
    GameView v;
    v.Id = id;
    return v;
  }
  return Replay(id, it->second);
}

GameView ViewOf(const LeagueConfig& cfg, const State& s, const GameId& id) {
  GameView v = ConfirmedView(s, id);
  for (const GameLine& p : s.Pending) {
    if (p.Game == id && p.Ev.Origin == cfg.Self) ApplyEvent(v, p.Ev);
  }
  return v;
}

bool ReadGameLog(const std::string& path, GameId* id, std::vector<Event>* log, std::string* damage) {
  std::string bytes;
  if (env::ReadWholeFile(path, 64u << 20, &bytes) != kOk) {
    log->clear();
    *damage = "cannot be read";
    return false;
  }
  return DecodeGameLog(path.substr(path.rfind('/') + 1), bytes, id, log, damage);
}

int Load(State& s, std::vector<std::string>* damage) {
  s = State{};
  if (damage != nullptr) damage->clear();
  if (!env::Exists(kLeagueFolder)) return kOk;
  int rc = LoadLogs(s, damage);
  if (rc != kOk) return rc;
  std::vector<std::string> lines;
  if ((rc = ReadLines(InFolder(kPendingFile), &lines)) != kOk) return rc;
  for (const std::string& line : lines) {
    char tag;
    GameLine l;
    std::string why;
    if (DecodeEventLine(line, &tag, &l.Game, &l.Ev, &why) && tag == 'P') s.Pending.push_back(l);
  }
  if ((rc = ReadLines(InFolder(kRetiredFile), &lines)) != kOk) return rc;
  for (const std::string& line : lines) {
    std::vector<std::string> w = Words(line, 4);
    GameId g;
    int64_t seq;
    if (w.size() == 4 && w[0] == "X" && ParseGameId(w[1], &g) && ParseNumber(w[2], kMaxNumber, &seq)) {
      s.RetiredGames[g] = Retired{seq, w[3]};
    }
  }
  // Of games no longer held the neighbours' words are forgotten (a file of
  // an earlier version kept them for every game, retired ones too).
  if ((rc = ReadLines(InFolder(kPeersFile), &lines)) != kOk) return rc;
  for (const std::string& line : lines) {
    std::vector<std::string> w = Words(line, 4);
    Address a;
    if (w.size() < 2 || !ParseAddress(w[1], &a)) continue;
    PeerState& p = s.Peers[a];
    GameId g;
    int64_t seq;
    if (w.size() < 3 || !ParseGameId(w[2], &g)) continue;
    const bool held = s.Logs.count(g) > 0;
    if (w[0] == "R" && (held || s.RetiredGames.count(g))) p.Retell.insert(g);
    if (w.size() != 4 || !held || !ParseNumber(w[3], kMaxNumber, &seq)) continue;
    if (w[0] == "N") p.Has[g] = seq;
    if (w[0] == "K") p.Told[g] = seq;
  }
  if ((rc = ReadLines(InFolder(kCounterFile), &lines)) != kOk) return rc;
  if (!lines.empty()) ParseNumber(lines[0], kMaxNumber, &s.Counter);
  if ((rc = ReadLines(InFolder(kResultsFile), &lines)) != kOk) return rc;
  std::set<std::string> known;
  for (const std::string& l : lines) {
    std::vector<std::string> w = Words(l, 3);
    GameId g;
    if (w.size() != 3 || w[0].size() != 14 || !ParseGameId(w[1], &g) || known.count(w[1])) continue;
    known.insert(w[1]);
    s.Results.push_back({w[0], w[1], w[2]});
  }
  return ReadLines(InFolder(kNoticesFile), &s.Notices);
}

int Save(const LeagueConfig& cfg, State& s) {
  int rc = Checked([] { return env::MakeFolder(kLeagueFolder); });
  if (rc != kOk) return rc;
  // The counter first: a number once given out is never given again.
  if (s.CounterChanged) {
    if ((rc = Replace(InFolder(kCounterFile), std::to_string(s.Counter) + "\n")) != kOk) return rc;
    s.CounterChanged = false;
  }
  for (const GameId& g : s.ChangedLogs) {
    std::string bytes;
    for (const Event& e : s.Logs[g]) bytes += EncodeEventLine('E', g, e) + "\n";
    if ((rc = Replace(InFolder(GameStem(g) + kGameLogSuffix), bytes)) != kOk) return rc;
  }
  s.ChangedLogs.clear();
  // Results before anything can leave the disk.
  std::sort(s.Results.begin(), s.Results.end());
  std::string results, hall = cfg.League + "\r\n";
  for (const ResultLine& r : s.Results) {
    results += r.When + " " + r.Game + " " + r.Text + "\n";
    hall += r.Text + "\r\n-----\r\n";
  }
  if ((rc = WriteIfChanged(InFolder(kResultsFile), results)) != kOk) return rc;
  if ((rc = WriteIfChanged(kLeagueHallFile, hall, Made::FromLogs)) != kOk) return rc;
  if (s.NoticesChanged) {
    std::string bytes;
    for (const std::string& l : s.Notices) bytes += l + "\n";
    if ((rc = WriteIfChanged(InFolder(kNoticesFile), bytes)) != kOk) return rc;
    s.NoticesChanged = false;
  }
  if (s.RetiredChanged) {
    std::string bytes;
    for (const auto& [g, r] : s.RetiredGames) {
      bytes += "X " + GameIdText(g) + " " + std::to_string(r.Seq) + " " + r.When + "\n";
    }
    if ((rc = Replace(InFolder(kRetiredFile), bytes)) != kOk) return rc;
    s.RetiredChanged = false;
  }
  if (s.PendingChanged) {
    std::string bytes;
    for (const GameLine& p : s.Pending) bytes += EncodeEventLine('P', p.Game, p.Ev) + "\n";
    if ((rc = Replace(InFolder(kPendingFile), bytes)) != kOk) return rc;
    s.PendingChanged = false;
  }
  if (s.PeersChanged) {
    std::string bytes;
    for (const auto& [a, p] : s.Peers) {
      const std::string board = AddressText(a);
      for (const auto& [g, seq] : p.Has) bytes += "N " + board + " " + GameIdText(g) + " " + std::to_string(seq) + "\n";
      for (const auto& [g, seq] : p.Told) bytes += "K " + board + " " + GameIdText(g) + " " + std::to_string(seq) + "\n";
      for (const GameId& g : p.Retell) bytes += "R " + board + " " + GameIdText(g) + "\n";
    }
    if ((rc = Replace(InFolder(kPeersFile), bytes)) != kOk) return rc;
    s.PeersChanged = false;
  }
  for (const GameId& g : s.Purged) {
    for (const char* ext : {kGameLogSuffix, kGameRecordSuffix, kTurnLockSuffix}) {
      const std::string path = InFolder(GameStem(g) + ext);
      if (env::Exists(path) && (rc = Checked([&] { return env::Remove(path); })) != kOk) return rc;
    }
  }
  s.Purged.clear();
  std::string list;
  std::vector<WebGame> web;
  for (const auto& [g, log] : s.Logs) {
    GameView v = ViewOf(cfg, s, g);
    if (v.Retired || !v.Begun) continue;
    unsigned char rec[kRecordLength];
    EncodeRecord(v.Rec, rec);
    rc = WriteIfChanged(InFolder(GameStem(g) + kGameRecordSuffix),
                        std::string(reinterpret_cast<const char*>(rec), kRecordLength), Made::FromLogs);
    if (rc != kOk) return rc;
    list += ListLine(cfg, s, g, v);
    web.push_back(WebGameOf(v));
  }
  rc = WriteIfChanged(InFolder(kListFile), list, Made::FromLogs);
  if (rc != kOk) return rc;
  return WriteIfChanged(kLeagueWebFile, WebGamesText(cfg.League, web), Made::FromLogs);
}

int ReadList(std::vector<ListEntry>* list) {
  list->clear();
  std::vector<std::string> lines;
  int rc = ReadLines(InFolder(kListFile), &lines);
  if (rc != kOk) return rc;
  for (const std::string& l : lines) {
    std::vector<std::string> w = Words(l, 10);
    ListEntry e;
    if (w.size() != 10 || !ParseGameId(w[0], &e.Id) || !ParseAddress(w[8], &e.Board1)) continue;
    if (w[9] != "-" && !ParseAddress(w[9], &e.Board2)) continue;
    e.Next = w[1];
    e.Guesses = w[2];
    e.WaitingForNetwork = w[3] == "1";
    e.Short1 = w[4];
    e.Short2 = w[5] == "-" ? "" : w[5];
    e.Player1 = Unfield(w[6]);
    e.Player2 = Unfield(w[7]);
    list->push_back(e);
  }
  return kOk;
}

int TakeNotices(const std::string& name, std::vector<std::string>* notices) {
  notices->clear();
  // Most visits have none: no lock is taken for them.
  if (!env::Exists(InFolder(kNoticesFile))) return kOk;
  LockHandle h;
  int rc = Lock(h, 10);
  if (rc != kOk) return rc;
  std::vector<std::string> lines;
  rc = ReadLines(InFolder(kNoticesFile), &lines);
  std::string keep;
  for (const std::string& l : lines) {
    std::vector<std::string> w = Words(l, 3);
    if (w.size() == 3 && Unfield(w[0]) == name) {
      notices->push_back("League game " + w[1] + ": " + Unfield(w[2]));
    } else {
      keep += l + "\n";
    }
  }
  if (rc == kOk && !notices->empty()) {
    const std::string path = InFolder(kNoticesFile);
    rc = Checked([&] { return keep.empty() ? env::Remove(path) : env::ReplaceFile(path, keep); });
  }
  Unlock(h);
  return rc;
}

}  // namespace league

// The protocol's steps (league/protocol.h).
#include "league/protocol.h"

#include <algorithm>
#include <map>

#include "league/replay.h"
#include "league/trust.h"
#include "store/rules.h"

namespace league {

namespace {

constexpr long kIdleDays = 45;

const Event* RefusalOf(const std::vector<Event>& log, const Event& p) {
  for (const Event& e : log) {
    if (e.kind == Kind::Refused && e.About == p.Origin && e.AboutProp == p.PropId) return &e;
  }
  return nullptr;
}

// On the game's home: takes proposal `p` into the log when it fits the game,
// otherwise confirms its refusal. A proposal already settled is left alone.
void SettleAtHome(const LeagueConfig& cfg, State& s, const GameLine& p, const std::string& now) {
  auto it = s.Logs.find(p.Game);
  if (it == s.Logs.end() || Settled(it->second, p.Ev)) return;
  std::vector<Event>& log = it->second;
  GameView v = ConfirmedView(s, p.Game);
  if (v.Retired) return;
  Event e = p.Ev;
  e.Seq = static_cast<int64_t>(log.size()) + 1;
  if (!ApplyEvent(v, e)) {
    Event no;
    no.Seq = e.Seq;
    no.Origin = cfg.Self;
    no.PropId = NextNumber(s);
    no.When = now;
    no.kind = Kind::Refused;
    no.About = p.Ev.Origin;
    no.AboutProp = p.Ev.PropId;
    no.Text = p.Ev.kind == Kind::Join
                  ? "another player took the seat first; your fleet was not placed"
                  : "your move came after the game had changed and was not taken";
    e = no;
  }
  log.push_back(e);
  s.ChangedLogs.insert(p.Game);
}

// Results of ended games, each once, in the order they ended.
void NoteResults(State& s) {
  std::set<std::string> known;
  for (const ResultLine& r : s.Results) known.insert(r.Game);
  for (const auto& [g, log] : s.Logs) {
    (void)log;
    GameView v = ConfirmedView(s, g);
    if (v.Result.empty() || known.count(GameIdText(g))) continue;
    known.insert(GameIdText(g));
    s.Results.push_back({v.EndWhen, GameIdText(g), v.Result});
  }
}

// Settles this board's proposals against the logs: a taken or refused one
// is dropped, a refused one leaves a notice for its caller.
void SettleProposals(const LeagueConfig& cfg, State& s) {
  std::vector<GameLine> keep;
  std::vector<std::string> notices;
  for (const GameLine& p : s.Pending) {
    if (s.RetiredGames.count(p.Game)) continue;
    auto it = s.Logs.find(p.Game);
    if (it == s.Logs.end() || !Settled(it->second, p.Ev)) {
      keep.push_back(p);
      continue;
    }
    const Event* no = RefusalOf(it->second, p.Ev);
    if (no != nullptr && p.Ev.Origin == cfg.Self) {
      GameView v = ConfirmedView(s, p.Game);
      // A message is its writer's, the other seat's.
      std::string who = p.Ev.kind == Kind::Join      ? p.Ev.Name
                        : p.Ev.kind == Kind::Message ? PlayerName(v.Rec, OtherSeat(p.Ev.Player))
                                                     : PlayerName(v.Rec, p.Ev.Player);
      std::string line = EncodeText(who) + " " + GameIdText(p.Game) + " " + EncodeText(no->Text);
      if (std::find(notices.begin(), notices.end(), line) == notices.end()) notices.push_back(line);
    }
  }
  if (keep.size() != s.Pending.size()) {
    s.Pending = std::move(keep);
    s.PendingChanged = true;
  }
  for (const std::string& l : notices) {
    if (std::find(s.Notices.begin(), s.Notices.end(), l) != s.Notices.end()) continue;
    s.Notices.push_back(l);
    s.NoticesChanged = true;
  }
}

// The neighbours this board sends the events of game `g` to: the hub every
// member, a member the hub for its own games only.
std::vector<Address> SuppliedWith(const LeagueConfig& cfg, const GameId& g) {
  if (BoardRole(cfg) == Role::Hub || RoleIn(cfg, g) == Role::Home) return Neighbours(cfg);
  return {};
}

int64_t WordOf(const std::map<GameId, int64_t>& words, const GameId& g) {
  auto it = words.find(g);
  return it == words.end() ? -1 : it->second;
}

// A retired game leaves the logs (and then the disk) once every neighbour
// this board sends its events to holds its end; it stays in RETIRED so that
// a late copy never brings it back, and what was not yet told of it is told
// from there.
void PurgeRetired(const LeagueConfig& cfg, State& s) {
  for (auto it = s.Logs.begin(); it != s.Logs.end();) {
    const GameId g = it->first;
    const std::vector<Event>& log = it->second;
    const int64_t end = static_cast<int64_t>(log.size());
    bool done = !log.empty() && log.back().kind == Kind::Retire;
    for (const Address& n : SuppliedWith(cfg, g)) done = done && WordOf(s.Peers[n].Has, g) >= end;
    if (!done) {
      ++it;
      continue;
    }
    s.RetiredGames[g] = Retired{end, log.back().When};
    s.RetiredChanged = true;
    for (const Address& n : Neighbours(cfg)) {
      PeerState& peer = s.Peers[n];
      if (WordOf(peer.Told, g) != end) peer.Retell.insert(g);
      peer.Has.erase(g);
      peer.Told.erase(g);
    }
    s.PeersChanged = true;
    s.Purged.push_back(g);
    s.ChangedLogs.erase(g);
    it = s.Logs.erase(it);
  }
}

// When the last shot (or the join) of a game happened.
std::string LastPlayedWhen(const std::vector<Event>& log) {
  std::string when;
  for (const Event& e : log) {
    if (e.kind == Kind::Shot || e.kind == Kind::Join) when = e.When;
  }
  return when;
}

}  // namespace

int64_t NextNumber(State& s) {
  s.CounterChanged = true;
  return ++s.Counter;
}

bool Settled(const std::vector<Event>& log, const Event& p) {
  for (const Event& e : log) {
    if (e.Origin == p.Origin && e.PropId == p.PropId) return true;
    if (e.kind == Kind::Refused && e.About == p.Origin && e.AboutProp == p.PropId) return true;
  }
  return false;
}

namespace {

// What a packet may change, kept so that a refused one changes nothing: the
// logs of the games it names, the proposals, the counter, its sender's
// entry and the change marks.
struct Undo {
  std::map<GameId, std::vector<Event>> Logs;
  std::set<GameId> Absent;
  std::vector<GameLine> Pending;
  int64_t Counter;
  bool HadPeer;
  PeerState Peer;
  std::set<GameId> ChangedLogs;
  bool PendingChanged, PeersChanged, CounterChanged;

  Undo(const State& s, const Packet& p)
      : Pending(s.Pending), Counter(s.Counter), HadPeer(s.Peers.count(p.From) > 0),
        ChangedLogs(s.ChangedLogs), PendingChanged(s.PendingChanged), PeersChanged(s.PeersChanged),
        CounterChanged(s.CounterChanged) {
    if (HadPeer) Peer = s.Peers.at(p.From);
    for (const auto* lines : {&p.Events, &p.Proposals}) {
      for (const GameLine& l : *lines) {
        auto it = s.Logs.find(l.Game);
        if (it == s.Logs.end()) Absent.insert(l.Game);
        else Logs.emplace(l.Game, it->second);
      }
    }
  }
  void Restore(State& s, const Address& from) {
    for (auto& [g, log] : Logs) s.Logs[g] = std::move(log);
    for (const GameId& g : Absent) s.Logs.erase(g);
    s.Pending = std::move(Pending);
    s.Counter = Counter;
    if (HadPeer) s.Peers[from] = std::move(Peer);
    else s.Peers.erase(from);
    s.ChangedLogs = std::move(ChangedLogs);
    s.PendingChanged = PendingChanged;
    s.PeersChanged = PeersChanged;
    s.CounterChanged = CounterChanged;
  }
};

// Applies what StepPacket applies; false with *why at the first line that
// breaks a rule, the state then partly changed.
bool ApplyPacket(const LeagueConfig& cfg, State& s, const Packet& p, const std::string& now,
                 int* events, int* proposals, std::string* why) {
  PeerState& peer = s.Peers[p.From];
  s.PeersChanged = true;
  std::map<GameId, GameView> views;
  for (const GameLine& l : p.Events) {
    auto it = s.Logs.find(l.Game);
    const int64_t n = it == s.Logs.end() ? 0 : static_cast<int64_t>(it->second.size());
    // Held already, or not the next: the sender lacks this board's word on
    // the game. A copy changes nothing, and what is missing comes again.
    if (s.RetiredGames.count(l.Game) || l.Ev.Seq <= n) {
      peer.Retell.insert(l.Game);
      continue;
    }
    if (!(*why = CheckConfirmed(cfg, p.From, l)).empty()) return false;
    if (l.Ev.Seq != n + 1) {
      peer.Retell.insert(l.Game);
      continue;
    }
    auto v = views.find(l.Game);
    if (v == views.end()) v = views.emplace(l.Game, ConfirmedView(s, l.Game)).first;
    const std::string at = "event " + std::to_string(l.Ev.Seq) + " of game " + GameIdText(l.Game);
    if (!ActsForOwnSeat(v->second, l.Ev)) {
      *why = at + " acts for a seat of another board";
      return false;
    }
    if (!ApplyEvent(v->second, l.Ev)) {
      *why = at + " does not fit the game";
      return false;
    }
    s.Logs[l.Game].push_back(l.Ev);
    s.ChangedLogs.insert(l.Game);
    ++*events;
  }
  static const std::vector<Event> kNoLog;
  for (const GameLine& l : p.Proposals) {
    if (!(*why = CheckProposal(cfg, p.From, l)).empty()) return false;
    if (s.RetiredGames.count(l.Game)) continue;
    auto it = s.Logs.find(l.Game);
    if (!(*why = CheckProposalNumber(it == s.Logs.end() ? kNoLog : it->second, s.Pending, l)).empty()) {
      return false;
    }
    if (RoleIn(cfg, l.Game) == Role::Home) {
      SettleAtHome(cfg, s, l, now);
      ++*proposals;
      continue;
    }
    // The hub relays it to the game's home, once.
    if (it != s.Logs.end() && Settled(it->second, l.Ev)) continue;
    bool held = false;
    for (const GameLine& q : s.Pending) {
      if (q.Game == l.Game && q.Ev.Origin == l.Ev.Origin && q.Ev.PropId == l.Ev.PropId) held = true;
    }
    if (!held) {
      s.Pending.push_back(l);
      s.PendingChanged = true;
      ++*proposals;
    }
  }
  // The sender's word on what it holds, of the games held here (after its
  // events: a game it begins comes with its word).
  for (const auto& [g, seq] : p.Haves) {
    if (s.Logs.count(g)) peer.Has[g] = seq;
  }
  return true;
}

}  // namespace

bool StepPacket(const LeagueConfig& cfg, State& s, const Packet& p, const std::string& now,
                int* events, int* proposals, std::string* why) {
  Undo undo(s, p);
  const int e = *events, q = *proposals;
  if (ApplyPacket(cfg, s, p, now, events, proposals, why)) return true;
  undo.Restore(s, p.From);
  *events = e;
  *proposals = q;
  return false;
}

bool StepBegin(const LeagueConfig& cfg, State& s, const std::string& name, const std::string& fleet,
               const std::string& now, GameId* id) {
  GameId g{cfg.Self, NextNumber(s)};
  Event e;
  e.Seq = 1;
  e.Origin = cfg.Self;
  e.PropId = g.Serial;
  e.When = now;
  e.kind = Kind::Begin;
  e.Name = name;
  e.Board = cfg.Self;
  e.Short = cfg.Board;
  e.Fleet = fleet;
  GameView v;
  v.Id = g;
  if (!WellFormed('E', g, e) || !ApplyEvent(v, e)) return false;
  s.Logs[g] = {e};
  s.ChangedLogs.insert(g);
  *id = g;
  return true;
}

size_t StepActions(const LeagueConfig& cfg, State& s, const GameId& id, std::vector<Event> actions,
                   const std::string& now) {
  std::vector<Event>& log = s.Logs[id];
  const bool home = RoleIn(cfg, id) == Role::Home;
  size_t taken = 0;
  for (Event& a : actions) {
    a.Seq = 0;
    a.Origin = cfg.Self;
    a.PropId = NextNumber(s);
    a.When = now;
    if (!WellFormed('P', id, a)) break;
    if (home) {
      GameView v = ConfirmedView(s, id);
      a.Seq = static_cast<int64_t>(log.size()) + 1;
      if (!ApplyEvent(v, a)) break;
      log.push_back(a);
      s.ChangedLogs.insert(id);
    } else {
      GameView v = ViewOf(cfg, s, id);
      if (!ApplyEvent(v, a)) break;
      s.Pending.push_back(GameLine{id, a});
      s.PendingChanged = true;
    }
    ++taken;
  }
  return taken;
}

std::vector<std::pair<GameId, std::string>> StepRetire(const LeagueConfig& cfg, State& s,
                                                       const std::string& now) {
  std::vector<std::pair<GameId, std::string>> retired;
  for (auto& [g, log] : s.Logs) {
    if (RoleIn(cfg, g) != Role::Home) continue;
    GameView v = ConfirmedView(s, g);
    if (v.Retired || !v.Begun) continue;
    std::string last = LastPlayedWhen(log);
    std::string why;
    if (v.Rec.GameOver != 0) {
      why = "finished";
    } else if (v.Rec.Player2Name != "**" && !last.empty() && DaysBetween(last, now) >= kIdleDays) {
      why = "idle for " + std::to_string(DaysBetween(last, now)) + " days";
    }
    if (why.empty()) continue;
    Event e;
    e.Seq = static_cast<int64_t>(log.size()) + 1;
    e.Origin = cfg.Self;
    e.PropId = NextNumber(s);
    e.When = now;
    e.kind = Kind::Retire;
    e.Text = why;
    log.push_back(e);
    s.ChangedLogs.insert(g);
    retired.push_back({g, why});
  }
  return retired;
}

void Settle(const LeagueConfig& cfg, State& s) {
  // Results before a game can leave the logs.
  NoteResults(s);
  SettleProposals(cfg, s);
  PurgeRetired(cfg, s);
}

Outgoing OutgoingTo(const LeagueConfig& cfg, const State& s, const Address& n) {
  Outgoing out;
  static const PeerState kUnknown;
  auto found = s.Peers.find(n);
  const PeerState& peer = found == s.Peers.end() ? kUnknown : found->second;
  std::vector<std::string> lines;
  for (const auto& [g, log] : s.Logs) {
    const int64_t held = static_cast<int64_t>(log.size());
    if (WordOf(peer.Told, g) != held || peer.Retell.count(g)) {
      out.Body.push_back("H " + GameIdText(g) + " " + std::to_string(held));
      out.Told.push_back({g, held});
    }
    // A member tells the hub the events of its own games only: the hub takes
    // each game's from its home.
    if (BoardRole(cfg) == Role::Member && RoleIn(cfg, g) != Role::Home) continue;
    for (int64_t i = std::max<int64_t>(WordOf(peer.Has, g), 0); i < held; ++i) {
      lines.push_back(EncodeEventLine('E', g, log[static_cast<size_t>(i)]));
    }
  }
  for (const GameId& g : peer.Retell) {
    auto r = s.RetiredGames.find(g);
    if (s.Logs.count(g) || r == s.RetiredGames.end()) continue;
    out.Body.push_back("H " + GameIdText(g) + " " + std::to_string(r->second.Seq));
  }
  for (const GameLine& p : s.Pending) {
    // A member sends every proposal to the hub; the hub sends each to the
    // game's home.
    if (BoardRole(cfg) == Role::Member || p.Game.Home == n) lines.push_back(EncodeEventLine('P', p.Game, p.Ev));
  }
  out.Due = !out.Body.empty() || !lines.empty();
  out.Body.insert(out.Body.end(), lines.begin(), lines.end());
  return out;
}

void Sent(State& s, const Address& n, const Outgoing& out) {
  PeerState& peer = s.Peers[n];
  for (const auto& [g, held] : out.Told) peer.Told[g] = held;
  peer.Retell.clear();
  s.PeersChanged = true;
}

void Untold(State& s, const Address& n, const std::vector<GameId>& told, bool all) {
  PeerState& peer = s.Peers[n];
  if (all) peer.Told.clear();
  for (const GameId& g : told) {
    if (s.Logs.count(g) || s.RetiredGames.count(g)) peer.Retell.insert(g);
  }
  s.PeersChanged = true;
}

}  // namespace league

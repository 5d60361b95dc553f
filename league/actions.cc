// What a caller does in a league game, and how the home settles what other
// boards propose.
#include "league/internal.h"
#include "platform/rterror.h"

namespace league {

bool WellFormed(char tag, const GameId& g, const Event& e) {
  // What is stored or sent must read back as the same event: the encoder
  // and the reader share one set of rules.
  const std::string line = EncodeEventLine(tag, g, e);
  char t;
  GameId g2;
  Event e2;
  std::string why;
  return DecodeEventLine(line, &t, &g2, &e2, &why) && EncodeEventLine(t, g2, e2) == line;
}

void SettleAtHome(const LeagueConfig& cfg, State& s, const GameLine& p) {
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
    no.When = NowWhen();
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

int BeginGame(const LeagueConfig& cfg, const std::string& name, const std::string& fleet,
              GameId* id) {
  LockHandle h;
  int rc = Lock(h, 30);
  if (rc != kOk) return rc;
  State s;
  if ((rc = Load(s)) == kOk) {
    GameId g{cfg.Self, NextNumber(s)};
    Event e;
    e.Seq = 1;
    e.Origin = cfg.Self;
    e.PropId = g.Serial;
    e.When = NowWhen();
    e.kind = Kind::Begin;
    e.Name = name;
    e.Board = cfg.Self;
    e.Short = cfg.Board;
    e.Fleet = fleet;
    GameView v;
    v.Id = g;
    if (!WellFormed('E', g, e) || !ApplyEvent(v, e)) {
      rc = kErrBadRecord;
    } else {
      s.Logs[g] = {e};
      s.ChangedLogs.insert(g);
      rc = Save(cfg, s);
      if (rc == kOk) *id = g;
    }
  }
  Unlock(h);
  return rc;
}

int Act(const LeagueConfig& cfg, const GameId& id, std::vector<Event> actions, size_t* taken) {
  *taken = 0;
  LockHandle h;
  int rc = Lock(h, 30);
  if (rc != kOk) return rc;
  State s;
  if ((rc = Load(s)) == kOk) {
    auto it = s.Logs.find(id);
    if (it == s.Logs.end()) {
      rc = kErrNotFound;
    } else {
      const bool home = id.Home == cfg.Self;
      for (Event& a : actions) {
        a.Seq = 0;
        a.Origin = cfg.Self;
        a.PropId = NextNumber(s);
        a.When = NowWhen();
        if (!WellFormed('P', id, a)) break;
        if (home) {
          GameView v = ConfirmedView(s, id);
          a.Seq = static_cast<int64_t>(it->second.size()) + 1;
          if (!ApplyEvent(v, a)) break;
          it->second.push_back(a);
          s.ChangedLogs.insert(id);
        } else {
          GameView v = ViewOf(cfg, s, id);
          if (!ApplyEvent(v, a)) break;
          s.Pending.push_back(GameLine{id, a});
          s.PendingChanged = true;
        }
        ++*taken;
      }
      rc = Save(cfg, s);
    }
  }
  Unlock(h);
  return rc;
}

}  // namespace league

// Who may send what, one rule a function (league/trust.h says each).
#include "league/trust.h"

#include "store/rules.h"

namespace league {

namespace {

// Two proposals are one when they read the same, wherever each is held.
bool SameProposal(const GameId& g, Event a, const GameId& h, Event b) {
  a.Seq = 0;
  b.Seq = 0;
  return EncodeEventLine('P', g, a) == EncodeEventLine('P', h, b);
}

}  // namespace

std::string CheckEnvelope(const LeagueConfig& cfg, const Packet& p) {
  if (p.League != cfg.League) return "of another league (" + p.League + ")";
  if (p.To != cfg.Self) {
    return "from " + AddressText(p.From) + ", addressed to " + AddressText(p.To) + ", not this board";
  }
  return "";
}

std::string CheckNeighbour(const LeagueConfig& cfg, const Packet& p) {
  for (const Address& n : Neighbours(cfg)) {
    if (n == p.From) return "";
  }
  return "from " + AddressText(p.From) + " to " + AddressText(p.To) +
         ", not a member of this board's league links";
}

std::string CheckConfirmed(const LeagueConfig& cfg, const Address& from, const GameLine& l) {
  if (from == l.Game.Home || (BoardRole(cfg) == Role::Member && from == cfg.Hub)) return "";
  return "event " + std::to_string(l.Ev.Seq) + " of game " + GameIdText(l.Game) +
         " came confirmed, but only its home board " + AddressText(l.Game.Home) +
         " confirms its events";
}

std::string CheckProposal(const LeagueConfig& cfg, const Address& from, const GameLine& l) {
  if (BoardRole(cfg) == Role::Hub && l.Ev.Origin != from) {
    return "a proposal of " + AddressText(l.Ev.Origin) + " relayed by a member";
  }
  if (RoleIn(cfg, l.Game) == Role::Member) {
    return "a proposal for game " + GameIdText(l.Game) + ", which only its home board " +
           AddressText(l.Game.Home) + " settles";
  }
  return "";
}

std::string CheckProposalNumber(const std::vector<Event>& log, const std::vector<GameLine>& pending,
                                const GameLine& l) {
  bool same = true;
  for (const Event& e : log) {
    if (e.Origin == l.Ev.Origin && e.PropId == l.Ev.PropId) same = same && SameProposal(l.Game, e, l.Game, l.Ev);
  }
  for (const GameLine& q : pending) {
    if (q.Ev.Origin == l.Ev.Origin && q.Ev.PropId == l.Ev.PropId) {
      same = same && SameProposal(q.Game, q.Ev, l.Game, l.Ev);
    }
  }
  if (same) return "";
  return "proposal " + std::to_string(l.Ev.PropId) + " of " + AddressText(l.Ev.Origin) + " in game " +
         GameIdText(l.Game) + " repeats the number of another proposal of that board";
}

bool ActsForOwnSeat(const GameView& v, const Event& e) {
  switch (e.kind) {
    case Kind::Begin: return e.Origin == v.Id.Home && e.Board == v.Id.Home;
    case Kind::Join: return e.Origin == e.Board;
    case Kind::Shot:
    case Kind::Read:
    case Kind::GiveUp: return BoardOf(v, e.Player) == e.Origin;
    // Written by the other seat, for seat e.Player.
    case Kind::Message: return BoardOf(v, OtherSeat(e.Player)) == e.Origin;
    case Kind::Refused:
    case Kind::Retire: return e.Origin == v.Id.Home;
  }
  return false;
}

}  // namespace league

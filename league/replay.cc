// A league game's record from its events: the rules of a turn applied one
// event at a time, the same on every board.
#include "league/replay.h"

#include "league/packet.h"
#include "league/trust.h"
#include "store/rules.h"

namespace league {

namespace {

// A player as the league hall of fame names him: "ANN (ANNS)".
std::string Who(const GameView& v, int seat) { return PlayerName(v.Rec, seat) + " (" + ShortOf(v, seat) + ")"; }

}  // namespace

const Address& BoardOf(const GameView& v, int seat) { return seat == 2 ? v.Board2 : v.Board1; }
const std::string& ShortOf(const GameView& v, int seat) { return seat == 2 ? v.Short2 : v.Short1; }

bool ApplyEvent(GameView& v, const Event& e) {
  if (v.Retired || !ActsForOwnSeat(v, e)) return false;
  GameRecord& r = v.Rec;
  // The rules of the game (store/rules.h) decide what fits; before the
  // begin nothing does.
  if (e.kind != Kind::Begin && !v.Begun) return false;
  switch (e.kind) {
    case Kind::Begin:
      if (v.Begun) return false;
      r = GameRecord{};
      r.Player1Name = e.Name;
      r.GameFlag = "N";
      PutFleet(e.Fleet, r.Fleet1);
      v.Board1 = e.Board;
      v.Short1 = e.Short;
      v.Begun = true;
      break;
    case Kind::Join:
      if (!MayJoin(r)) return false;
      // A player is a name and a board: the same name on another board is
      // another player.
      if (e.Name == r.Player1Name && e.Board == v.Board1) return false;
      PutFleet(e.Fleet, r.Fleet2);
      TakeSecondSeat(r, e.Name, WhenLastPlayed(e.When));
      v.Board2 = e.Board;
      v.Short2 = e.Short;
      break;
    case Kind::Shot: {
      if (!MayShoot(r, e.Player)) return false;
      const Shot shot = ShotAt(r, e.Player, e.Row, e.Col, WhenLastPlayed(e.When));
      if (shot == Shot::Refused) return false;
      if (shot == Shot::Won) {
        v.Result = ResultLine(SankBy(e.Player), Who(v, e.Player), Who(v, OtherSeat(e.Player)), WhenDate(e.When));
        v.EndWhen = e.When;
      }
      break;
    }
    case Kind::Message:
      // Written by the other seat, for seat e.Player.
      if (!SeatTaken(r, OtherSeat(e.Player))) return false;
      SetMessage(r, e.Player, e.Text);
      break;
    case Kind::Read:
      if (!SeatTaken(r, e.Player)) return false;
      MessageShown(r, e.Player);
      break;
    case Kind::GiveUp: {
      // A finished game is not given up a second time: it would give the
      // hall of fame a second result.
      if (!MayGiveUp(r, e.Player)) return false;
      const Outcome outcome = GiveUpGame(r, e.Player);
      if (outcome != Outcome::None) {
        v.Result = ResultLine(outcome, Who(v, WinnerSeat(outcome)), Who(v, e.Player), WhenDate(e.When));
        v.EndWhen = e.When;
      }
      break;
    }
    case Kind::Refused:
      break;
    case Kind::Retire:
      v.Retired = true;
      break;
  }
  if (e.Seq != 0) v.Seq = e.Seq;
  v.LastWhen = e.When;
  return true;
}

GameView Replay(const GameId& id, const std::vector<Event>& log) {
  GameView v;
  v.Id = id;
  for (const Event& e : log) ApplyEvent(v, e);
  return v;
}

}  // namespace league

// The rules of the game (store/rules.h).
#include "store/rules.h"

std::string& PlayerName(GameRecord& g, int seat) { return seat == 2 ? g.Player2Name : g.Player1Name; }
const std::string& PlayerName(const GameRecord& g, int seat) {
  return seat == 2 ? g.Player2Name : g.Player1Name;
}
Board& FleetOf(GameRecord& g, int seat) { return seat == 2 ? g.Fleet2 : g.Fleet1; }
const Board& FleetOf(const GameRecord& g, int seat) { return seat == 2 ? g.Fleet2 : g.Fleet1; }
Board& ShotsOf(GameRecord& g, int seat) { return seat == 2 ? g.Shots2 : g.Shots1; }
const Board& ShotsOf(const GameRecord& g, int seat) { return seat == 2 ? g.Shots2 : g.Shots1; }
int16_t& HolesLeftOf(GameRecord& g, int seat) { return seat == 2 ? g.HolesLeft2 : g.HolesLeft1; }
std::string& MessageFor(GameRecord& g, int seat) { return seat == 2 ? g.MessageFor2 : g.MessageFor1; }
const std::string& MessageFor(const GameRecord& g, int seat) {
  return seat == 2 ? g.MessageFor2 : g.MessageFor1;
}

bool HasJoined(const GameRecord& g) { return g.Player2Name != "**"; }

bool SeatTaken(const GameRecord& g, int seat) { return seat == 1 || (seat == 2 && HasJoined(g)); }

bool MayJoin(const GameRecord& g) {
  return g.GameStatus == kWaitingForTwo && g.GameOver == 0 && !HasJoined(g);
}

bool MayShoot(const GameRecord& g, int seat) {
  return SeatTaken(g, seat) && HasJoined(g) && g.GameOver == 0 && g.GameStatus == ToMove(seat);
}

bool MayGiveUp(const GameRecord& g, int seat) { return SeatTaken(g, seat) && g.GameOver == 0; }

void TakeSecondSeat(GameRecord& g, const std::string& name, const std::string& last_played) {
  g.Player2Name = name;
  g.GameStatus = kOneToMove;
  g.LastPlayed = last_played;
}

Shot ShotAt(GameRecord& g, int seat, int row, int col, const std::string& last_played) {
  if (row < 1 || row > 10 || col < 1 || col > 10) return Shot::Refused;
  Board& shots = ShotsOf(g, seat);
  if (shots[row][col] != kWater) return Shot::Refused;
  const int other = OtherSeat(seat);
  Board& target = FleetOf(g, other);
  ++g.GuessCount;
  g.LastPlayed = last_played;
  if (target[row][col] == kWater) {
    shots[row][col] = kMiss;
    g.GameStatus = ToMove(other);
    return Shot::Miss;
  }
  shots[row][col] = kHit;
  target[row][col] = kHit;
  --HolesLeftOf(g, other);
  // A fleet with no hole left ends the game at once, also on an extra shot.
  if (g.HolesLeft1 != 0 && g.HolesLeft2 != 0) return Shot::Hit;
  g.GameOver = 1;
  g.GameStatus = kGameEnded;
  return Shot::Won;
}

Outcome SankBy(int seat) { return seat == 2 ? Outcome::TwoSankOne : Outcome::OneSankTwo; }

Outcome GiveUpGame(GameRecord& g, int seat) {
  g.GameOver = 1;
  g.GameStatus = kGameEnded;
  // A game nobody joined has no winner.
  if (!SeatTaken(g, OtherSeat(seat))) return Outcome::None;
  return seat == 2 ? Outcome::OneByDefault : Outcome::TwoByDefault;
}

int WinnerSeat(Outcome o) {
  switch (o) {
    case Outcome::OneSankTwo:
    case Outcome::OneByDefault: return 1;
    case Outcome::TwoSankOne:
    case Outcome::TwoByDefault: return 2;
    case Outcome::None: break;
  }
  return 0;
}

std::string ResultLine(Outcome o, const std::string& winner, const std::string& loser,
                       const std::string& date) {
  if (o == Outcome::OneSankTwo || o == Outcome::TwoSankOne)
    return winner + " sank all of " + loser + "'s Broadsides on " + date;
  return winner + " won the game Vs. " + loser + " by default on " + date;
}

bool MessageWaiting(const GameRecord& g, int seat) { return MessageFor(g, seat).size() > 2; }

bool SetMessage(GameRecord& g, int seat, const std::string& text) {
  std::string& message = MessageFor(g, seat);
  const std::string now = text.empty() ? kNoMessage : text;
  if (message == now) return false;
  message = now;
  return true;
}

void MessageShown(GameRecord& g, int seat) { MessageFor(g, seat) = kNoMessage; }

// The fleet rule.
#include "store/fleet.h"

namespace {

// Four directions are enough: a line read backwards is the same line.
constexpr int kRowStep[] = {0, 1, 1, 1};
constexpr int kColStep[] = {1, -1, 0, 1};

int CellsHolding(const Board b, int value) {
  int n = 0;
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 10; ++c)
      if (b[r][c] == value) ++n;
  return n;
}

// Places the ships of `holes` holes and every smaller one on cells not yet
// `used`, largest first; a hit hole can be any ship's, so a wrong choice is
// taken back and the next line tried.
bool PlaceFrom(const Board fleet, bool used[11][11], int holes) {
  if (holes < kSmallestShip) return true;
  const int own = CellsHolding(fleet, holes);
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 10; ++c) {
      for (int d = 0; d < 4; ++d) {
        int mine = 0;
        bool fits = true;
        for (int i = 0; i < holes && fits; ++i) {
          const int rr = r + i * kRowStep[d], cc = c + i * kColStep[d];
          if (rr < 1 || rr > 10 || cc < 1 || cc > 10 || used[rr][cc]) fits = false;
          else if (fleet[rr][cc] == holes) ++mine;
          else if (fleet[rr][cc] != kHit) fits = false;
        }
        // The line must hold every unhit hole of this ship.
        if (!fits || mine != own) continue;
        for (int i = 0; i < holes; ++i) used[r + i * kRowStep[d]][c + i * kColStep[d]] = true;
        if (PlaceFrom(fleet, used, holes - 1)) return true;
        for (int i = 0; i < holes; ++i) used[r + i * kRowStep[d]][c + i * kColStep[d]] = false;
      }
    }
  }
  return false;
}

}  // namespace

int FleetHoles(const Board fleet) {
  int n = 0;
  for (int v = kHit; v <= kLargestShip; ++v) n += CellsHolding(fleet, v);
  return n;
}

bool FleetIsFourShips(const Board fleet) {
  if (FleetHoles(fleet) != kFleetHoles) return false;
  bool used[11][11] = {};
  return PlaceFrom(fleet, used, kLargestShip);
}

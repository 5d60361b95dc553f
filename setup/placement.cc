// The placement rules.
#include "setup/setup.h"

#include <cstring>

bool DirectionSteps(char key, int* drow, int* dcol) {
  // Each key stands where its direction points in the T Y U / G J / B N M
  // square.
  static const char kKeys[] = "TYUGJBNM";
  static const int kRow[] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static const int kCol[] = {-1, 0, 1, -1, 1, -1, 0, 1};
  if (key == '\0') return false;
  const char* at = std::strchr(kKeys, key);
  if (at == nullptr) return false;
  *drow = kRow[at - kKeys];
  *dcol = kCol[at - kKeys];
  return true;
}

bool PlaceShip(Board fleet, Board show, int holes, int row, int col, int drow, int dcol) {
  for (int i = 0; i < holes; ++i) {
    int r = row + i * drow, c = col + i * dcol;
    if (r < 1 || r > 10 || c < 1 || c > 10 || fleet[r][c] != kWater) return false;
  }
  for (int i = 0; i < holes; ++i) {
    int r = row + i * drow, c = col + i * dcol;
    fleet[r][c] = static_cast<int16_t>(holes);
    show[r][c] = static_cast<int16_t>(holes);
  }
  return true;
}

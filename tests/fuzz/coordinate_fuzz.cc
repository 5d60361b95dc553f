// Co-ordinates and ship placement: any text taken as a co-ordinate gives a
// row and a column of the board or is refused, exactly as its first and last
// characters say; a direction key and a placement never reach outside the
// board nor over another ship.
#include <cstring>

#include "setup/setup.h"
#include "store/game.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

int Count(const Board b, int value) {
  int n = 0;
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 10; ++c) n += b[r][c] == value;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Board fleet = {}, show = {};
  // Each line is a placement: location, then its first byte after a blank
  // as the direction key; the ship is the next one to place.
  std::string text(reinterpret_cast<const char*>(data), size);
  int holes = 2;
  size_t from = 0;
  while (from <= text.size() && holes <= 5) {
    size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? text.size() + 1 : end + 1;

    size_t blank = line.find(' ');
    std::string where = line.substr(0, blank);
    char key = blank != std::string::npos && blank + 1 < line.size() ? line[blank + 1] : '\0';

    int row = -1, col = -1;
    bool ok = ParseCoordinate(where, &row, &col);
    bool expect = !where.empty() && where.front() >= '0' && where.front() <= '9' &&
                  ((where.back() >= 'A' && where.back() <= 'J') || (where.back() >= 'a' && where.back() <= 'j'));
    FUZZ_CHECK(ok == expect);
    if (!ok) continue;
    FUZZ_CHECK(row >= 1 && row <= 10 && col >= 1 && col <= 10);
    FUZZ_CHECK(row == where.front() - '0' + 1);

    int dr = 9, dc = 9;
    if (!DirectionSteps(key, &dr, &dc)) continue;
    FUZZ_CHECK(dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1 && (dr != 0 || dc != 0));

    Board before;
    std::memcpy(before, fleet, sizeof(Board));
    bool placed = PlaceShip(fleet, show, holes, row, col, dr, dc);
    if (!placed) {
      FUZZ_CHECK(std::memcmp(before, fleet, sizeof(Board)) == 0);
      continue;
    }
    FUZZ_CHECK(Count(fleet, holes) == holes);
    FUZZ_CHECK(Count(fleet, 0) == Count(before, 0) - holes);
    FUZZ_CHECK(std::memcmp(fleet, show, sizeof(Board)) == 0);
    FUZZ_CHECK(fleet[row][col] == holes);
    ++holes;
  }
  // Index 0 of both ways is never used.
  for (int i = 0; i <= 10; ++i) FUZZ_CHECK(fleet[0][i] == 0 && fleet[i][0] == 0);
  return 0;
}

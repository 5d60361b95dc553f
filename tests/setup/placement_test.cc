#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "setup/setup.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;  // (row, col), 1 to 10

Cells Holding(const Board b, int value) {
  Cells out;
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 10; ++c)
      if (b[r][c] == value) out.push_back({r, c});
  return out;
}

}  // namespace

TEST(Placement, DirectionKeys) {
  struct Case {
    char key;
    bool ok;
    int drow, dcol;
  } cases[] = {
      {'T', true, -1, -1}, {'Y', true, -1, 0}, {'U', true, -1, 1}, {'G', true, 0, -1},
      {'J', true, 0, 1},   {'B', true, 1, -1}, {'N', true, 1, 0},  {'M', true, 1, 1},
      {'H', false, 0, 0},  {'t', false, 0, 0}, {' ', false, 0, 0}, {'\0', false, 0, 0},
  };
  for (const Case& c : cases) {
    int dr = 9, dc = 9;
    EXPECT_EQ(DirectionSteps(c.key, &dr, &dc), c.ok) << c.key;
    if (c.ok) {
      EXPECT_EQ(std::make_pair(dr, dc), std::make_pair(c.drow, c.dcol)) << c.key;
    }
  }
}

TEST(Placement, ShipsOnAnEmptyBoard) {
  struct Case {
    const char* what;
    int holes, row, col;
    char key;
    Cells cells;  // empty: does not fit
  } cases[] = {
      {"0A up-left", 2, 1, 1, 'T', {}},
      {"0A up", 2, 1, 1, 'Y', {}},
      {"0A up-right", 2, 1, 1, 'U', {}},
      {"0A left", 2, 1, 1, 'G', {}},
      {"0A down-left", 2, 1, 1, 'B', {}},
      {"0A right", 2, 1, 1, 'J', {{1, 1}, {1, 2}}},
      {"0A down", 2, 1, 1, 'N', {{1, 1}, {2, 1}}},
      {"0A down-right", 2, 1, 1, 'M', {{1, 1}, {2, 2}}},
      {"2F right, exactly to J", 5, 3, 6, 'J', {{3, 6}, {3, 7}, {3, 8}, {3, 9}, {3, 10}}},
      {"2G right, one over", 5, 3, 7, 'J', {}},
      {"9J up-left", 4, 10, 10, 'T', {{7, 7}, {8, 8}, {9, 9}, {10, 10}}},
      {"9J down", 4, 10, 10, 'N', {}},
      {"9J right", 4, 10, 10, 'J', {}},
      {"6J up to the top", 5, 7, 10, 'Y', {{3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 10}}},
      {"3J up, one over", 5, 4, 10, 'Y', {}},
  };
  for (const Case& c : cases) {
    Board fleet = {}, show = {};
    int dr, dc;
    ASSERT_TRUE(DirectionSteps(c.key, &dr, &dc));
    EXPECT_EQ(PlaceShip(fleet, show, c.holes, c.row, c.col, dr, dc), !c.cells.empty()) << c.what;
    EXPECT_EQ(Holding(fleet, c.holes), c.cells) << c.what;
    EXPECT_EQ(Holding(show, c.holes), c.cells) << c.what;
    EXPECT_EQ(Holding(fleet, 0).size(), 100 - c.cells.size()) << c.what;
  }
}

TEST(Placement, ShipsMeetingOtherShips) {
  Board fleet = {}, show = {};
  // A Cruiser down the diagonal from 0A.
  ASSERT_TRUE(PlaceShip(fleet, show, 4, 1, 1, 1, 1));
  Board before, show_before;
  std::memcpy(before, fleet, sizeof before);
  std::memcpy(show_before, show, sizeof show_before);

  // Through one of its cells: refused, nothing changes on either board.
  EXPECT_FALSE(PlaceShip(fleet, show, 3, 1, 3, 1, -1));  // 0C, 1B ...
  EXPECT_FALSE(PlaceShip(fleet, show, 5, 3, 1, 0, 1));   // row 2 from A runs into 2C
  EXPECT_FALSE(PlaceShip(fleet, show, 2, 4, 4, 0, 1));   // starts on 3D
  EXPECT_EQ(std::memcmp(before, fleet, sizeof before), 0);
  EXPECT_EQ(std::memcmp(show_before, show, sizeof show), 0);

  // Across the diagonal line without sharing a cell, and touching it: fine.
  EXPECT_TRUE(PlaceShip(fleet, show, 3, 1, 4, 1, -1));  // 0D, 1C, 2B
  EXPECT_EQ(Holding(fleet, 3), (Cells{{1, 4}, {2, 3}, {3, 2}}));
  EXPECT_TRUE(PlaceShip(fleet, show, 2, 1, 2, 0, 1));  // 0B, 0C beside both
  EXPECT_EQ(Holding(fleet, 4), (Cells{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
}

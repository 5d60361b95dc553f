// DayCount: February always has 28 days, and a year is 365.
#include <gtest/gtest.h>

#include "maint/maint.h"
#include "tests/maint/maint_fixture.h"

namespace {

TEST(DayCount, Table) {
  struct Case {
    const char* last;
    const char* today;
    int days;
  };
  const Case cases[] = {
      {"12-20-90", "01-05-1991", 16},
      {"01-10-91", "03-05-1991", 54},
      {"03-20-90", "03-10-1991", 355},
      {"05-17-91 10:22", "05-17-1991", 0},
      {"02-28-92", "03-01-1992", 1},  // a leap year changes nothing
      {"01-02-91", "02-20-1991", 49},
      {"12-31-25", "01-01-2026", 1},
      {"03-08-25", "03-07-2026", 364},
      {"11-01-25", "03-07-2026", 126},
      {"01-31-91", "02-01-1991", 1},
      {"12-15-99", "01-10-2000", -36474},  // seen from 2000: negative, never idle
      {"13-01-25", "03-07-2026", 0},       // damaged month
      {"00-01-25", "03-07-2026", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DayCount(c.last, c.today), c.days) << c.last << " to " << c.today;
}

// The fixtures' dates mean what they say.
TEST(DayCount, FixtureDates) {
  for (int days : {0, 1, 44, 45, 60, 400}) EXPECT_EQ(DayCount(maint_fixture::DaysAgo(days), maint_fixture::kToday), days);
}

}  // namespace

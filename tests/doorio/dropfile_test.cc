#include <gtest/gtest.h>

#include "doorio/internal.h"
#include "tests/support/harness.h"

namespace {

using doorio::DropFormat;
using doorio::DropInfo;

// Lines joined with `eol`.
std::string Join(const std::vector<std::string>& lines, const std::string& eol) {
  std::string s;
  for (auto& l : lines) s += l + eol;
  return s;
}

std::vector<std::string> Door32(const std::string& real, const std::string& alias,
                                const std::string& minutes, const std::string& emu) {
  return {"2", "7", "38400", "Mystic 1.12", "5", real, alias, "20", minutes, emu, "3"};
}

std::vector<std::string> DoorSys(const std::string& name, const std::string& minutes,
                                 const std::string& gr, size_t count, const std::string& alias) {
  std::vector<std::string> l(count, "X");
  l[3] = "4";
  l[9] = name;
  l[18] = minutes;
  l[19] = gr;
  if (count >= 36) l[35] = alias;
  return l;
}

std::vector<std::string> DorInfo(const std::string& first, const std::string& last,
                                 const std::string& gr, const std::string& minutes, bool node) {
  std::vector<std::string> l = {"The BBS", "Sam", "Sysop", "COM0", "0 BAUD,N,8,1", "0",
                                first,     last,  "Town",  gr,     "20",           minutes};
  if (node) l.push_back("2");
  return l;
}

struct DropCase {
  const char* what;
  std::string file;
  std::string bytes;
  std::string name;  // expected UserName
  int minutes;
  int ansi;
};

TEST(DropFile, EachFormatGivesTheCallerAndHisTime) {
  const DropCase cases[] = {
      {"DOOR32.SYS with an alias", "DOOR32.SYS", Join(Door32("Real Person", "Ace", "45", "1"), "\r\n"),
       "Ace", 45, 1},
      {"DOOR32.SYS, LF lines, no alias", "DOOR32.SYS", Join(Door32("Real Person", "", "45", "0"), "\n"),
       "Real Person", 45, 0},
      {"DOOR32.SYS, blank alias", "door32.sys", Join(Door32("Real Person", "   ", "10", "3"), "\r\n"),
       "Real Person", 10, 1},
      {"DOOR32.SYS, blanks around the name stay", "DOOR32.SYS",
       Join(Door32("x", "  Bob Smith  ", "10", "2"), "\r\n"), "  Bob Smith  ", 10, 1},
      {"DOOR32.SYS, seconds instead of minutes", "DOOR32.SYS", Join(Door32("R", "A", "5400", "1"), "\r\n"),
       "A", 1440, 1},
      {"DOOR32.SYS, negative minutes", "DOOR32.SYS", Join(Door32("R", "A", "-5", "1"), "\r\n"), "A", 0, 1},
      {"DOOR.SYS, 31 lines", "DOOR.SYS", Join(DoorSys("John Smith", "30", "GR", 31, ""), "\r\n"),
       "John Smith", 30, 1},
      {"DOOR.SYS, 52 lines with alias, LF", "door.sys", Join(DoorSys("John Smith", "30", "NG", 52, "Jackal"), "\n"),
       "Jackal", 30, 0},
      {"DOOR.SYS, 7E is plain", "DOOR.SYS", Join(DoorSys("John Smith", "12", "7E", 52, ""), "\r\n"),
       "John Smith", 12, 0},
      {"DORINFO1.DEF", "DORINFO1.DEF", Join(DorInfo("JOHN", "SMITH", "1", "25", true), "\r\n"),
       "JOHN SMITH", 25, 1},
      {"terminal codes in a name are dropped", "DOOR32.SYS",
       Join(Door32("R", "\x1b[2JAce\x07\x7f\x1b[1;31m!", "10", "1"), "\r\n"), "Ace!", 10, 1},
      {"dorinfo3.def without line 13", "dorinfo3.def", Join(DorInfo("JOHN", "SMITH", "0", "25", false), "\n"),
       "JOHN SMITH", 25, 0},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    th::TempDir dir;
    th::WriteFile(dir / c.file, c.bytes);
    DropInfo d;
    std::string why;
    ASSERT_TRUE(doorio::ReadDropFile(dir / c.file, &d, &why)) << why;
    EXPECT_EQ(doorio::PlayingName(d), c.name);
    EXPECT_EQ(d.Minutes, c.minutes);
    EXPECT_EQ(d.Ansi, c.ansi);
  }
}

TEST(DropFile, Door32GivesTheLine) {
  DropInfo d;
  std::string why;
  ASSERT_TRUE(doorio::ParseDropLines(DropFormat::Door32, Door32("R", "A", "45", "1"), &d, &why));
  EXPECT_EQ(d.CommType, 2);
  EXPECT_EQ(d.Handle, 7);
  EXPECT_EQ(d.Node, 3);
}

TEST(DropFile, TheOtherCaseOfTheNameIsFound) {
  th::TempDir dir;
  th::WriteFile(dir / "door32.sys", Join(Door32("R", "Lower", "45", "1"), "\r\n"));
  th::WriteFile(dir / "DOOR.SYS", Join(DoorSys("Upper", "30", "GR", 31, ""), "\r\n"));
  DropInfo d;
  std::string why;
  ASSERT_TRUE(doorio::ReadDropFile(dir / "DOOR32.SYS", &d, &why)) << why;
  EXPECT_EQ(doorio::PlayingName(d), "Lower");
  ASSERT_TRUE(doorio::ReadDropFile(dir / "door.sys", &d, &why)) << why;
  EXPECT_EQ(doorio::PlayingName(d), "Upper");
}

TEST(DropFile, UnusableFilesSayWhy) {
  struct Bad {
    std::string file, bytes, why;
  };
  const Bad cases[] = {
      {"DOOR32.SYS", "", "no such file"},  // not written
      {"DOOR32.SYS", "0\r\n0\r\n38400\r\n", "lines"},
      {"DOOR32.SYS", Join(Door32("R", "A", "lots", "1"), "\r\n"), "line 9 is not a number"},
      {"DOOR.SYS", "COM1:\r\n", "lines"},
      {"CALLINFO.BBS", "x\r\n", "name"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.why);
    th::TempDir dir;
    if (!c.bytes.empty()) th::WriteFile(dir / c.file, c.bytes);
    DropInfo d;
    std::string why;
    EXPECT_FALSE(doorio::ReadDropFile(dir / c.file, &d, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(DropFile, FirstWordSkipsLeadingBlanks) {
  EXPECT_EQ(doorio::FirstWord("  Bob Smith"), "Bob");
  EXPECT_EQ(doorio::FirstWord("Ace"), "Ace");
  EXPECT_EQ(doorio::FirstWord("   "), "");
}

}  // namespace

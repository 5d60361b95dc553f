// The door's start-up and main menu, through the real program.
#include <gtest/gtest.h>

#include <string>

#include "doorio/screen.h"
#include "tests/door/door_fixture.h"

namespace {

using door_test::Centred;
using door_test::Count;
using door_test::kPauseErase;

std::string OpeningScreen(const std::string& bbs = "The Harbour BBS") {
  return "\f\r\n" + Centred("Broadside Door Version 3.4") + "\r\n" +
         Centred("Now running on another great BBS") + Centred(bbs) + "\r\n" + Centred("Courtesy of") +
         Centred("Sam Sysop") + "\r\n" + Centred("Salvos by correspondence for two admirals at a time") +
         Centred("Multinode BBS Edition") + "\r\n" + "[Hit a key]" + kPauseErase + "\r\n";
}

std::string NothingToDo() {
  return "\r\nSearching your present status...\r\n\r\n"
         "Gee!  It's not your move in any of our games today.\r\n\r\n\r\n[Hit a key]" +
         std::string(kPauseErase);
}

std::string FullMenu(const std::string& bbs = "The Harbour BBS") {
  return "\f\r\n" + bbs + std::string(58 - bbs.size(), ' ') + "Multinode BBS Edition\r\n" +
         "03-07-2026" + std::string(64, ' ') + "14:05\r\n\r\n" + Centred("Broadside Ver 3.4") +
         std::string(79, '=') + "\r\n\r\n" +
         "[B]egin a new game and wait\r\n"
         "[C]olor On/Off\r\n"
         "[G]oobye (Hang Up)\r\n"
         "[H]elp with this Door\r\n"
         "[J]oin a Game waiting for a player\r\n"
         "[L]ist the current Games, Players & who's move\r\n"
         "[M]ake a move in a Game\r\n"
         "[Q]uit and Exit to BBS\r\n"
         "[V]iew a Game\r\n"
         "[X]pert Mode On/Off\r\n"
         "[Y]our current Game Status\r\n";
}

const std::string kShortMenu = "\f" + Centred("Broadside Ver 3.4") + std::string(79, '=') +
                               "\r\n\r\n| B | C | G | Help | J | L | M | Q | V | X | Y |\r\n";

std::string Prompt(const std::string& typed, int minutes = 60) {
  return "\r\n(" + std::to_string(minutes) + " min. left) Enter Broadside Door Command? " + typed + "\r\n";
}

const std::string kGoodbye = "\r\nThanks for calling!\r\n\r\n";
const std::string kNotUnderstood = "Command not understood.  Please try again . . . \r\n";

TEST(Menu, WholeVisitExactly) {
  door_test::Node node;
  th::Result r = node.Run("\r\rG\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, OpeningScreen() + NothingToDo() + FullMenu() + Prompt("G") + kGoodbye);
}

TEST(Menu, OnlyTheSingleLetterIsACommand) {
  door_test::Node node;
  // Enter alone, a word, the letter with a blank before and after.
  th::Result r = node.Run("\r\r\rHELP\r b\rB \rg\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, OpeningScreen() + NothingToDo() + FullMenu() + Prompt("") + kNotUnderstood +
                       Prompt("HELP") + kNotUnderstood + Prompt(" b") + kNotUnderstood + Prompt("B ") +
                       kNotUnderstood + Prompt("g") + kGoodbye);
}

TEST(Menu, ExpertModeTogglesTheScreen) {
  door_test::Node node;
  th::Result r = node.Run("\r\rX\rX\rG\r");
  EXPECT_EQ(r.out, OpeningScreen() + NothingToDo() + FullMenu() + Prompt("X") + kShortMenu + Prompt("X") +
                       FullMenu() + Prompt("G") + kGoodbye);
}

TEST(Menu, ColourTwiceNeverRedrawsAndRestoresTheSetting) {
  door_test::Node node;
  node.ansi = true;
  th::Result r = node.Run("\r\rC\rC\rG\r");
  size_t first = r.out.find("Command? C");
  size_t second = r.out.find("Command? C", first + 1);
  size_t bye = r.out.find("Thanks for calling!");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(bye, std::string::npos);
  std::string off = r.out.substr(first, second - first);
  std::string on = r.out.substr(second, bye - second);
  EXPECT_EQ(off.find('\x1b'), std::string::npos) << "colour off sends no escape code";
  EXPECT_NE(on.find('\x1b'), std::string::npos) << "colour back on";
  EXPECT_EQ(Count(r.out, "\x1b[2J"), 2) << "opening screen and menu only";
}

TEST(Menu, MinutesLeftStandRightAfterTheParenthesis) {
  door_test::Node node;
  node.minutes = 45;
  th::Result r = node.Run("\r\rG\r");
  EXPECT_NE(r.out.find("\r\n(45 min. left) Enter Broadside Door Command? "), std::string::npos);
}

TEST(StartUp, LongBBSNameIsCutTo57Everywhere) {
  door_test::Node node;
  std::string name60(60, 'N');
  node.config.bbs = name60;
  th::Result r = node.Run("\r\rL\r\rG\r");
  std::string name57(57, 'N');
  EXPECT_EQ(r.out.find(name60), std::string::npos);
  EXPECT_NE(r.out.find(Centred(name57)), std::string::npos) << "opening screen";
  EXPECT_EQ(Count(r.out, name57 + " Multinode BBS Edition\r\n"), 3) << "two menus and the game list";
}

TEST(StartUp, MissingConfigurationItemsEndTheDoor) {
  door_test::Node node;
  th::WriteFile(node.dir / "SALVO.CFG", "DOOR32.SYS\r\nBBS\r\nSam\r\nSysop\r\nASCII\r\n100\r\n");
  th::Result r = node.Run("\r\rG\r", /*write_config=*/false);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Input past end of file.\r\n"
                       "Please notify SysOp: Program failure in Main Module of Broadside.\r\n"
                       "Error # 62 in line "),
            std::string::npos)
      << r.out << r.err;
}

// Which name a caller plays under shows in the status search: the entry
// for that name is reported as his move.
TEST(StartUp, PlayingName) {
  struct Case {
    std::string alias;
    bool local;
    std::string index_name;
  } cases[] = {
      {"alice", false, "ALICE"},
      {"  bob  ", false, "BOB"},
      {"ignored", true, "SAM SYSOP"},
      // Cut to the 25 characters a record holds, then trimmed again.
      {"abcdefghijklmnopqrstuvwxyz0123", false, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"Captain Horatio Hornblow er of the fleet", false, "CAPTAIN HORATIO HORNBLOW"},
      {"\x1b[31mred\abeard\x01", false, "REDBEARD"},
  };
  for (const Case& c : cases) {
    door_test::Node node;
    node.alias = c.alias;
    door_test::WriteIndex(node.dir.path(), {{c.index_name, "CAROL", "PL1", " 3"}});
    th::Result r = c.local ? node.Run("\r\rG\r", true, {"-L"}) : node.Run("\r\rG\r");
    EXPECT_NE(r.out.find("Yo! It's your move in game: 1, that's it."), std::string::npos)
        << "[" << c.alias << "] " << r.out << r.err;
  }
}

// A name that is nothing once settled, or is the records' "no player"
// mark, ends the door at once with one line, on the caller's screen and on
// standard error, and no file is touched: such a caller would otherwise sit
// in every game that waits for a second player.
TEST(StartUp, ANameThatIsNoneEndsTheDoorTouchingNoFile) {
  const std::string kNoName = "Sorry, the BBS gave no name for you to play under.  Please tell the SysOp!";
  const std::string kStars = "Sorry, \"**\" cannot be a player's name here.  Please tell the SysOp!";
  struct Case {
    std::string alias, real_name, line;
  } cases[] = {
      {"**", "", kStars},
      {" ** ", "", kStars},
      {"\x1b[1m**", "", kStars},
      {"", "   ", kNoName},
      {"\x07\x07", "\x1b[2J", kNoName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.alias + "|" + c.real_name + "]");
    door_test::Node node;
    th::WriteConfig(node.dir.path(), node.config);
    door_test::WriteIndex(node.dir.path(), {{"ALICE", "**", "---", "0"}});
    th::WriteFile(node.dir / "SALVO.001", games::RecordBytes(games::Waiting("ALICE")));
    th::WriteDoor32(node.dir / "DOOR32.SYS", c.alias, 60, false, 0, 0, c.real_name);
    const std::string index = th::ReadFile(node.dir / "SALVO.NDX");
    const std::string game = th::ReadFile(node.dir / "SALVO.001");
    th::Result r = th::RunDoor(node.dir.path(), "\r\rJ\r\rG\r");
    EXPECT_EQ(r.status, kExitStartup);
    EXPECT_EQ(r.out, c.line + "\r\n");
    EXPECT_EQ(r.err, "salvo: " + c.line + "\n");
    EXPECT_EQ(th::ReadFile(node.dir / "SALVO.NDX"), index);
    EXPECT_EQ(th::ReadFile(node.dir / "SALVO.001"), game);
    EXPECT_FALSE(th::FileExists(node.dir / "SALVO.SCR"));
  }
}

TEST(StartUp, MaxGamesIsCappedAt100AndOtherwiseUsedAsRead) {
  struct Case {
    std::string max_games;
    bool found;
  } cases[] = {{"250", true}, {"0", false}, {"-3", false}, {"1", true}};
  for (const Case& c : cases) {
    door_test::Node node;
    node.config.max_games = c.max_games;
    door_test::WriteIndex(node.dir.path(), {{"ALICE", "BOB", "PL1", " 3"}});
    th::Result r = node.Run("\r\rG\r");
    EXPECT_EQ(r.out.find("Yo! It's your move") != std::string::npos, c.found) << c.max_games;
  }
}

}  // namespace

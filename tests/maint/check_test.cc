// salvomnt --check on fixture folders: a sound board gives its summary
// alone; each damage gives its one line (and the summary counts it); a
// game a door has open is read as it is; an index another program holds
// is waited for and then reported.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "tests/maint/check_fixture.h"

namespace {

using check_fixture::DataFolder;
using check_fixture::kOneFinding;
using check_fixture::kSound;
using check_fixture::RunCheck;

// Dates the file back by `age` from the file clock's present time, so a row can have an old
// leftover without waiting for it to age.
void SetAge(const std::string& path, std::chrono::seconds age) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

// `board` changes the games, entries, scores or configuration in memory; `files` works on what
// Write has put on disk. A null one is skipped, and a row may use both, as "two names of one file"
// does. Rows are filled in by position, so one without `files` has to write nullptr before its
// line.
struct Damage {
  const char* name;
  std::function<void(DataFolder&)> board;                      // before it is written
  std::function<void(const th::TempDir&)> files = nullptr;  // after
  // The full text of the finding without its line end, compared whole with the first line of the
  // output.
  std::string line;
  bool as_nobody = false;  // run by a user whom file modes keep out
};

#ifndef _WIN32
// `name` made a folder or a FIFO instead of its file.
void NoFile(const th::TempDir& d, const char* name, bool fifo) {
  // The regular file has to go first, since mkfifo and mkdir both fail on a name that exists.
  std::filesystem::remove(d / name);
  ASSERT_EQ(fifo ? mkfifo((d / name).c_str(), 0644) : mkdir((d / name).c_str(), 0755), 0) << name;
}
#endif

// A row must cause exactly one finding, so it keeps everything else in agreement. DataFolder
// builds its index entries in its constructor, and a later change to a game does not reach them: a
// row that alters a name or shot count shown in the index changes the entry as well, unless that
// disagreement is what it tests.
const Damage kDamages[] = {
    // The game files.
    {"a game file cut short", nullptr,
     [](const th::TempDir& d) { th::WriteFile(d / "SALVO.003", th::ReadFile(d / "SALVO.003").substr(0, 1000)); },
     "SALVO.003: 1000 bytes, not one game record of 1042 - no door can play it; the next maintenance run deletes it"},
    {"a game file too long", nullptr,
     [](const th::TempDir& d) { th::WriteFile(d / "SALVO.003", th::ReadFile(d / "SALVO.003") + "12345678"); },
     "SALVO.003: 1050 bytes, 8 more than one game record of 1042 - the programs read only the first 1042"},
    {"a fleet of 13 holes",
     [](DataFolder& b) {
       // Taking one hole from the fleet leaves 13, and the count of holes left is lowered to
       // match. Had it stayed at 14, the check would also have a miscounted fleet to report.
       b.games[1].Fleet1[7][5] = 0;
       b.games[1].HolesLeft1 = 13;
     },
     nullptr,
     "SALVO.001: player one's fleet has 13 holes, not 14, so it is not four ships of 2, 3, 4 and 5 holes in "
     "straight lines"},
    {"a bent ship",
     [](DataFolder& b) {
       // The hole is moved, not removed: the fleet still has 14 holes and its count stays right,
       // but one ship no longer lies in a straight line. That separates this message from the one
       // above, which names the number of holes.
       b.games[3].Fleet1[7][5] = 0;
       b.games[3].Fleet1[8][5] = 5;
     },
     nullptr, "SALVO.003: player one's fleet is not four ships of 2, 3, 4 and 5 holes in straight lines"},
    {"a cell no fleet holds", [](DataFolder& b) { b.games[3].Fleet1[10][10] = 9; }, nullptr,
     "SALVO.003: player one's fleet holds 9 at 9J, which is no fleet cell"},
    {"a hit on the water", [](DataFolder& b) { b.games[2].Shots1[10][10] = 1; }, nullptr,
     "SALVO.002: player one's shots and player two's fleet disagree at 9J (a hit on no hit hole)"},
    {"holes left miscounted", [](DataFolder& b) { b.games[2].HolesLeft2 = 14; }, nullptr,
     "SALVO.002: player two's fleet counts 14 holes left but has 13 not yet hit"},
    {"a shot count the boards do not hold",
     [](DataFolder& b) {
       // The boards of this game hold one hit and one miss, two shots in all. The index entry gets
       // the same wrong 5, in its two-character form, so that the entry and the game agree and the
       // boards alone contradict them.
       b.games[2].GuessCount = 5;
       b.entries[1].Guesses = " 5";
     },
     nullptr, "SALVO.002: counts 5 shots but its boards hold 2"},
    {"a game state no game has", [](DataFolder& b) { b.games[3].GameStatus = 3; }, nullptr,
     "SALVO.003: its game state is 3, none of waiting (0), player one or two to move (1, 2) and over (4)"},
    {"over, and still in play", [](DataFolder& b) { b.games[2].GameOver = 1; }, nullptr,
     "SALVO.002: its game state (2) and its game-over mark (1) disagree"},
    {"a second fleet in a game nobody joined", [](DataFolder& b) { games::PlaceFleet(b.games[1].Fleet2); }, nullptr,
     "SALVO.001: waits for a second player but holds a second fleet"},
    {"a game in play that nobody joined",
     [](DataFolder& b) { b.games[2].Player2Name = b.entries[1].Player2 = "**"; }, nullptr,
     "SALVO.002: is in play but nobody has joined it"},
    {"a game nobody joined with a last shot", [](DataFolder& b) { b.games[1].LastPlayed = "03-01-26 09:30"; }, nullptr,
     "SALVO.001: waits for a second player but has a last shot, \"03-01-26 09:30\", so the maintenance will remove "
     "it as idle"},
    {"shots in a game nobody joined",
     [](DataFolder& b) {
       // One miss on the board, a count of 1 and an entry of " 1" all agree with each other. What
       // remains wrong is that a game still waiting for its second player has been shot at.
       b.games[1].Shots2[5][5] = 6;
       b.games[1].GuessCount = 1;
       b.entries[0].Guesses = " 1";
     },
     nullptr, "SALVO.001: waits for a second player but holds shots"},
    {"a player against himself",
     [](DataFolder& b) { b.games[2].Player2Name = b.entries[1].Player2 = "BOB"; }, nullptr,
     "SALVO.002: \"BOB\" plays against himself"},
    {"terminal codes in a name",
     [](DataFolder& b) { b.games[1].Player1Name = b.entries[0].Player1 = "AL\x1b[2JICE"; }, nullptr,
     "SALVO.001: player one's name holds control codes"},
    {"a last shot that is no date", [](DataFolder& b) { b.games[2].LastPlayed = "yesterday"; }, nullptr,
     "SALVO.002: the date of the last shot, \"yesterday\", is no date, so the game is never idle"},
    {"a result still owed",
     [](DataFolder& b) { OweResult(b.games[4], Outcome::OneSankTwo, env::LocalTime{2026, 3, 5, 10, 0, 0}, 0); }, nullptr,
     "SALVO.004: still owes its result to SALVO.SCR, \"FRED sank all of GINA's Broadsides on 03-05-2026\" - the "
     "next maintenance run records it, once"},
    {"a game beyond line 6", [](DataFolder& b) { b.cfg.max_games = "3"; }, nullptr,
     "SALVO.004: beyond the 3 games of SALVO.CFG line 6 - neither the door nor the maintenance looks at it"},
    {"two names of one file",
     [](DataFolder& b) { b.entries.push_back(b.entries[0]); },
     [](const th::TempDir& d) { std::filesystem::create_hard_link(d / "SALVO.001", d / "SALVO.005"); },
     "SALVO.005: the same file as SALVO.001 under another name - the two games are one; remove one of the names"},
#ifndef _WIN32
    // (Windows finds a name in any case.)
    {"a game file in small letters", nullptr,
     [](const th::TempDir& d) { th::WriteFile(d / "salvo.005", th::ReadFile(d / "SALVO.001")); },
     "salvo.005: a game file under a name the programs never look for - rename it SALVO.005"},
#endif
    // The index.
    {"a torn index entry", nullptr,
     [](const th::TempDir& d) { th::WriteFile(d / "SALVO.NDX", th::ReadFile(d / "SALVO.NDX") + std::string(20, 'x')); },
     "SALVO.NDX: 256 bytes, 20 past its 4 whole entries of 59 - a torn last entry, which the next new game "
     "overwrites"},
    {"an entry past the files",
     [](DataFolder& b) { b.entries.push_back(IndexEntry{"JOE", "**", "---", "0", 2}); }, nullptr,
     "SALVO.NDX entry 5 (\"JOE\" - \"**\"): past the last game file, SALVO.004 - the door calls the game missing; "
     "the next maintenance run drops the entry"},
    {"a gap in the numbers", [](DataFolder& b) { b.games.erase(3); }, nullptr,
     "SALVO.003: missing, a gap in the game numbers (SALVO.NDX entry 3 lists \"DAVE\" - \"ERIN\") - the door calls "
     "the game missing; the next maintenance run closes the gap"},
    {"a game the index does not list", [](DataFolder& b) { b.games[5] = games::Waiting("JOE"); }, nullptr,
     "SALVO.005: not in SALVO.NDX, which lists 4 games - the door does not offer it; the next maintenance run "
     "lists it"},
    {"no index", nullptr, [](const th::TempDir& d) { std::filesystem::remove(d / "SALVO.NDX"); },
     "SALVO.NDX: missing, though there are 4 game files - the door lists no game until the next maintenance run "
     "writes it"},
#ifndef _WIN32
    // (File modes and FIFOs: POSIX.)
    {"an index this user may not read", nullptr, [](const th::TempDir& d) { chmod((d / "SALVO.NDX").c_str(), 0); },
     "SALVO.NDX: cannot be read: access denied (error 75)", true},
    {"a FIFO under the index's name", nullptr, [](const th::TempDir& d) { NoFile(d, "SALVO.NDX", true); },
     "SALVO.NDX: not a regular file (a FIFO, device or folder?) - remove it or put the right file there"},
    {"a folder under a game file's name", nullptr, [](const th::TempDir& d) { NoFile(d, "SALVO.004", false); },
     "SALVO.004: not a regular file (a FIFO, device or folder?) - remove it or put the right file there"},
#endif
    {"Next against the game's state", [](DataFolder& b) { b.games[2].GameStatus = 1; }, nullptr,
     "SALVO.NDX entry 2 disagrees with SALVO.002: next \"PL2\" where the game's state calls for \"PL1\" - the next "
     "maintenance run writes it from the game"},
    {"Guesses against the shot count", [](DataFolder& b) { b.entries[1].Guesses = " 3"; }, nullptr,
     "SALVO.NDX entry 2 disagrees with SALVO.002: shots \" 3\" where the game counts 2 - the next maintenance run "
     "writes it from the game"},
    {"another player one", [](DataFolder& b) { b.entries[2].Player1 = "DAN"; }, nullptr,
     "SALVO.NDX entry 3 disagrees with SALVO.003: player one \"DAN\" where the game has \"DAVE\" - the next "
     "maintenance run writes it from the game"},
    // The score file.
    {"a result cut off", [](DataFolder& b) { b.scores += "JOE sank all of"; }, nullptr,
     "SALVO.SCR: its last line, \"JOE sank all of\", has no line end (cut off while it was written) - the next "
     "result written mends it"},
    {"a line that is no result", [](DataFolder& b) { b.scores = "garbage\r\n" + b.scores; }, nullptr,
     "SALVO.SCR line 1: \"garbage\" is neither a result nor \"-----\""},
    {"a result without its separator", [](DataFolder& b) { b.scores.erase(b.scores.find("-----\r\n"), 7); }, nullptr,
     "SALVO.SCR line 1: a result without the \"-----\" line after it"},
    {"a line ended by LF alone", [](DataFolder& b) { b.scores.erase(b.scores.find("\r\n"), 1); }, nullptr,
     "SALVO.SCR line 1: ends in LF alone, not CR LF"},
#ifndef _WIN32
    {"a folder under the score file's name", nullptr, [](const th::TempDir& d) { NoFile(d, "SALVO.SCR", false); },
     "SALVO.SCR: not a regular file (a FIFO, device or folder?) - remove it or put the right file there"},
#endif
    // Bulletins and leftovers.
    {"a bulletin missing", nullptr, [](const th::TempDir& d) { std::filesystem::remove(d / "BULL.ANS"); },
     "BULL.ANS (the ANSI bulletin of SALVO.CFG line 8): missing - the next maintenance run, or a caller who quits "
     "with Q, writes it"},
    {"a web page missing", [](DataFolder& b) { b.cfg.web_page = "BULL.HTM"; }, nullptr,
     "BULL.HTM (the web page of SALVO.CFG line 9): missing - the next maintenance run, or a caller who quits with "
     "Q, writes it"},
    {"a bulletin's folder missing", [](DataFolder& b) { b.cfg.ascii_bulletin = "NEWS/BULL.ASC"; }, nullptr,
     "NEWS/BULL.ASC (the ASCII bulletin of SALVO.CFG line 7): its folder NEWS does not exist - the maintenance "
     "stops with error 76 until it does"},
    {"a web page's folder missing", [](DataFolder& b) { b.cfg.web_page = "NEWS/BULL.HTM"; }, nullptr,
     "NEWS/BULL.HTM (the web page of SALVO.CFG line 9): its folder NEWS does not exist - the maintenance cannot "
     "write the page until it does"},
#ifndef _WIN32
    {"a bulletin's folder this user may not write", [](DataFolder& b) { b.cfg.ascii_bulletin = "NEWS/BULL.ASC"; },
     [](const th::TempDir& d) { std::filesystem::create_directory(d / "NEWS"); },
     "NEWS/BULL.ASC (the ASCII bulletin of SALVO.CFG line 7): its folder NEWS cannot be written (or reached) by "
     "this user - the maintenance stops with error 75 until it can",
     true},
    {"a web page's folder this user may not reach", [](DataFolder& b) { b.cfg.web_page = "NEWS/BULL.HTM"; },
     [](const th::TempDir& d) {
       // Mode 0700 shuts out everyone but the owner, so the other user cannot even look inside the
       // folder. The row before leaves the folder its default modes and tests writing; both cases
       // share one wording, "cannot be written (or reached)", but differ in what the maintenance
       // does about it.
       std::filesystem::create_directory(d / "NEWS");
       chmod((d / "NEWS").c_str(), 0700);
     },
     "NEWS/BULL.HTM (the web page of SALVO.CFG line 9): its folder NEWS cannot be written (or reached) by this "
     "user - the maintenance cannot write the page until it can",
     true},
#endif
    {"a bulletin on a data file", [](DataFolder& b) { b.cfg.ansi_bulletin = "SALVO.SCR"; }, nullptr,
     "The bulletin path of SALVO.CFG line 8, SALVO.SCR, is the score file SALVO.SCR: give the bulletin a file of "
     "its own - the door and the maintenance refuse to start until it has"},
    {"a bulletin left half written", nullptr,
     [](const th::TempDir& d) {
       // The text stops in the middle of the board's name, as a write cut short would leave it.
       th::WriteFile(d / "BULL.ASC.4242.new", " \r\nThe Harb");
       // Age decides this row. A file of the same name written a moment ago gives no finding in
       // the sound board's test, so without the two hours taken off here the check could take the
       // copy for one still being written.
       SetAge(d / "BULL.ASC.4242.new", std::chrono::hours(2));
     },
     "BULL.ASC.4242.new: a copy of BULL.ASC left half written by a program that was stopped - the next "
     "maintenance run removes it"},
    {"a new index left over", nullptr,
     [](const th::TempDir& d) { th::WriteFile(d / "SALVO.NDX.new", th::ReadFile(d / "SALVO.NDX")); },
     "SALVO.NDX.new: a new index left by a maintenance run that was stopped - remove it"},
};

// Fixes the baseline for the table of damages: with nothing changed the status is 0, the summary
// is the whole output and the error stream is empty. If this test fails, failures in the rows
// below may come from the fixture and not from their damage.
TEST(Check, ASoundBoardGivesItsSummaryAlone) {
  th::TempDir dir;
  DataFolder().Write(dir);
  // A bulletin being written right now is no leftover.
  th::WriteFile(dir / "BULL.ASC.4242.new", " \r\n");
  th::Result r = RunCheck(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kSound + "\n");
  EXPECT_EQ(r.err, "");
}

// Makes a new folder and board for each row, so the rows do not depend on their order.
TEST(Check, EachDamageGivesItsLine) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    th::TempDir dir;
    DataFolder b;
    // Must come before Write, which encodes the games and entries as they stand at that moment; a
    // later change in memory would not reach the disk. Damage to raw bytes, modes or names waits
    // until after Write, when there are files to work on.
    if (d.board) d.board(b);
    b.Write(dir);
    if (d.files) d.files(dir);
#ifndef _WIN32
    // The other user has to get into the board's folder first. Otherwise the row could fail at the
    // folder itself and not at the file or subfolder it is about.
    if (d.as_nobody) chmod(dir.path().c_str(), 0755);  // read by all, written by its owner
#endif
    th::Result r = RunCheck(dir, d.as_nobody);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // Two lines are expected, the finding and the summary. The summary is compared from its colon
    // on, because the counts before it vary with the damage: erasing game 3, for instance, leaves
    // three games where the sound board has four.
    const std::vector<std::string> lines = th::Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], d.line);
    // The summary counts what it saw, the damaged game as read.
    EXPECT_EQ(lines[1].substr(lines[1].find(':')), kOneFinding.substr(kOneFinding.find(':')));
  }
}

// A door in the middle of a turn holds the game and saves as it goes; its
// index entry follows when the turn is saved. Neither is a fault.
TEST(Check, AGameADoorHasOpenIsReadAsItIs) {
  th::TempDir dir;
  DataFolder b;
  GameRecord& g = b.games[2];
  // The game moves on by one shot: the count goes from 2 to 3 and the turn from CAROL to BOB. The
  // index entry was built by the constructor and still says 2 shots and "PL2". In a game nobody
  // holds, such a difference is a finding, as the rows on Next and Guesses show.
  g.Shots2[10][10] = 6;  // CAROL missed at 9J: BOB to move, the entry not yet written
  g.GuessCount = 3;
  g.GameStatus = 1;
  b.Write(dir);
  th::InFolder here(dir.path());
  env::File held;
  // The exclusive lock stands in for the door, and has to last until RunCheck returns. It is the
  // lock that excuses the stale entry, so releasing it earlier could turn the sound verdict into a
  // finding.
  ASSERT_EQ(env::Open(held, "SALVO.002", env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk);
  th::Result r = RunCheck(dir);
  env::Close(held);
  EXPECT_EQ(r.status, 0) << r.out;
  // The game still counts among the four and its shots are still read; the bracketed note is the
  // one sign that a door has it open.
  EXPECT_EQ(r.out, "Checked 4 games (1 open at a door), 4 index entries, 2 results, 2 bulletins: all sound\n");
}

// A maintenance run holds the index for the whole run: the check waits a
// few seconds for it, then says so and checks nothing (a renumbering may
// be under way).
TEST(Check, AnIndexHeldLongerThanTheCheckWaitsIsToldAsBusy) {
  th::TempDir dir;
  DataFolder().Write(dir);
  th::InFolder here(dir.path());
  env::File held;
  // Create::No, since Write has already made the index: a failure here means the fixture is not in
  // place. The lock outlasts the check's wait, so this test takes at least as long as that wait.
  ASSERT_EQ(env::Open(held, kIndexFile, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk);
  th::Result r = RunCheck(dir);
  env::Close(held);
  EXPECT_EQ(r.status, 3) << r.out;
  // All the counts are 0, even for the score file and bulletins that nobody holds, because the
  // check gives up on the whole board without the index. A busy league, in contrast, leaves the
  // local board checked and counted.
  EXPECT_EQ(r.out,
            "SALVO.NDX: held by another program (a maintenance run?) for 5 seconds, so nothing was checked - run the "
            "check again when it is done\n"
            "Checked 0 games, 0 index entries, 0 results, 0 bulletins: nothing wrong so far, but not everything could "
            "be read - run the check again later\n");
}

// Three configurations in one folder, in an order that matters: first a sound one under another
// name, then none under the default name, then one that is too short.
TEST(Check, TheConfigurationAsTheMaintenanceReadsIt) {
  th::TempDir dir;
  DataFolder().Write(dir);
  std::filesystem::rename(dir / "SALVO.CFG", dir / "OTHER.CFG");
  // Calls th::Run directly because RunCheck has no way to pass a file name. The result must equal
  // that of the sound board, which shows that the named file is read in place of SALVO.CFG.
  th::Result r = th::Run({th::SalvomntBin(), "--check", "OTHER.CFG"}, dir.path(), "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, kSound + "\n");
  r = RunCheck(dir);
  // Without an argument the check looks for SALVO.CFG, which the rename took away. It ends with
  // status 2 and that single message, compared after its colour codes are stripped, and prints no
  // summary.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(th::Lines(th::StripAnsi(r.out)), std::vector<std::string>{"Can't open SALVO.CFG - aborting!"});
  // Two lines are fewer than the configuration needs, so reading runs past the end of the file.
  // The file can be opened this time, and the status is therefore 7 and not 2; again the check
  // stops before it looks at the board.
  th::WriteFile(dir / "SALVO.CFG", "DOOR32.SYS\r\nThe Harbour BBS\r\n");
  r = RunCheck(dir);
  EXPECT_EQ(r.status, 7) << r.out;
  EXPECT_EQ(r.out, "salvomnt --check: SALVO.CFG: input past end of file (error 62) - it has fewer lines than it "
                   "needs - the check stopped\n");
}

}  // namespace

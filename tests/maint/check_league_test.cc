// salvomnt --check on a board in a league: the league's games as their logs
// replay against the records stored for them, and what the exchange left
// for the sysop; nothing written, not even the league's lock file.
#include <filesystem>
#include <functional>

#include "league/league.h"
#include "platform/env.h"
#include "tests/maint/check_fixture.h"
#include "tests/support/league_games.h"

namespace {

using namespace league_games;

const std::string kLeagueFile =
    "League   TESTLG\nAddress  1:100/1\nBoard    HUB\nHub      1:100/1\nOutbound out\nInbound  in\n";

// The local board of check_fixture, the hub of a league with two games of
// its own: ANN waits for an opponent; CAROL joined DAVE's game, and DAVE
// has fired once.
struct LeagueFolder {
  th::TempDir dir;
  // Stems carry the "LEAGUE/" prefix but no extension, so a row adds ".GAM" for the stored record
  // or ".LOG" for the log it replays from.
  std::string waiting, in_play;  // the games' file stems

  // The local board goes down first, then the league file and its folders. The games are made last
  // by the league's own code, so each log and its record agree until a row damages one of them.
  LeagueFolder() {
    check_fixture::DataFolder().Write(dir);
    th::WriteFile(dir / "SALVO.NET", kLeagueFile);
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "out");
    // The league calls below get no folder to work in, so the board's folder has to be the current
    // one while they run.
    th::InFolder here(dir.path());
    // This configuration and the text of SALVO.NET describe the same board twice: the games are
    // made from this one, the check reads the other. Folder names changed here must be changed
    // there too.
    league::LeagueConfig cfg = TestBoard(1, "HUB");
    cfg.Outbound = "out";
    cfg.Inbound = "in";
    league::GameId a, b;
    size_t taken = 0;
    EXPECT_EQ(league::BeginGame(cfg, "ANN", FleetText(), &a), kOk);
    EXPECT_EQ(league::BeginGame(cfg, "DAVE", FleetText(), &b), kOk);
    // Both events must be taken. With the one that began the game they make a log of three, which
    // is why garbage added to it is reported as "damaged after event 3".
    EXPECT_EQ(league::Act(cfg, b, {JoinAs("CAROL", cfg), Shot(1, "5e")}, &taken), kOk);
    EXPECT_EQ(taken, 2u);
    waiting = "LEAGUE/" + league::GameStem(a);
    in_play = "LEAGUE/" + league::GameStem(b);
    // As on a board whose exchange never ran: no lock file yet.
    std::filesystem::remove(dir / league::kLockFile);
  }
};

// Maps each path to its bytes plus the time of its last write, and each folder to a fixed word. A
// file rewritten with the same bytes still shows by its time, and a new file, such as a lock file,
// shows as an extra key.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    files[e.path().string()] =
        e.is_regular_file() ? th::ReadFile(e.path().string()) + "@" +
                                  std::to_string(std::filesystem::last_write_time(e.path()).time_since_epoch().count())
                            : "folder";
  return files;
}

// Stops after the colon so that a verdict can follow. The first four counts are those of
// check_fixture's board; the league adds its two games.
const std::string kSummary = "Checked 4 games, 4 index entries, 2 results, 2 bulletins and 2 league games: ";

TEST(CheckLeague, ASoundLeagueGivesTheSummaryAlone) {
  LeagueFolder f;
  const auto before = Files(f.dir.path());
  th::Result r = check_fixture::RunCheck(f.dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, kSummary + "all sound\n");
  EXPECT_EQ(Files(f.dir.path()), before);
}

// `line` is a function because the table is built before any folder exists, and a game's stem is
// known only once its LeagueFolder has begun the game.
struct Damage {
  const char* name;
  std::function<void(const LeagueFolder&)> apply;
  std::function<std::string(const LeagueFolder&)> line;
};

std::string Bytes(const LeagueFolder& f, const std::string& name) { return th::ReadFile(f.dir / name); }

const Damage kDamages[] = {
    {"a record that is not what its log replays to",
     [](const LeagueFolder& f) {
       std::string rec = Bytes(f, f.in_play + ".GAM");
       // The game has had one shot, so 9 cannot match the replay. The record keeps its length,
       // which leaves the content as the one thing wrong.
       rec[59] = 9;  // the shot count
       th::WriteFile(f.dir / f.in_play + ".GAM", rec);
     },
     [](const LeagueFolder& f) {
       return f.in_play + ".GAM: not what " + f.in_play +
              ".LOG replays to - the door shows a stale game until the next salvonet run writes it again";
     }},
    {"a record missing",
     [](const LeagueFolder& f) { std::filesystem::remove(f.dir / f.waiting + ".GAM"); },
     [](const LeagueFolder& f) {
       return f.waiting + ".GAM: missing - the door cannot show the game until the next salvonet run writes it from " +
              f.waiting + ".LOG";
     }},
    {"a log damaged after its third event",
     [](const LeagueFolder& f) { th::WriteFile(f.dir / f.in_play + ".LOG", Bytes(f, f.in_play + ".LOG") + "garbage\n"); },
     [](const LeagueFolder& f) {
       // Unlike the cut line in the next row, "garbage" has its line end and so counts as a line.
       // The three events before it still replay to the stored record, so no second finding
       // appears.
       return f.in_play + ".LOG: damaged after event 3, kept up to there - its neighbours send the rest again";
     }},
    // A last line without its line end is no line: the log reads as the
    // events before it, and the record kept is of the whole log.
    {"a log whose last line was cut off",
     [](const LeagueFolder& f) {
       const std::string log = Bytes(f, f.in_play + ".LOG");
       th::WriteFile(f.dir / f.in_play + ".LOG", log.substr(0, log.size() - 5));
     },
     [](const LeagueFolder& f) {
       return f.in_play + ".GAM: not what " + f.in_play +
              ".LOG replays to - the door shows a stale game until the next salvonet run writes it again";
     }},
    {"a record without its log",
     [](const LeagueFolder& f) { th::WriteFile(f.dir / "LEAGUE/1-100-1-0-99.GAM", Bytes(f, f.waiting + ".GAM")); },
     [](const LeagueFolder&) {
       // The record is a byte copy of the waiting game's own, so the absent log is all there is to
       // report.
       return std::string("LEAGUE/1-100-1-0-99.GAM: a game record without its log LEAGUE/1-100-1-0-99.LOG - left "
                          "over; remove it");
     }},
    {"a packet the board refused",
     [](const LeagueFolder& f) { th::WriteFile(f.dir / "in/0064000200000007.sbl.bad", "SALVONET 1\n"); },
     [](const LeagueFolder&) {
       return std::string("in/0064000200000007.sbl.bad: a league packet this board refused (SALVONET.LOG says why) "
                          "- remove it once read");
     }},
    {"a league file with a line it does not know",
     [](const LeagueFolder& f) { th::WriteFile(f.dir / "SALVO.NET", kLeagueFile + "Colour blue\n"); },
     [](const LeagueFolder&) {
       return std::string("SALVO.NET line 7: unknown setting \"Colour\" - salvonet and the door's league games stop "
                          "until it is mended");
     }},
    {"an Inbound folder that is not there",
     [](const LeagueFolder& f) { std::filesystem::remove_all(f.dir / "in"); },
     [](const LeagueFolder&) {
       return std::string("SALVO.NET: the Inbound folder in does not exist - salvonet stops until it does");
     }},
    {"an Outbound folder that is not there",
     [](const LeagueFolder& f) { std::filesystem::remove_all(f.dir / "out"); },
     [](const LeagueFolder&) {
       return std::string("SALVO.NET: the Outbound folder out does not exist - salvonet stops until it does");
     }},
};

// Each row gets a fresh folder, so no damage carries over to the next. The output must begin with
// the row's text and hold exactly one line more, the summary, whose wording is not compared here.
TEST(CheckLeague, EachDamageGivesItsLines) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    LeagueFolder f;
    d.apply(f);
    th::Result r = check_fixture::RunCheck(f.dir);
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string want = d.line(f) + "\n";
    ASSERT_GT(r.out.size(), want.size()) << r.out;
    EXPECT_EQ(r.out.substr(0, want.size()), want);
    EXPECT_EQ(th::Lines(r.out).size(), th::Lines(want).size() + 1) << r.out;
  }
}

TEST(CheckLeague, LeagueFilesHeldLongerThanTheCheckWaitsAreToldAsBusy) {
  LeagueFolder f;
  th::InFolder here(f.dir.path());
  env::File held;
  // IfMissing is needed because LeagueFolder removed the lock file. RunCheck returns after the
  // check has ended, so closing the file afterwards keeps it locked through the whole wait.
  ASSERT_EQ(env::Open(held, league::kLockFile, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::IfMissing),
            kOk);
  th::Result r = check_fixture::RunCheck(f.dir);
  env::Close(held);
  EXPECT_EQ(r.status, 3) << r.out;
  // The local board is still counted in full, while the summary leaves out the league games.
  // Status 3 tells an incomplete check from a finding, which gives 1.
  EXPECT_EQ(r.out,
            "SALVONET.LCK: the league's files were held by salvonet or a door for 5 seconds, so the league was not "
            "checked - run the check again later\n"
            "Checked 4 games, 4 index entries, 2 results, 2 bulletins: nothing wrong so far, but not everything "
            "could be read - run the check again later\n");
}

}  // namespace

// Scripted BBS callers for the system tests: each visit is its own door
// process with its own drop file, and the caller reads the screen and
// answers what it finds, as a person would: it plays the games the status
// search says are its move, joins what the join command offers, and aims
// its shots from the record of the game it holds (the door has it locked,
// so the file is what the door loaded). The folder a caller's doors run in
// may be one mount of a file server's folder that other callers reach
// through other mounts. Also the daily maintenance, run again and again.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"
#include "tests/system/checker.h"

namespace callers {

// The prompts and answers below are matched byte for byte against the door's output, and they are
// what keeps a caller in step with it: keys go out, then the caller waits for the text that shows
// the door has dealt with them. A change in the door's wording here makes a visit run into its
// time limit and end in a recorded problem.
inline const std::string kMenu = "Enter Broadside Door Command? ";
using games::kPause;
inline const std::string kMore = "More (Y/n)? ";
// Bound as a reference, not copied, so it does not matter which of the two strings is constructed
// first.
inline const std::string& kOption = games::kOptionPrompt;
inline const std::string kWhich = "Make a move in which game (enter the number) [ENTER]=none ? ";
inline const std::string kHappy = "Are you happy with your placements? [ENTER]=Yes /N/Q ? ";
inline const std::string kViewPrompt = "(L)ist Players, (ENTER)=Quit to Menu, or Enter Game # ? ";
inline const std::string kMissing = "Sorry, that game's file is missing or damaged.";
// A number chosen from an index read before a maintenance run.
inline const std::string kRenumbered = "Sorry, the games have just been renumbered.  Please list them again!";
inline const std::string kFatal = "Please notify SysOp";
// The test clock's date, as results carry it.
inline const std::string kDate = "03-07-2026";
inline const char* const kBulletins[] = {"BULL.ASC", "BULL.ANS"};

// Seconds on the monotonic clock: good for differences and deadlines, and unmoved when the
// system's date is set.
inline double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A retry of a locked open waits 3 seconds: an answer that took this long
// came after at least one.
constexpr double kRetrySeen = 2.9;

// Children are started one at a time: a door started while another child's
// pipes are being set up would inherit their ends and keep them open.
inline std::mutex spawnMutex;

// A door process and the screen it has written, read from where the last
// expectation matched.
class Screen {
 public:
  // The lock covers just the start of the child; once it is running, many doors work side by side.
  // The fixed time in the environment is what lets results be predicted with kDate.
  Screen(const std::vector<std::string>& argv, const std::string& dir) {
    std::lock_guard<std::mutex> hold(spawnMutex);
    child_ = std::make_unique<th::Child>(argv, dir, th::Env{{"SALVO_TEST_NOW", th::kTestNow}});
  }
  void Send(const std::string& keys) { child_->Write(keys); }
  // The first of `texts` to appear after the last match: its position in
  // the list; -1 when the door ended or nothing came in time.
  int Expect(const std::vector<std::string>& texts, double timeout = 60) {
    // The output is searched before the end and the deadline are looked at, so text that came with
    // the door's last output is still found. The earliest match on the screen wins, not the first
    // in the list; if two begin at the same place, the strict comparison keeps the one listed
    // first.
    const double deadline = Now() + timeout;
    for (;;) {
      const std::string& out = child_->output();
      size_t best = std::string::npos;
      int which = -1;
      for (size_t i = 0; i < texts.size(); ++i) {
        size_t at = out.find(texts[i], mark_);
        if (at < best) best = at, which = static_cast<int>(i);
      }
      if (which >= 0) {
        // Both marks move on a match alone. After a failed wait the next search starts from the
        // same place, and Matched() still gives the text of the last success.
        from_ = mark_;
        mark_ = best + texts[which].size();
        return which;
      }
      if (ended_ || Now() > deadline) return -1;
      // WaitFor returns before its time only when the output has ended.
      double t0 = Now();
      // The text waited for is one the door does not print, so this is a pause of 20 ms that also
      // collects output. Coming back sooner means the output has ended, and the loop then makes
      // one last search.
      child_->WaitFor("\x01never\x01", 0.02);
      if (Now() - t0 < 0.019) ended_ = true;
    }
  }
  bool Sees(const std::string& text) { return Expect(std::vector<std::string>{text}) == 0; }
  // The text from the end of the match before the last one to the end of the last.
  std::string Matched() const { return child_->output().substr(from_, mark_ - from_); }
  std::string Tail(size_t n = 700) const {
    const std::string& out = child_->output();
    return out.substr(out.size() > n ? out.size() - n : 0);
  }
  const std::string& Output() const { return child_->output(); }
  int Wait() { return child_->Wait(60); }

 private:
  std::unique_ptr<th::Child> child_;
  size_t mark_ = 0, from_ = 0;
  bool ended_ = false;
};

// Each caller counts in its own Tally, and Add sums them field by field. A new counter has to be
// added to Add and Text as well, or it is silently lost from the totals.
struct Tally {
  long visits = 0, new_games = 0, joins = 0, turns = 0, shots = 0, hits = 0, misses = 0, refused = 0,
       messages = 0, delivered = 0, views = 0, lists = 0, searches = 0, wins = 0, give_ups = 0, quits = 0,
       waits = 0, strays = 0, renumbered = 0;
  void Add(const Tally& t) {
    visits += t.visits, new_games += t.new_games, joins += t.joins, turns += t.turns, shots += t.shots;
    hits += t.hits, misses += t.misses, refused += t.refused, messages += t.messages, delivered += t.delivered;
    views += t.views, lists += t.lists, searches += t.searches, wins += t.wins, give_ups += t.give_ups;
    quits += t.quits, waits += t.waits, strays += t.strays, renumbered += t.renumbered;
  }
  std::string Text() const {
    std::ostringstream s;
    s << visits << " visits: " << new_games << " new games, " << joins << " joins, " << turns << " turns, " << shots
      << " shots (" << hits << " hits, " << misses << " misses), " << refused << " refused shots, " << messages
      << " messages left, " << delivered << " delivered, " << wins << " wins, " << give_ups << " give-ups, " << views
      << " views, " << lists << " lists, " << searches << " status searches, " << quits << " quits with bulletins, "
      << strays << " stray game numbers, " << waits << " opens that waited out a lock, " << renumbered
      << " games refused as renumbered since the caller's list";
    return s.str();
  }
};

// A fleet placed at random by the door's rules, and the keys that place it.
struct Fleet {
  Board cells = {};
  std::string keys;
};

// Places ships of 2, 3, 4 and 5 holes in that order, which is also the order of the keys. Each
// cell holds the length of its ship. If 200 tries find no room for a ship, the whole fleet is
// dropped and begun again, so a returned fleet is complete.
inline Fleet RandomFleet(std::mt19937& rng) {
  // The three tables are read with the same index: J, at index 4, has row step 0 and column step
  // 1, so the ship runs to the right.
  static const char kKeys[] = "TYUGJBNM";
  static const int kRow[] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static const int kCol[] = {-1, 0, 1, -1, 1, -1, 0, 1};
  for (;;) {
    Fleet f;
    bool placed_all = true;
    for (int holes = 2; holes <= 5 && placed_all; ++holes) {
      bool placed = false;
      for (int attempt = 0; attempt < 200 && !placed; ++attempt) {
        int r = static_cast<int>(rng() % 10) + 1, c = static_cast<int>(rng() % 10) + 1, d = static_cast<int>(rng() % 8);
        // All the cells are tested before any is written, so a try that fails leaves nothing
        // behind on the board.
        bool fits = true;
        for (int i = 0; i < holes && fits; ++i) {
          int rr = r + i * kRow[d], cc = c + i * kCol[d];
          fits = rr >= 1 && rr <= 10 && cc >= 1 && cc <= 10 && f.cells[rr][cc] == 0;
        }
        if (!fits) continue;
        for (int i = 0; i < holes; ++i) f.cells[r + i * kRow[d]][c + i * kCol[d]] = static_cast<int16_t>(holes);
        char letter = static_cast<char>((rng() % 2 ? 'a' : 'A') + c - 1);
        // Board indexes run from 1, but the rows typed run from 0 to 9. A ship of 2 holes at r=3,
        // c=2 with direction J is typed as 2b, Enter, J, Enter, and fills cells [3][2] and [3][3].
        f.keys += std::string(1, static_cast<char>('0' + r - 1)) + letter + "\r" + kKeys[d] + "\r";
        placed = true;
      }
      placed_all = placed;
    }
    if (placed_all) return f;
  }
}

// Reads the comma-separated numbers between two phrases: " 3, 12, " gives 3 and 12. Without the
// first phrase the list is empty; without the second it runs to the end of the text. Pieces that
// are not a positive number are dropped.
inline std::vector<int> NumbersIn(const std::string& text, const std::string& from, const std::string& to) {
  std::vector<int> out;
  size_t a = text.find(from);
  if (a == std::string::npos) return out;
  a += from.size();
  size_t b = text.find(to, a);
  std::istringstream in(text.substr(a, b == std::string::npos ? std::string::npos : b - a));
  std::string item;
  while (std::getline(in, item, ','))
    if (int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
  return out;
}

// One BBS caller, visiting again and again.
class Caller {
 public:
  // The name is also the name of the caller's own folder under dir, so two callers in one folder
  // need different names: the second mkdir would fail the test. The seed fixes the random draws,
  // though what they lead to depends on what the door shows.
  Caller(const std::string& dir, const std::string& name, unsigned seed) : dir_(dir), name_(name), rng_(seed) {
    std::string sub = dir + "/" + name;
    EXPECT_EQ(mkdir(sub.c_str(), 0755), 0);
    th::WriteDoor32(sub + "/DOOR32.SYS", name);
  }

  // A visit that fails does not stop the later ones; its problem is kept and the next visit starts
  // a new door.
  void Visits(int n) {
    for (int v = 1; v <= n; ++v) {
      visit_ = v;
      Visit();
    }
  }

  Tally tally;
  std::vector<std::string> problems;
  std::vector<std::string> results;  // the score lines this caller's games must have left

 private:
  double U() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  // A number from 0 to n - 1. n must be above zero, since it is the divisor.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // Records what went wrong, with the screen; false, so that the visit ends.
  bool Fail(Screen& s, const std::string& what) {
    // A run-time error report may lie before the end shown: its lines too.
    std::string report;
    const std::string& out = s.Output();
    if (size_t at = out.find(kFatal); at != std::string::npos) {
      // The search for a line break starts two characters before the text, which steps over a
      // break directly ahead of it. When the text begins a line, the report therefore starts with
      // the line before.
      size_t from = out.rfind('\n', at > 2 ? at - 2 : 0);
      report = "run-time error report:\n" + out.substr(from == std::string::npos ? 0 : from + 1, 300) + "\n";
    }
    problems.push_back(name_ + " visit " + std::to_string(visit_) + ": " + what + "; " + report + "screen ends:\n" +
                       s.Tail());
    return false;
  }
  // Records its own failure, so a caller just returns false. Chained with ||, a missing first text
  // keeps the second from being waited for.
  bool Want(Screen& s, const std::string& text) { return s.Sees(text) || Fail(s, "no " + chk::Quoted(text)); }
  // The first of `texts`, or -1 after recording the failure.
  int WantOne(Screen& s, const std::vector<std::string>& texts, const std::string& after) {
    int k = s.Expect(texts);
    if (k < 0) {
      std::string all;
      for (const std::string& t : texts) all += " " + chk::Quoted(t);
      Fail(s, "after " + after + " none of" + all);
    }
    return k;
  }

  // Taken from the length of the index at this moment; other callers or a maintenance run may
  // change it before the number is used.
  int GameCount() const { return static_cast<int>(th::FileSize(dir_ + "/" + kIndexFile) / kIndexEntryLength); }

  // The name and visit number tell whose message it is and when it was left.
  std::string Message() {
    static const char* kWords[] = {"Ahoy", "Fire at will", "Your sub is toast", "Nice shot!", "Stop hiding",
                                   "Broadsides away", "Ready about"};
    return std::string(kWords[Pick(7)]) + " - " + name_ + " #" + std::to_string(visit_);
  }

  void Visit() {
    ++tally.visits;
    Screen s({th::SalvoBin(), name_ + "/DOOR32.SYS"}, dir_);
    s.Send("\r");  // the opening screen's pause
    if (!Want(s, "Searching your present status...") || !Want(s, kPause)) return;
    // The last match was the pause, so this is everything between the search heading and the end
    // of the pause prompt, the two lists of games included.
    const std::string status = s.Matched();
    std::vector<int> mine = NumbersIn(status, "Yo! It's your move in game:", "that's it");
    std::vector<int> open = NumbersIn(status, "need a Player to get going:", "and that's it");
    s.Send("\r");
    if (!Want(s, kMenu)) return;

    // The steps are gathered first and then shuffled, so their order differs from visit to visit.
    // Each step starts at the menu and, when it returns true, has seen the menu again; false means
    // the screen is out of step, and the visit ends there.
    std::vector<std::function<bool()>> plan;
    std::shuffle(mine.begin(), mine.end(), rng_);
    for (size_t i = 0; i < mine.size() && i < 2; ++i) plan.push_back([&s, this, n = mine[i]] { return Turn(s, n); });
    if (!open.empty() && U() < 0.6) plan.push_back([&] { return Join(s); });
    // The limit grows with the visits: one new game up to visit 5, two from visit 6, three from
    // visit 12. A new game is likelier when fewer than two wait for a player, which keeps
    // something there to join.
    if (new_games_ < 1 + visit_ / 6 && U() < (open.size() < 2 ? 0.6 : 0.2)) plan.push_back([&] { return NewGame(s); });
    // With 4 games in the index this gives 1 to 5, so the number may be another caller's game, one
    // of the caller's own, or one past the end.
    if (U() < 0.15) plan.push_back([&] { ++tally.strays; return Turn(s, 1 + Pick(GameCount() + 1)); });
    if (U() < 0.25) plan.push_back([&] { return View(s); });
    if (U() < 0.15) plan.push_back([&] { return Status(s); });
    if (U() < 0.2) plan.push_back([&] { return List(s); });
    std::shuffle(plan.begin(), plan.end(), rng_);
    for (auto& step : plan)
      if (!step()) return;

    const bool quit = U() < 0.3;
    s.Send(quit ? "Q\r" : "G\r");
    if (!Want(s, quit ? "Please wait while I update the scoreboard ." : "Thanks for calling!")) return;
    // The exit status and the error text are checked separately, so a report on the screen counts
    // even if the door ended with status 0.
    int status_code = s.Wait();
    if (quit) ++tally.quits;
    if (status_code != 0) Fail(s, "the door ended with status " + std::to_string(status_code));
    if (s.Output().find(kFatal) != std::string::npos) Fail(s, "a run-time error report");
  }

  bool Place(Screen& s, const std::string& what) {
    int k = WantOne(s, {kHappy, "It won't fit there", "Invalid direction"}, what + " placement");
    // A negative k has been recorded by WantOne already, so it is not reported twice. A refusal of
    // the fleet is a problem, because RandomFleet keeps to the board and lets no ships overlap.
    if (k != 0) return k < 0 ? false : Fail(s, "the fleet was refused");
    return true;
  }

  bool NewGame(Screen& s) {
    Fleet f = RandomFleet(rng_);
    s.Send("B\r" + f.keys);
    if (!Place(s, "new game")) return false;
    if (U() < 0.1) {  // second thoughts: placed again
      s.Send("N\r" + RandomFleet(rng_).keys);
      if (!Place(s, "second")) return false;
    }
    s.Send("\r");
    if (!Want(s, "Saving your game information . . .")) return false;
    int k = WantOne(s, {kMenu, "there is no more room for new games!"}, "the save");
    if (k < 0) return false;
    // A full folder is an accepted answer: the visit goes on, but the game is not counted.
    if (k == 1) {
      s.Send("\r");
      return Want(s, kMenu);
    }
    ++new_games_;
    ++tally.new_games;
    return true;
  }

  bool Join(Screen& s) {
    s.Send("J\r");
    for (;;) {
      // The door offers one game after another. N moves on to the next, so the loop ends with a Y
      // or when the offers run out, and in the latter case the menu follows without a pause.
      int k = WantOne(s, {") [Y]/N/Q ? ", "No more games left to choose from . . . "}, "J");
      if (k < 0) return false;
      if (k == 1) return Want(s, kMenu);
      if (U() < 0.15) {
        s.Send("N\r");
        continue;
      }
      s.Send("Y\r");
      break;
    }
    double t0 = Now();
    int k = WantOne(s, {"Enter Submarine (2 holes)", "Sorry, somebody is already in that game.", kMissing, kRenumbered},
                    "Y to join");
    if (k == 3) ++tally.renumbered;
    if (Now() - t0 > kRetrySeen) ++tally.waits;
    if (k < 0) return false;
    // Another caller may have taken the game, or maintenance may have moved it, between the offer
    // and the Y. These answers are part of normal play: they are acknowledged and the visit goes
    // on.
    if (k > 0) {
      if (!Want(s, kPause)) return false;
      s.Send("\r");
      return Want(s, kMenu);
    }
    s.Send(RandomFleet(rng_).keys);
    if (!Place(s, "join")) return false;
    s.Send("\r");
    if (!Want(s, "Saving your game information . . .") || !Want(s, kMenu)) return false;
    ++tally.joins;
    return true;
  }

  bool LeaveMessage(Screen& s) {
    // An empty line now and then takes back the one left before.
    s.Send("L\r" + (U() < 0.1 ? std::string() : Message()) + "\r");
    ++tally.messages;
    return Want(s, "Your message will be seen by your opponent when he/she plays next.") && Want(s, kOption);
  }

  // One turn in game n, wherever the door's answers lead.
  bool Turn(Screen& s, int n) {
    s.Send("M\r");
    if (!Want(s, kWhich)) return false;
    s.Send(std::to_string(n) + "\r");
    double t0 = Now();
    // The indexes of this list are the case numbers of the switch below, so the two must be
    // changed together.
    int k = WantOne(s,
                    {kOption, "Would you like to reply to this now (Y/n) ? ", "You are not a player in this game!",
                     kMissing, "Oh nice one!  That's an invalid game number!", kRenumbered},
                    "game number " + std::to_string(n));
    if (Now() - t0 > kRetrySeen) ++tally.waits;
    switch (k) {
      case -1: return false;
      // Cases 2 to 5 lead back to the menu without a game being held, and each returns true once
      // the menu is seen. Only cases 0 and 1 go on to the turn.
      case 2: return Want(s, kMenu);
      case 5:
        ++tally.renumbered;
        [[fallthrough]];
      case 3:
        if (!Want(s, kPause)) return false;
        s.Send("\r");
        return Want(s, kMenu);
      case 4:
        if (!Want(s, kWhich)) return false;
        s.Send("\r");
        return Want(s, kMenu);
      case 1:
        ++tally.delivered;
        if (U() < 0.5) {
          s.Send("Y\r" + Message() + "\r");
          ++tally.messages;
          if (!Want(s, "Your message will be seen") || !Want(s, kPause)) return false;
          s.Send("\r");
        } else {
          s.Send("n\r");
        }
        if (!Want(s, kOption)) return false;
        break;
      default: break;
    }
    ++tally.turns;

    // The door holds the game locked: its file is the game as loaded.
    GameRecord g;
    std::string bytes = th::ReadFile(dir_ + "/" + GameFileName(n));
    // The length is checked before decoding, since DecodeRecord is given a bare pointer and no
    // size.
    if (bytes.size() != static_cast<size_t>(kRecordLength)) return Fail(s, "the game file held for a turn is not whole");
    DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), &g);
    const int seat = name_ == g.Player1Name ? 1 : name_ == g.Player2Name ? 2 : 0;
    if (seat == 0) return Fail(s, "seated in a game of " + g.Player1Name + " and " + g.Player2Name);
    const std::string opponent = seat == 1 ? g.Player2Name : g.Player1Name;
    // References into the local record, which is updated after each shot. It has to follow what
    // the door does, because the file is not read again during the turn. The target and the holes
    // are the opponent's.
    Board& shots = seat == 1 ? g.Shots1 : g.Shots2;
    Board& target = seat == 1 ? g.Fleet2 : g.Fleet1;
    int16_t& holes = seat == 1 ? g.HolesLeft2 : g.HolesLeft1;

    if (U() < 0.15) {
      s.Send("S\r");
      if (!Want(s, kOption)) return false;
    }
    // Not this caller's move, or a finished game: a shot is tried now and then to see it refused.
    // Whether the game is over decides the text first, whoever's turn the record shows.
    if (g.GameOver == 1 || g.GameStatus != seat) {
      if (U() < 0.4) {
        s.Send("5e\r");
        ++tally.refused;
        if (!Want(s, g.GameOver == 1 ? "This game is History partner . . ." : "Sorry bud..but it's not your turn!") ||
            !Want(s, kOption))
          return false;
      }
    } else {
      // A refused shot or a hit goes round again, a miss breaks out, and sinking the last hole
      // returns from the turn. After the loop the turn has therefore passed to the opponent.
      for (;;) {
        double u = U();
        if (u < 0.03) {
          // The first has the letter before the digit, the second names a column beyond the tenth,
          // which is J.
          s.Send(U() < 0.5 ? "h2\r" : "2k\r");
          ++tally.refused;
          if (!Want(s, "Enter your co-ordinates like this:  2h") || !Want(s, kOption)) return false;
          continue;
        }
        // Sorted afresh for each shot. Cells already fired at are taken out first, so a ship's
        // cell that was hit is not aimed at again.
        std::vector<std::pair<int, int>> fired, ships, water;
        for (int r = 1; r <= 10; ++r)
          for (int c = 1; c <= 10; ++c)
            (shots[r][c] != 0 ? fired : target[r][c] != 0 ? ships : water).push_back({r, c});
        if (u < 0.06 && !fired.empty()) {
          auto [r, c] = fired[Pick(static_cast<int>(fired.size()))];
          s.Send(chk::Cell(r, c) + "\r");
          ++tally.refused;
          if (!Want(s, "You've already called that one silly!") || !Want(s, kOption)) return false;
          continue;
        }
        // Aims at a ship four times in five while one has cells left, and at water otherwise. With
        // no water left it must aim at a ship, so Pick is not given an empty list while the game
        // has holes to hit.
        const bool aim = (U() < 0.8 && !ships.empty()) || water.empty();
        auto [r, c] = aim ? ships[Pick(static_cast<int>(ships.size()))] : water[Pick(static_cast<int>(water.size()))];
        std::string at = chk::Cell(r, c);
        // The looser way of typing a shot: 4C becomes "4 c", which the door has to take as the
        // same cell.
        if (U() < 0.3) at = at.substr(0, 1) + " " + static_cast<char>(std::tolower(at[1]));
        s.Send(at + "\r");
        ++tally.shots;
        int hit = WantOne(s, {"I'm sorry but you Missed that one, ", "Bulls-eye!  "}, "the shot " + at);
        if (hit < 0) return false;
        // The outcome was known from the record before the shot, so a different answer means that
        // the door and the file disagree.
        if (hit != (aim ? 1 : 0)) return Fail(s, "the shot " + at + " did not do what the record says");
        if (!hit) {
          ++tally.misses;
          shots[r][c] = 6;
          if (!Want(s, kOption)) return false;
          break;
        }
        ++tally.hits;
        shots[r][c] = target[r][c] = 1;
        // The last hole ends the game, and the door goes through the placements and the save to
        // the menu without another option prompt. The line kept in results has to match the score
        // file's line exactly.
        if (--holes == 0) {
          if (!Want(s, "Congratulations!  You just sunk all of ") || !Want(s, kPause)) return false;
          s.Send("\r");
          if (!Want(s, "This is how the ships were placed in the game") || !Want(s, kPause)) return false;
          s.Send("\r");
          if (!Want(s, "Saving your game information .") || !Want(s, kMenu)) return false;
          ++tally.wins;
          results.push_back(name_ + " sank all of " + opponent + "'s Broadsides on " + kDate);
          return true;
        }
        if (!Want(s, "Since you just got a hit you get another guess!") || !Want(s, kPause)) return false;
        s.Send("\r");
        if (!Want(s, kOption)) return false;
      }
      if (U() < 0.2) {  // the turn has passed
        s.Send("0a\r");
        ++tally.refused;
        if (!Want(s, "Sorry bud..but it's not your turn!") || !Want(s, kOption)) return false;
      }
    }
    // "**" stands for an opponent who has not joined yet. Such games get a message about one time
    // in ten instead of one in three.
    if (U() < 0.35 && !(opponent == "**" && U() < 0.7)) {
      if (!LeaveMessage(s)) return false;
    }
    if (g.GameOver == 0 && U() < 0.05) {
      s.Send("G\r");
      if (!Want(s, "Are you sure [Y/n] ?")) return false;
      if (U() < 0.25) {
        s.Send("n\r");
        if (!Want(s, "That's good!") || !Want(s, kOption)) return false;
      } else {
        s.Send("Y\r");
        if (!Want(s, kMenu)) return false;
        ++tally.give_ups;
        // A game given up before anybody joined leaves no result, and the folder checker counts it
        // the same way.
        if (opponent != "**") results.push_back(opponent + " won the game Vs. " + name_ + " by default on " + kDate);
        return true;
      }
    }
    s.Send("\r");
    return Want(s, kMenu);
  }

  bool View(Screen& s) {
    s.Send("V\r");
    if (!Want(s, kViewPrompt)) return false;
    if (U() < 0.3) {
      s.Send("L\r");
      for (;;) {
        // Either prompt may come next: more pages are asked for with Enter until the view prompt
        // shows that the list is done.
        int k = WantOne(s, {kMore, kViewPrompt}, "V L");
        if (k < 0) return false;
        if (k == 1) break;
        s.Send("\r");
      }
    }
    s.Send(std::to_string(1 + Pick(GameCount() + 1)) + "\r");
    double t0 = Now();
    int k = WantOne(s, {kViewPrompt, "Oh nice one!  That's an invalid game number, ", kMissing, kRenumbered},
                    "V and a number");
    if (Now() - t0 > kRetrySeen) ++tally.waits;
    if (k < 0) return false;
    // An invalid number brings the prompt back without a pause, while a missing or renumbered game
    // needs a key first. In each case the caller must be at the view prompt before the Enter that
    // leaves it.
    if (k == 1 && !Want(s, kViewPrompt)) return false;
    if (k == 3) ++tally.renumbered;
    if (k >= 2) {
      if (!Want(s, kPause)) return false;
      s.Send("\r");
      if (!Want(s, kViewPrompt)) return false;
    }
    ++tally.views;
    s.Send("\r");
    return Want(s, kMenu);
  }

  bool Status(Screen& s) {
    s.Send("Y\r");
    if (!Want(s, "Searching your present status...") || !Want(s, kPause)) return false;
    ++tally.searches;
    s.Send("\r");
    return Want(s, kMenu);
  }

  bool List(Screen& s) {
    s.Send("L\r");
    for (;;) {
      int k = WantOne(s, {kMore, kPause}, "L");
      if (k < 0) return false;
      // Enter answers both prompts: it asks for the next page, and at the closing pause it leads
      // back to the menu.
      s.Send("\r");
      if (k == 1) break;
    }
    ++tally.lists;
    return Want(s, kMenu);
  }

  std::string dir_, name_;
  std::mt19937 rng_;
  int visit_ = 0;
  // Counts games that were saved, so one refused for lack of room does not use up the allowance in
  // Visit.
  int new_games_ = 0;
};

// runs is the sum of complete, locked_out and the runs that ended in a problem.
struct Maintenance {
  int runs = 0, complete = 0, locked_out = 0, removed = 0;
  std::vector<std::string> problems;

  // One run of the utility; the games it removed are counted from its log.
  void Run(const std::string& dir) {
    th::Result r;
    {
      // Held for the whole run, not just the start, because th::Run returns when the program has
      // ended. No new door starts meanwhile, but doors already running go on, so the run can still
      // meet their locks.
      std::lock_guard<std::mutex> hold(spawnMutex);
      r = th::Run({th::SalvomntBin()}, dir, "", {{"SALVO_TEST_NOW", th::kTestNow}});
    }
    ++runs;
    // Status 3 is counted as being locked out, an expected outcome while callers play, and the log
    // is not read for it. Any other status but 0 is a problem.
    if (r.status == 3) {
      ++locked_out;
      return;
    }
    if (r.status != 0) {
      problems.push_back("salvomnt ended with " + std::to_string(r.status) + ":\n" + r.out + r.err);
      return;
    }
    ++complete;
    for (const std::string& line : th::Lines(th::ReadFile(dir + "/SALVOMNT.LOG")))
      if (line.find(" toggled for deletion: ") != std::string::npos) ++removed;
  }
};

}  // namespace callers

// salvomnt --check: the health report of check.h. Every file is read with
// the platform's calls directly, so that a file that cannot be read is a
// finding like any other; only the configuration goes through the error
// handler (CheckErrorHandler in main.cc's place, below).
#include "maint/check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "maint/maint.h"
#include "platform/console.h"
#include "platform/folder.h"
#include "platform/rterror.h"
#include "scores/scores.h"
#include "store/fleet.h"
#include "store/gameindex.h"
#include "text/text.h"

CheckState Health;

namespace {

// How long the check waits for a file another program holds: a door
// holds the index or the score file for a moment, a maintenance run the
// index for the whole run.
constexpr double kIndexWaitSecs = 5;
constexpr double kScoreWaitSecs = 2;
// Findings about the lines of the score file stop after this many, with
// one line that says how many more there were.
constexpr int kLinesPerFile = 10;
constexpr const char* kNewIndex = "SALVO.NDX.new";

std::string Plural(long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Cell(int row, int col) {
  return std::string(1, static_cast<char>('0' + row - 1)) + static_cast<char>('A' + col - 1);
}

std::string NameOrNone(const std::string& name) { return name.empty() ? "**" : name; }

std::string CannotRead(const std::string& file, int err) {
  // A folder or FIFO under a data file's name: access is not what is wrong.
  if (err == kErrAccess && env::FailedNotAFile() && env::FailedPath() == file)
    return file + ": " + NotAFileAdvice();
  return file + ": cannot be read: " + ErrorReason(err) + " (error " + std::to_string(err) + ")";
}

// ---- the game records -------------------------------------------------------

// One side of a game: a fleet and the shots the other player fired at it.
struct Side {
  const char* fleet;  // "player one's fleet"
  const char* shots;  // "player two's shots"
  const Board* fleet_cells;
  const Board* shot_cells;
  int holes_left;
};

bool KnownState(int st) {
  return st == kWaitingForTwo || st == kOneToMove || st == kTwoToMove || st == kGameEnded;
}

void CheckSide(const GameRecord& g, const Side& s, bool placed, const std::string& file) {
  const bool over = g.GameOver == 1;
  const Board& fleet = *s.fleet_cells;
  const Board& shots = *s.shot_cells;
  bool values_ok = true;
  std::string odd_fleet, odd_shots, disagree;
  int unhit = 0;
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 10; ++c) {
      const int f = fleet[r][c], x = shots[r][c];
      const bool ship = f >= kSmallestShip && f <= kLargestShip;
      if (ship) ++unhit;
      // A miss on a fleet: shown there once the game is over.
      if (!(ship || f == kWater || f == kHit || f == kMiss) || (f == kMiss && !over)) {
        if (odd_fleet.empty()) odd_fleet = std::to_string(f) + " at " + Cell(r, c);
        values_ok = false;
      }
      if (x != kWater && x != kHit && x != kMiss) {
        if (odd_shots.empty()) odd_shots = std::to_string(x) + " at " + Cell(r, c);
        values_ok = false;
        continue;
      }
      std::string why;
      if (x == kHit && f != kHit) why = "a hit on no hit hole";
      else if (x != kHit && f == kHit) why = "a hit hole never fired at";
      else if (x == kMiss && ship) why = "a miss on a ship";
      else if (f == kMiss && x != kMiss) why = "a miss never fired";
      if (!why.empty() && disagree.size() < 120) disagree += (disagree.empty() ? "" : ", ") + Cell(r, c) + " (" + why + ")";
    }
  }
  if (!odd_fleet.empty())
    Finding(file + ": " + s.fleet + " holds " + odd_fleet + (odd_fleet.rfind(std::to_string(kMiss) + " ", 0) == 0 ? ", a miss in a game not over" : ", which is no fleet cell"));
  if (!odd_shots.empty()) Finding(file + ": " + s.shots + " hold " + odd_shots + ", which is no shot");
  if (!disagree.empty()) Finding(file + ": " + s.shots + " and " + s.fleet + " disagree at " + disagree);

  if (!placed) {
    if (FleetHoles(fleet) != 0) Finding(file + ": waits for a second player but holds a second fleet");
    if (s.holes_left != kFleetHoles)
      Finding(file + ": waits for a second player but counts " + std::to_string(s.holes_left) + " holes left of 14 in " + s.fleet);
    return;
  }
  if (values_ok && !FleetIsFourShips(fleet)) {
    const int holes = FleetHoles(fleet);
    Finding(file + ": " + s.fleet + (holes != kFleetHoles ? " has " + Plural(holes, "hole", "holes") + ", not 14, so it is not" : " is not") +
            " four ships of 2, 3, 4 and 5 holes in straight lines");
  }
  if (s.holes_left != unhit)
    Finding(file + ": " + s.fleet + " counts " + std::to_string(s.holes_left) + " holes left but has " +
            std::to_string(unhit) + " not yet hit");
  if (s.holes_left == 0 && !over) Finding(file + ": " + s.fleet + " is sunk but the game is not over");
}

}  // namespace

std::string Quote(const std::string& text, size_t max) {
  std::string s = WithoutControls(text);
  if (s.size() > max) s = s.substr(0, max) + "...";
  return "\"" + s + "\"";
}

void Finding(const std::string& line) { Health.Findings.push_back(line); }

void CheckRecordRules(const GameRecord& g, const std::string& file) {
  const int st = g.GameStatus;
  const bool known = KnownState(st);
  if (!known)
    Finding(file + ": its game state is " + std::to_string(st) +
            ", none of waiting (0), player one or two to move (1, 2) and over (4)");
  if (g.GameOver != 0 && g.GameOver != 1)
    Finding(file + ": its game-over mark is " + std::to_string(g.GameOver) + ", neither 0 nor 1");
  else if (known && (st == kGameEnded) != (g.GameOver == 1))
    Finding(file + ": its game state (" + std::to_string(st) + ") and its game-over mark (" +
            std::to_string(g.GameOver) + ") disagree");

  // The players.
  const std::string one = NameOrNone(g.Player1Name), two = NameOrNone(g.Player2Name);
  const bool joined = two != "**";
  if (one == "**") Finding(file + ": names no player one");
  if (st == kWaitingForTwo && joined) Finding(file + ": waits for a second player but names one, " + Quote(two));
  if ((st == kOneToMove || st == kTwoToMove) && !joined) Finding(file + ": is in play but nobody has joined it");
  if (joined && one == two) Finding(file + ": " + Quote(one) + " plays against himself");
  const std::pair<const char*, const std::string*> texts[] = {{"player one's name", &g.Player1Name},
                                                              {"player two's name", &g.Player2Name},
                                                              {"the message for player one", &g.MessageFor1},
                                                              {"the message for player two", &g.MessageFor2},
                                                              {"the date of the last shot", &g.LastPlayed}};
  for (const auto& [what, text] : texts)
    if (WithoutControls(*text) != *text) Finding(file + ": " + what + " holds control codes");

  // The boards: player two's fleet is placed once he has joined.
  const bool placed2 = joined || (st != kWaitingForTwo && st != kGameEnded);
  CheckSide(g, {"player one's fleet", "player two's shots", &g.Fleet1, &g.Shots2, g.HolesLeft1}, true, file);
  CheckSide(g, {"player two's fleet", "player one's shots", &g.Fleet2, &g.Shots1, g.HolesLeft2}, placed2, file);
  if (g.HolesLeft1 == 0 && g.HolesLeft2 == 0) Finding(file + ": both fleets are sunk");
  int fired = 0;
  for (const Board* b : {&g.Shots1, &g.Shots2})
    for (int r = 1; r <= 10; ++r)
      for (int c = 1; c <= 10; ++c)
        if ((*b)[r][c] == kHit || (*b)[r][c] == kMiss) ++fired;
  if (g.GuessCount != fired)
    Finding(file + ": counts " + Plural(g.GuessCount, "shot", "shots") + " but its boards hold " +
            std::to_string(fired));
  if (!placed2 && fired > 0) Finding(file + ": waits for a second player but holds shots");

  // The date of the last shot: "**" until player two joins, then mm-dd-yy.
  const std::string& last = g.LastPlayed;
  if (st == 0 || (st == 4 && !joined)) {
    if (last.substr(0, 2) != "**")
      Finding(file + ": waits for a second player but has a last shot, " + Quote(last) +
              ", so the maintenance will remove it as idle");
  } else if (joined) {
    const int month = LeadingDigits(last.substr(0, 2)), day = LeadingDigits(last.substr(3, 2));
    const bool date = last.size() >= 8 && last[2] == '-' && last[5] == '-' && month >= 1 && month <= 12 &&
                      day >= 1 && day <= 31;
    if (!date) Finding(file + ": the date of the last shot, " + Quote(last) + ", is no date, so the game is never idle");
  }
}

namespace {

// ---- the game files -------------------------------------------------------

struct GameSeen {
  bool there = false;  // a file of that name
  bool whole = false;  // holds a whole record
  bool held = false;   // a door has it open for a turn or a join
  bool moving = false; // it changed while it was read: not judged
  GameRecord rec;
  env::FileIdentity id;
};

// Reads game file n. A door holding it for a turn keeps its lock to the
// end of the turn: it is read without one, twice, and judged only when
// both reads agree (its every save is whole).
GameSeen ReadGame(int n) {
  GameSeen s;
  const std::string name = GameFileName(n);
  env::File f;
  int rc = env::Open(f, name, env::Access::Read, env::Lock::None, env::Create::No);
  if (rc == kErrNotFound) return s;
  s.there = true;
  if (rc != kOk) {
    Finding(CannotRead(name, rc));
    return s;
  }
  s.held = env::LockOpen(f, env::Lock::Shared) == kErrLocked;
  env::IdentityOf(f, &s.id);
  int64_t size = 0;
  unsigned char buf[kRecordLength], again[kRecordLength];
  size_t got = 0, got_again = 0;
  rc = env::Size(f, &size);
  if (rc == kOk) rc = env::ReadAt(f, 0, buf, kRecordLength, &got);
  if (rc == kOk && s.held) rc = env::ReadAt(f, 0, again, kRecordLength, &got_again);
  env::Close(f);  // the lock with it
  if (rc != kOk) {
    Finding(CannotRead(name, rc));
    return s;
  }
  if (s.held && (got != got_again || std::memcmp(buf, again, got) != 0)) {
    s.moving = true;
    return s;
  }
  if (size < kRecordLength) {
    Finding(name + ": " + Plural(size, "byte", "bytes") +
            ", not one game record of 1042 - no door can play it; the next maintenance run deletes it");
    return s;
  }
  if (size > kRecordLength)
    Finding(name + ": " + std::to_string(size) + " bytes, " + std::to_string(size - kRecordLength) +
            " more than one game record of 1042 - the programs read only the first 1042");
  s.whole = true;
  DecodeRecord(buf, &s.rec);
  return s;
}

// ---- the index ----------------------------------------------------------------

// The differences between entry n and the game file it lists.
void CompareEntry(int n, const IndexEntry& e, const GameSeen& s) {
  const std::string file = GameFileName(n), where = std::string(kIndexFile) + " entry " + std::to_string(n);
  const GameRecord& g = s.rec;
  if (s.held) {
    // Mid-turn the entry follows the record only when the turn is saved.
    if (!RecordFitsEntry(g, e))
      Finding(where + " (" + Quote(e.Player1) + " - " + Quote(e.Player2) + ") does not fit " + file +
              " (" + Quote(g.Player1Name) + " - " + Quote(g.Player2Name) + "), which a door has open");
    return;
  }
  IndexEntry want;
  EntryFromRecord(g, &want);
  std::vector<std::string> diffs;
  if (NameOrNone(e.Player1) != NameOrNone(want.Player1))
    diffs.push_back("player one " + Quote(e.Player1) + " where the game has " + Quote(want.Player1));
  if (NameOrNone(e.Player2) != NameOrNone(want.Player2))
    diffs.push_back("player two " + Quote(e.Player2) + " where the game has " + Quote(want.Player2));
  const int st = g.GameStatus;
  if (KnownState(st) && e.Next != want.Next)
    diffs.push_back("next " + Quote(e.Next) + " where the game's state calls for " + Quote(want.Next));
  const std::string digits = e.Guesses.substr(std::min(e.Guesses.find_first_not_of(' '), e.Guesses.size()));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || LeadingDigits(digits) != g.GuessCount)
    diffs.push_back("shots " + Quote(e.Guesses) + " where the game counts " + std::to_string(g.GuessCount));
  if (diffs.empty()) return;
  std::string line = where + " disagrees with " + file + ": ";
  for (size_t i = 0; i < diffs.size(); ++i) line += (i ? ", " : "") + diffs[i];
  Finding(line + " - the next maintenance run writes it from the game");
}

// The game files and the index, read under the index's shared lock so that
// no door numbers a new game meanwhile. False when the index stayed held.
bool CheckGamesAndIndex() {
  env::File ndx;
  int rc = OpenIndexFile(ndx, env::Access::Read, env::Lock::Shared, env::Create::No, kIndexWaitSecs);
  if (rc == kErrLocked) {
    Health.Held.push_back(std::string(kIndexFile) + ": held by another program (a maintenance run?) for " +
                          std::to_string(static_cast<int>(kIndexWaitSecs)) +
                          " seconds, so nothing was checked - run the check again when it is done");
    return false;
  }
  const bool have_index = rc == kOk;
  const bool no_index = rc == kErrNotFound;  // not one that cannot be read
  if (rc != kErrNotFound) Health.InUse = true;
  if (rc != kOk && rc != kErrNotFound) Finding(CannotRead(kIndexFile, rc));
  std::string bytes;
  int64_t size = 0;
  if (have_index) {
    rc = env::Size(ndx, &size);
    // No entry past the last game name can list a game.
    const int64_t want = std::min<int64_t>(size, static_cast<int64_t>(kMaxGameNumber) * kIndexEntryLength);
    bytes.resize(static_cast<size_t>(want));
    size_t got = 0;
    if (rc == kOk && want > 0) rc = env::ReadAt(ndx, 0, bytes.data(), bytes.size(), &got);
    bytes.resize(got);
    if (rc != kOk) Finding(CannotRead(kIndexFile, rc));
  }
  // The game files by the folder's names: "SALVO." and three digits (in
  // any case, as a system that ignores it finds them).
  std::vector<std::string> names;
  rc = env::ListFolder(".", &names);
  if (rc != kOk) Finding("The data folder cannot be listed: " + ErrorReason(rc) + " (error " + std::to_string(rc) + ")");
  std::map<int, GameSeen> games;
  for (const std::string& name : names) {
    if (name.size() != 9 || name.find_first_not_of("0123456789", 6) != std::string::npos) continue;
    std::string prefix = name.substr(0, 6);
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (prefix != "SALVO.") continue;
    const int n = std::atoi(name.c_str() + 6);
    if (n < 1) continue;
    // Where names keep their case, another case is another file.
    if (name != GameFileName(n) && !env::SameFile(name, GameFileName(n))) {
      Finding(name + ": a game file under a name the programs never look for - rename it " + GameFileName(n));
      continue;
    }
    if (games.count(n)) continue;
    GameSeen s = ReadGame(n);
    if (s.there) games[n] = s;
  }
  env::Close(ndx);
  if (!games.empty()) Health.InUse = true;

  for (auto& [n, s] : games) {
    if (!s.whole) continue;
    ++Health.Games;
    if (s.held) ++Health.HeldGames;
    const std::string file = GameFileName(n);
    CheckRecordRules(s.rec, file);
    if (s.held) continue;
    const std::string owed = OwedResultLine(s.rec);
    if (!owed.empty())
      Finding(file + ": still owes its result to " + kScoreFile + ", " + Quote(owed, 100) +
              " - the next maintenance run records it, once");
  }
  for (auto& [n, s] : games) {
    if (s.moving) {
      ++Health.Games;
      ++Health.HeldGames;
    }
  }

  // Two names of one file: a move in one game would be a move in the other.
  std::map<std::pair<uint64_t, uint64_t>, int> files;
  for (auto& [n, s] : games) {
    if (s.id == env::FileIdentity{}) continue;
    auto [it, fresh] = files.emplace(std::pair{s.id.dev, s.id.ino}, n);
    if (!fresh)
      Finding(GameFileName(n) + ": the same file as " + GameFileName(it->second) +
              " under another name - the two games are one; remove one of the names");
  }

  // Where the door and the maintenance look.
  const int door_limit = std::min<int>(Maint.MaxGames, kIndexSize);
  const int maint_limit = std::min<int>(Maint.MaxGames, kMaxGameNumber);
  for (auto& [n, s] : games) {
    if (n > maint_limit)
      Finding(GameFileName(n) + ": beyond the " + std::to_string(Maint.MaxGames) + " games of " + Maint.ConfigName +
              " line 6 - neither the door nor the maintenance looks at it");
    else if (n > door_limit)
      Finding(GameFileName(n) + ": beyond game " + std::to_string(door_limit) + ", the last the door lists");
  }

  // The index against the files.
  const long count = static_cast<long>(size / kIndexEntryLength);
  Health.Entries = static_cast<int>(count);
  if (no_index && !games.empty())
    Finding(std::string(kIndexFile) + ": missing, though there " + (games.size() == 1 ? "is 1 game file" : "are " + std::to_string(games.size()) + " game files") +
            " - the door lists no game until the next maintenance run writes it");
  if (have_index && size % kIndexEntryLength != 0)
    Finding(std::string(kIndexFile) + ": " + std::to_string(size) + " bytes, " +
            std::to_string(size % kIndexEntryLength) + " past its " + Plural(count, "whole entry", "whole entries") +
            " of 59 - a torn last entry, which the next new game overwrites");
  if (count > kIndexSize)
    Finding(std::string(kIndexFile) + ": " + std::to_string(count) + " entries, more than the 100 the door reads");
  const int highest = games.empty() ? 0 : games.rbegin()->first;
  const long listed = std::min<long>(count, static_cast<long>(bytes.size() / kIndexEntryLength));
  for (long n = 1; n <= listed; ++n) {
    IndexEntry e;
    DecodeIndexEntry(reinterpret_cast<const unsigned char*>(bytes.data()) + (n - 1) * kIndexEntryLength, &e);
    auto it = games.find(static_cast<int>(n));
    if (it == games.end()) {
      const std::string players = "(" + Quote(e.Player1) + " - " + Quote(e.Player2) + ")";
      if (n > highest)
        Finding(std::string(kIndexFile) + " entry " + std::to_string(n) + " " + players + ": past the last game file" +
                (highest > 0 ? ", " + GameFileName(highest) : "") +
                " - the door calls the game missing; the next maintenance run drops the entry");
      else
        Finding(GameFileName(static_cast<int>(n)) + ": missing, a gap in the game numbers (" + kIndexFile +
                " entry " + std::to_string(n) + " lists " + players.substr(1, players.size() - 2) +
                ") - the door calls the game missing; the next maintenance run closes the gap");
      continue;
    }
    if (it->second.whole) CompareEntry(static_cast<int>(n), e, it->second);
  }
  for (auto& [n, s] : games) {
    // A file without a whole record has its own line: no door lists it.
    if (n > count && have_index && (s.whole || s.moving))
      Finding(GameFileName(n) + ": not in " + kIndexFile + ", which lists " + Plural(count, "game", "games") +
              " - the door does not offer it; the next maintenance run lists it");
  }
  // Without an index, the gaps between the files.
  for (int n = 1; !have_index && n < highest; ++n) {
    if (games.count(n)) continue;
    int before = n - 1, after = n + 1;
    while (before > 0 && !games.count(before)) --before;
    while (!games.count(after)) ++after;
    Finding(GameFileName(n) + ": missing " + (before > 0 ? "between " + GameFileName(before) + " and " : "before ") +
            GameFileName(after) + ", a gap in the game numbers - the next maintenance run closes it");
  }
  return true;
}

// ---- the score file -----------------------------------------------------------

void CheckScoreFile() {
  env::File f;
  int rc = env::Open(f, kScoreFile, env::Access::Read, env::Lock::None, env::Create::No);
  if (rc == kErrNotFound) return;  // no game has ended yet
  Health.InUse = true;
  if (rc != kOk) {
    Finding(CannotRead(kScoreFile, rc));
    return;
  }
  // Its size under the lock its writers take: the lines up to there are
  // whole, whatever is appended while they are read.
  const bool locked = env::LockWithin(f, env::Lock::Shared, kScoreWaitSecs) == kOk;
  int64_t end = 0;
  rc = env::Size(f, &end);
  if (locked) env::Unlock(f);
  int said = 0, more = 0;
  auto line_finding = [&](long line, const std::string& what) {
    if (said < kLinesPerFile) {
      Finding(std::string(kScoreFile) + " line " + std::to_string(line) + ": " + what);
      ++said;
    } else {
      ++more;
    }
  };
  std::string chunk(64 * 1024, '\0'), line;
  long number = 0;
  bool pending = false;  // a result line waits for its "-----"
  long pending_line = 0;
  for (int64_t at = 0; rc == kOk && at < end;) {
    size_t got = 0;
    rc = env::ReadAt(f, at, chunk.data(), static_cast<size_t>(std::min<int64_t>(end - at, chunk.size())), &got);
    if (rc != kOk || got == 0) break;
    at += static_cast<int64_t>(got);
    for (size_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c != '\n') {
        if (line.size() < env::kMaxLineBytes) line.push_back(c);
        continue;
      }
      ++number;
      const bool crlf = !line.empty() && line.back() == '\r';
      if (crlf) line.pop_back();
      if (!crlf) line_finding(number, "ends in LF alone, not CR LF");
      if (IsResultLine(line)) {
        ++Health.Results;
        if (pending) line_finding(pending_line, "a result without the \"-----\" line after it");
        pending = true;
        pending_line = number;
      } else if (line == kScoreSeparator) {
        if (!pending) line_finding(number, "a \"-----\" line without a result before it");
        pending = false;
      } else {
        line_finding(number, Quote(line) + " is neither a result nor \"-----\"");
      }
      line.clear();
    }
  }
  env::Close(f);
  if (rc != kOk) {
    Finding(CannotRead(kScoreFile, rc));
    return;
  }
  if (!line.empty())
    Finding(std::string(kScoreFile) + ": its last line, " + Quote(line) +
            ", has no line end (cut off while it was written) - the next result written mends it");
  else if (pending)
    line_finding(pending_line, "a result without the \"-----\" line after it");
  if (more > 0) Finding(std::string(kScoreFile) + ": " + std::to_string(more) + " more lines like these");
}

// ---- bulletins and leftovers ----------------------------------------------------

void CheckBulletins() {
  const struct {
    const std::string* path;
    int line;
    const char* kind;
  } bulletins[] = {{&Maint.AsciiBulletin, 7, "the ASCII bulletin"},
                   {&Maint.AnsiBulletin, 8, "the ANSI bulletin"},
                   {&Maint.WebPage, 9, "the web page"}};
  for (const auto& b : bulletins) {
    const std::string& path = *b.path;
    // A bulletin's folder it cannot write ends the maintenance run; the web
    // page's is only reported there.
    const bool page = b.line == 9;
    if (path == "NULL" || path.empty()) continue;  // line 9 may be left out
    const std::string refused = BulletinPathRefusal(path, b.line, Maint.ConfigName);
    if (!refused.empty()) {
      Finding(refused + " - the door and the maintenance refuse to start until it has");
      continue;
    }
    const std::string where =
        " (" + std::string(b.kind) + " of " + Maint.ConfigName + " line " + std::to_string(b.line) + ")";
    if (env::Exists(path)) {
      ++Health.Bulletins;
    } else {
      const std::string target = env::FinalTarget(path);
      const size_t slash = target.find_last_of("/\\");
      const std::string folder = slash == std::string::npos ? "." : target.substr(0, std::max<size_t>(slash, 1));
      if (!env::Exists(folder))
        Finding(path + where + ": its folder " + folder + " does not exist - " +
                (page ? "the maintenance cannot write the page" : "the maintenance stops with error 76") + " until it does");
      else if (!env::FolderWritable(folder))
        Finding(path + where + ": its folder " + folder + " cannot be written (or reached) by this user - " +
                (page ? "the maintenance cannot write the page" : "the maintenance stops with error 75") + " until it can");
      else if (Health.InUse)  // a board where nothing has happened yet has none
        Finding(path + where + ": missing - the next maintenance run, or a caller who quits with Q, writes it");
    }
    for (const std::string& temp : env::StaleReplacements(path, kStaleBulletinSeconds))
      Finding(temp + ": a copy of " + path + " left half written by a program that was stopped - the next maintenance run removes it");
  }
  // The maintenance writes its new index under this name and holds it
  // locked until it is renamed into place; unlocked, it is a leftover.
  if (env::Exists(kNewIndex)) {
    env::File f;
    if (env::Open(f, kNewIndex, env::Access::Read, env::Lock::Shared, env::Create::No) == kOk) {
      env::Close(f);
      Finding(std::string(kNewIndex) + ": a new index left by a maintenance run that was stopped - remove it");
    }
  }
}

}  // namespace

ErrAction CheckErrorHandler(int err, int) {
  if (ExpectedError(err)) return ErrAction::Continue;
  // Only the configuration is read through the handler (and the league
  // file, whose open names itself when it fails).
  const std::string file = env::FailedPath().empty() ? Maint.ConfigName : env::FailedPath();
  const std::string hint = err == kErrPastEnd ? " - it has fewer lines than it needs" : "";
  console::PrintLine("salvomnt --check: " + file + ": " + ErrorReason(err) + " (error " +
                     std::to_string(err) + ")" + hint + " - the check stopped");
  console::Flush();
  std::exit(kExitCheckStopped);
}

int RunCheck() {
  ReadConfig(false);
  if (CheckGamesAndIndex()) {
    CheckScoreFile();
    CheckBulletins();
    CheckLeague();
  }

  for (const std::string& f : Health.Findings) console::PrintLine(f);
  for (const std::string& h : Health.Held) console::PrintLine(h);
  std::string looked = "Checked " + Plural(Health.Games, "game", "games");
  if (Health.HeldGames > 0) looked += " (" + std::to_string(Health.HeldGames) + " open at a door)";
  looked += ", " + Plural(Health.Entries, "index entry", "index entries") + ", " +
            Plural(Health.Results, "result", "results") + ", " + Plural(Health.Bulletins, "bulletin", "bulletins");
  if (Health.LeagueChecked) looked += " and " + Plural(Health.LeagueGames, "league game", "league games");
  const long found = static_cast<long>(Health.Findings.size());
  int status = kExitDone;
  if (found > 0) {
    console::PrintLine(looked + ": " + Plural(found, "finding", "findings") +
                       " - salvomnt(8) says what each means and what to do");
    status = kExitFindings;
  } else if (!Health.Held.empty()) {
    console::PrintLine(looked + ": nothing wrong so far, but not everything could be read - run the check again later");
    status = kExitLocked;
  } else {
    console::PrintLine(looked + ": all sound");
  }
  console::Flush();
  return status;
}

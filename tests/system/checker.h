// The whole-folder checker of the system tests. The shipped program judges
// the folder: `salvomnt --check` holds every game file, the index, the score
// file and the bulletins' places to the rules the programs keep (salvomnt(8)
// lists them), and each line it gives is a problem here. On top of it, what
// only a test can know or needs:
//   results       every finished game with an opponent has its result in
//                 SALVO.SCR, and no game that is not finished has one; or,
//                 when the caller lists the results it expects because
//                 finished games have been removed since (a maintenance
//                 run), exactly those results - what the callers were shown
//   no game twice two files never hold the same game (the tests' fleets are
//                 drawn at random, so the same players with the same fleets
//                 are one game copied)
//   the door's    GameFlag "N" and index Tags of 0 to 2, as the programs
//   own marks     write them (nothing reads them)
//   bulletins     whole: the status section once, game rows numbered from 1,
//                 and a hall of fame that is a copy of the score file as it
//                 was (its lines so far), with nothing after it
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/harness.h"

namespace chk {

struct Options {
  // The result lines the score file must hold, in any order, when finished
  // games may have left the folder (a maintenance run removes them). Empty:
  // the results must be exactly those of the finished games present.
  std::vector<std::string> expected_results;
  bool use_expected_results = false;
  // Paths (relative to the folder) of bulletins to check when they exist.
  std::vector<std::string> bulletins;
};

struct Report {
  std::vector<std::string> problems;
  int games = 0;     // game files read
  int finished = 0;  // of them, finished
  int results = 0;   // result lines in SALVO.SCR
  bool ok() const { return problems.empty(); }
  std::string Text() const {
    std::string s;
    for (const std::string& p : problems) s += "  " + p + "\n";
    return s;
  }
};

// ---- pieces -----------------------------------------------------------------

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

inline std::string Cell(int r, int c) {
  return std::string(1, static_cast<char>('0' + r - 1)) + static_cast<char>('A' + c - 1);
}

// The lines of `salvomnt --check` in `dir` before its summary, each a
// problem; a status other than sound (0) or found (1) is one too. A folder
// without its own configuration is checked with one that names no
// bulletin. Sets *games and *results from the summary.
inline std::vector<std::string> ShippedCheck(const std::string& dir, int* games, int* results) {
  std::vector<std::string> argv{th::SalvomntBin(), "--check"};
  th::TempDir own;
  if (!th::FileExists(dir + "/SALVO.CFG")) {
    th::WriteConfig(own.path(), th::Config{});
    argv.push_back(own / "SALVO.CFG");
  }
  const th::Result r = th::Run(argv, dir, "");
  std::vector<std::string> lines = th::Lines(r.out);
  const std::string summary = lines.empty() ? "" : lines.back();
  if (!lines.empty()) lines.pop_back();
  if (summary.rfind("Checked ", 0) != 0 || (r.status != 0 && r.status != 1))
    lines.push_back("salvomnt --check ended with status " + std::to_string(r.status) + ": " + summary + r.err);
  *games = std::atoi(summary.c_str() + std::min<size_t>(summary.size(), 8));
  const size_t at = summary.find(" result");
  const size_t from = summary.rfind(", ", at);
  *results = at == std::string::npos || from == std::string::npos ? 0 : std::atoi(summary.c_str() + from + 2);
  return lines;
}

// A score file result line taken apart.
struct Result {
  bool by_default = false;
  std::string winner, loser;
};

inline bool ParseResult(const std::string& line, Result* r) {
  const std::string sank = " sank all of ", tail = "'s Broadsides on ";
  const std::string vs = " won the game Vs. ", dflt = " by default on ";
  size_t a = line.find(sank);
  if (a != std::string::npos) {
    size_t b = line.rfind(tail);
    if (b == std::string::npos || b < a + sank.size()) return false;
    *r = {false, line.substr(0, a), line.substr(a + sank.size(), b - a - sank.size())};
    return true;
  }
  a = line.find(vs);
  size_t b = line.rfind(dflt);
  if (a == std::string::npos || b == std::string::npos || b < a + vs.size()) return false;
  *r = {true, line.substr(0, a), line.substr(a + vs.size(), b - a - vs.size())};
  return true;
}

// The key a finished game's result is counted under: a win names winner and
// loser; a game given up only the pair (the record does not say who gave up).
inline std::string ResultKey(bool by_default, const std::string& a, const std::string& b) {
  if (!by_default) return "sank:" + a + "|" + b;
  return "default:" + std::min(a, b) + "|" + std::max(a, b);
}

// The result lines of a score file (its lines that are not "-----").
inline std::vector<std::string> ResultLines(const std::string& bytes) {
  std::vector<std::string> results;
  for (const std::string& line : th::Lines(bytes))
    if (line != "-----") results.push_back(line);
  return results;
}

// A bulletin is whole when it holds its status section once, game rows
// numbered 1, 2, 3 ..., and then either nothing (no score file) or a hall of
// fame whose lines are the first lines of the score file.
inline void CheckBulletin(const std::string& name, const std::string& bytes, const std::string& scores,
                          std::vector<std::string>* out) {
  auto bad = [&](const std::string& what) { out->push_back(name + ": " + what); };
  const std::string plain = th::StripAnsi(bytes);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = plain.find(what); at != std::string::npos; at = plain.find(what, at + 1)) ++n;
    return n;
  };
  if (count("Game Status as of ") != 1) bad("the status section appears " + std::to_string(count("Game Status as of ")) + " times");
  if (count("Hall of Fame") > 1) bad("the hall of fame appears " + std::to_string(count("Hall of Fame")) + " times");
  const std::string single(78, '\xC4'), dbl(78, '\xCD');
  size_t close = plain.find(dbl + "\r\n");
  if (close == std::string::npos) {
    bad("the status section is not closed by its double rule");
    return;
  }
  // Game rows: between the second single rule after the heading and the close.
  size_t head = plain.find("Game  Player One");
  size_t rows = head == std::string::npos ? std::string::npos : plain.find(single + "\r\n", head);
  if (rows != std::string::npos && rows < close) {
    std::vector<std::string> lines = th::Lines(plain.substr(rows + single.size() + 2, close - rows - single.size() - 2));
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].size() < 4 || std::atoi(lines[i].substr(0, 3).c_str()) != static_cast<int>(i + 1)) {
        bad("game row " + std::to_string(i + 1) + " reads " + Quoted(lines[i]));
        break;
      }
    }
  }
  std::string rest = plain.substr(close + dbl.size() + 2);
  if (rest.empty()) return;
  size_t hall = rest.find(single + "\r\n");
  if (rest.find("Hall of Fame") == std::string::npos || hall == std::string::npos) {
    bad("text after the status section that is not a hall of fame");
    return;
  }
  std::string copy = rest.substr(hall + single.size() + 2);
  if (scores.compare(0, copy.size(), copy) != 0 || (!copy.empty() && copy.substr(copy.size() - 2) != "\r\n"))
    bad("the hall of fame (" + std::to_string(copy.size()) + " bytes) is not a copy of the score file's first lines");
}

// A web page is whole when it is one document from its doctype to its
// closing tag, the status once, and the hall of fame with the latest
// `results` results of the score file (at most the page's bound).
inline void CheckWebPage(const std::string& name, const std::string& bytes, size_t results,
                         std::vector<std::string>* out) {
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
  };
  if (bytes.rfind("<!DOCTYPE html>\n", 0) != 0) out->push_back(name + ": does not begin with its doctype");
  if (bytes.size() < 8 || bytes.compare(bytes.size() - 8, 8, "</html>\n") != 0)
    out->push_back(name + ": does not end with its closing tag (" + std::to_string(bytes.size()) + " bytes)");
  if (count("<!DOCTYPE") != 1 || count("Game Status as of") != 1)
    out->push_back(name + ": holds " + std::to_string(count("<!DOCTYPE")) + " documents");
  if (count("<li>") != results)
    out->push_back(name + ": shows " + std::to_string(count("<li>")) + " results, not " + std::to_string(results));
}

inline std::string ReadIfThere(const std::string& path, bool* there) {
  *there = th::FileExists(path);
  return *there ? th::ReadFile(path) : "";
}

// ---- the whole folder ------------------------------------------------------

inline Report CheckFolder(const std::string& dir, const Options& opt = {}) {
  Report rep;
  std::vector<std::string>& out = rep.problems;
  out = ShippedCheck(dir, &rep.games, &rep.results);

  // The game records, as the store decodes them.
  std::map<int, GameRecord> games;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() != 9 || n.compare(0, 6, "SALVO.") != 0 || n.find_first_not_of("0123456789", 6) != std::string::npos)
        continue;
      const std::string bytes = th::ReadFile(dir + "/" + n);
      if (bytes.size() < static_cast<size_t>(kRecordLength)) continue;  // the check has said so
      DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), &games[std::atoi(n.c_str() + 6)]);
    }
    closedir(d);
  }
  for (auto& [n, g] : games)
    if (g.GameFlag != "N") out.push_back(GameFileName(n) + ": GameFlag " + Quoted(g.GameFlag) + " is not \"N\"");
  const std::string index = th::ReadFile(dir + "/" + kIndexFile);
  for (size_t at = 0; at + kIndexEntryLength <= index.size(); at += kIndexEntryLength) {
    IndexEntry e;
    DecodeIndexEntry(reinterpret_cast<const unsigned char*>(index.data()) + at, &e);
    if (e.Tag < 0 || e.Tag > 2)
      out.push_back("index entry " + std::to_string(at / kIndexEntryLength + 1) + ": Tag " + std::to_string(e.Tag));
  }

  // No game twice: the same players with the same fleets.
  std::map<std::string, int> seen;
  for (auto& [n, g] : games) {
    unsigned char buf[kRecordLength];
    EncodeRecord(g, buf);
    std::string key = g.Player1Name + "|" + std::string(reinterpret_cast<char*>(buf) + 242, 200);
    auto [it, fresh] = seen.emplace(key, n);
    if (!fresh) out.push_back(GameFileName(it->second) + " and " + GameFileName(n) + " hold the same game");
  }

  // Results: one per finished game with an opponent, none for any other.
  bool have_scores = false;
  const std::string scores = ReadIfThere(dir + "/SALVO.SCR", &have_scores);
  const std::vector<std::string> lines = ResultLines(scores);
  std::map<std::string, int> in_file, owed;
  for (const std::string& l : lines) {
    Result r;
    if (ParseResult(l, &r)) ++in_file[ResultKey(r.by_default, r.winner, r.loser)];
  }
  for (auto& [n, g] : games) {
    if (g.GameOver != 1) continue;
    ++rep.finished;
    if (g.Player2Name == "**") continue;  // given up before anybody joined: no result
    if (g.HolesLeft2 == 0) ++owed[ResultKey(false, g.Player1Name, g.Player2Name)];
    else if (g.HolesLeft1 == 0) ++owed[ResultKey(false, g.Player2Name, g.Player1Name)];
    else ++owed[ResultKey(true, g.Player1Name, g.Player2Name)];
  }
  for (auto& [key, n] : owed) {
    if (in_file[key] < n)
      out.push_back("SALVO.SCR holds " + std::to_string(in_file[key]) + " result(s) " + key + " for " +
                    std::to_string(n) + " finished game(s)");
  }
  if (opt.use_expected_results) {
    std::multiset<std::string> want(opt.expected_results.begin(), opt.expected_results.end());
    std::multiset<std::string> got(lines.begin(), lines.end());
    std::set<std::string> distinct(want.begin(), want.end());
    distinct.insert(got.begin(), got.end());
    for (const std::string& l : distinct)
      if (got.count(l) != want.count(l))
        out.push_back("SALVO.SCR holds " + std::to_string(got.count(l)) + " time(s) the result " + Quoted(l) +
                      ", expected " + std::to_string(want.count(l)));
  } else {
    for (auto& [key, n] : in_file)
      if (owed[key] < n)
        out.push_back("SALVO.SCR holds " + std::to_string(n) + " result(s) " + key + " but only " +
                      std::to_string(owed[key]) + " such game(s) are finished");
  }

  for (const std::string& b : opt.bulletins) {
    bool there = false;
    const std::string bytes = ReadIfThere(dir + "/" + b, &there);
    if (there) CheckBulletin(b, bytes, scores, &out);
  }
  return rep;
}

}  // namespace chk

// A league on one machine: a hub and two member boards, each with its own
// data folder, outbound and inbound, and a mailer stand-in that carries
// what the flow files list into the addressee's inbound, with the faults a
// test asks for. The real mailer runs in binkd_test.cc.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "league/league.h"
#include "platform/folder.h"
#include "platform/rterror.h"
#include "tests/support/games.h"
#include "tests/support/league_games.h"
#include "tests/support/harness.h"

namespace lt {

inline std::vector<int> g_errors;
inline ErrAction NoteError(int err, int) {
  g_errors.push_back(err);
  return ErrAction::Continue;
}

using namespace league_games;

struct Node {
  std::string Name;
  std::string Dir;  // data, outbound and inbound below it
  league::LeagueConfig Cfg;
  std::string Data() const { return Dir + "/data"; }
};

// What the mailer does with one packet on its way.
enum class Fate { Deliver, Drop, Twice, Truncate, Corrupt, Later };
using FateOf = std::function<Fate(const std::string& from, const std::string& to, int n)>;

inline std::string Hex4(int v) {
  char buf[8];
  snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

class LeagueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    SetErrorHandler(NoteError);
    hub_ = Make("hub", 1, "HUB");
    a_ = Make("a", 2, "ANNS");
    b_ = Make("b", 3, "BOBS");
    hub_.Cfg.Members = {a_.Cfg.Self, b_.Cfg.Self};
    for (Node* n : {&hub_, &a_, &b_}) {
      // A local game on every board, which no league traffic may touch.
      th::WriteFile(n->Data() + "/SALVO.001", games::RecordBytes(games::Joined("LOCAL1", "LOCAL2")));
      th::WriteFile(n->Data() + "/SALVO.NDX", std::string(59, 'x'));
    }
  }
  void TearDown() override { SetErrorHandler(nullptr); }

  Node Make(const std::string& name, int node, const std::string& board) {
    Node n;
    n.Name = name;
    n.Dir = root_ / name;
    for (const char* sub : {"", "/data", "/out", "/in"}) env::MakeFolder(n.Dir + sub);
    n.Cfg = TestBoard(node, board);
    n.Cfg.Outbound = n.Dir + "/out";
    n.Cfg.Inbound = n.Dir + "/in";
    return n;
  }

  // Runs `f` in the data folder of `n`, as the door and the program do.
  template <class F>
  auto At(const Node& n, F f) {
    EXPECT_EQ(chdir(n.Data().c_str()), 0);
    return f();
  }

  // The node's league file, as its sysop would write it.
  void WriteLeagueFile(const Node& n) {
    std::string text = "# league file of " + n.Name + "\nLeague   " + n.Cfg.League + "\nAddress  " +
                       league::AddressText(n.Cfg.Self) + "\nBoard    " + n.Cfg.Board + "\nHub      " +
                       league::AddressText(n.Cfg.Hub) + "\nOutbound " + n.Cfg.Outbound +
                       "\nInbound  " + n.Cfg.Inbound + "\n";
    for (const league::Address& m : n.Cfg.Members) text += "Member   " + league::AddressText(m) + "\n";
    th::WriteFile(n.Data() + "/SALVO.NET", text);
  }
  th::Result Salvonet(const Node& n, const std::string& command, const th::Env& env = {}) {
    return th::Run({SALVONET_BIN, command}, n.Data(), "", env, 60);
  }

  league::GameId Begin(const Node& n, const std::string& name) {
    league::GameId id;
    EXPECT_EQ(At(n, [&] { return league::BeginGame(n.Cfg, name, FleetText(), &id); }), kOk);
    return id;
  }
  size_t Act(const Node& n, const league::GameId& id, std::vector<league::Event> evs) {
    size_t taken = 0;
    EXPECT_EQ(At(n, [&] { return league::Act(n.Cfg, id, evs, &taken); }), kOk);
    return taken;
  }
  void Exchange(const Node& n) {
    league::ImportStats st;
    int packets;
    EXPECT_EQ(At(n, [&] { return league::Import(n.Cfg, &st); }), kOk);
    EXPECT_EQ(At(n, [&] { return league::Export(n.Cfg, &packets); }), kOk);
  }

  Node* ByAddress(const std::string& flo_name) {
    for (Node* n : {&hub_, &a_, &b_}) {
      if (flo_name == Hex4(n->Cfg.Self.Net) + Hex4(n->Cfg.Self.Node) + ".flo") return n;
    }
    return nullptr;
  }

  // The mailer: every file listed in a flow file goes to its addressee's
  // inbound (or meets its fate), then the listing and the file are gone.
  // What is addressed to an `offline` board stays in the outbound, as the
  // mailer keeps it until that board calls. Returns the packets carried.
  int Carry(const FateOf& fate = nullptr, const std::set<std::string>& offline = {}) {
    int moved = 0;
    for (Node* from : {&hub_, &a_, &b_}) {
      std::vector<std::string> names;
      env::ListFolder(from->Cfg.Outbound, &names);
      for (const std::string& flo : names) {
        Node* to = ByAddress(flo);
        if (to == nullptr || offline.count(to->Name) || offline.count(from->Name)) continue;
        for (const std::string& line : th::Lines(th::ReadFile(from->Cfg.Outbound + "/" + flo))) {
          if (line.empty() || line[0] != '^') continue;
          std::string path = line.substr(1);
          std::string bytes = th::ReadFile(path);
          std::string base = path.substr(path.find_last_of("/\\") + 1);
          Fate f = fate ? fate(from->Name, to->Name, counter_++) : Fate::Deliver;
          std::string dest = to->Cfg.Inbound + "/" + base;
          switch (f) {
            case Fate::Deliver: th::WriteFile(dest, bytes); break;
            case Fate::Drop: break;
            case Fate::Twice:
              th::WriteFile(dest, bytes);
              // The copy that came by a second route, under another name.
              th::WriteFile(dest.substr(0, dest.size() - 4) + "-2.sbl", bytes);
              break;
            case Fate::Truncate: th::WriteFile(dest, bytes.substr(0, bytes.size() / 2)); break;
            case Fate::Corrupt: {
              std::string bad = bytes;
              bad[bad.size() / 2] ^= 0x20;
              th::WriteFile(dest, bad);
              break;
            }
            case Fate::Later: later_.push_back({dest, bytes}); break;
          }
          unlink(path.c_str());
          ++moved;
        }
        unlink((from->Cfg.Outbound + "/" + flo).c_str());
      }
    }
    return moved;
  }
  // Packets held back by Fate::Later arrive now, newest first.
  void DeliverLater() {
    for (auto it = later_.rbegin(); it != later_.rend(); ++it) th::WriteFile(it->first, it->second);
    later_.clear();
  }

  // Exchanges and carries until nothing is on its way; the rounds it took.
  int Settle(const FateOf& fate = nullptr, const std::set<std::string>& offline = {}, int rounds = 40) {
    for (int r = 0; r < rounds; ++r) {
      for (Node* n : {&hub_, &a_, &b_}) {
        if (!offline.count(n->Name)) Exchange(*n);
      }
      if (Carry(fate, offline) == 0 && later_.empty()) return r;
      if (r % 3 == 2) DeliverLater();
    }
    ADD_FAILURE() << "the network did not go quiet";
    return rounds;
  }

  // Every board holds the same record of every league game, the same hall
  // of fame with each result once, and its local game as it was.
  void ExpectAgreement() {
    std::map<std::string, std::string> records;  // stem -> bytes
    std::set<std::string> stems;
    for (Node* n : {&hub_, &a_, &b_}) {
      std::vector<std::string> names;
      env::ListFolder(n->Data() + "/LEAGUE", &names);
      for (const std::string& f : names) {
        if (f.size() > 4 && f.substr(f.size() - 4) == ".GAM") stems.insert(f);
      }
    }
    for (const std::string& stem : stems) {
      std::string first = th::ReadFile(hub_.Data() + "/LEAGUE/" + stem);
      for (Node* n : {&a_, &b_}) {
        EXPECT_EQ(th::ReadFile(n->Data() + "/LEAGUE/" + stem), first) << stem << " on " << n->Name;
      }
      EXPECT_EQ(first.size(), static_cast<size_t>(kRecordLength)) << stem;
    }
    std::string hall = th::ReadFile(hub_.Data() + "/SALVONET.HOF");
    for (Node* n : {&a_, &b_}) {
      EXPECT_EQ(th::ReadFile(n->Data() + "/SALVONET.HOF"), hall) << n->Name;
      std::set<std::string> seen;
      for (const std::string& l : th::Lines(th::ReadFile(n->Data() + "/LEAGUE/RESULTS"))) {
        if (l.empty()) continue;
        std::string game = l.substr(15, l.find(' ', 15) - 15);
        EXPECT_TRUE(seen.insert(game).second) << "result twice: " << l;
      }
    }
    for (Node* n : {&hub_, &a_, &b_}) {
      EXPECT_EQ(th::ReadFile(n->Data() + "/SALVO.001"),
                games::RecordBytes(games::Joined("LOCAL1", "LOCAL2")));
      EXPECT_EQ(th::ReadFile(n->Data() + "/SALVO.NDX"), std::string(59, 'x'));
      EXPECT_FALSE(th::FileExists(n->Data() + "/SALVO.SCR"));
      // Nothing left waiting for the network.
      EXPECT_EQ(th::ReadFile(n->Data() + "/LEAGUE/PENDING"), "") << n->Name;
    }
  }

  GameRecord RecordOn(const Node& n, const league::GameId& id) {
    GameRecord r;
    std::string bytes = th::ReadFile(n.Data() + "/LEAGUE/" + league::GameStem(id) + ".GAM");
    EXPECT_EQ(bytes.size(), static_cast<size_t>(kRecordLength));
    if (bytes.size() == kRecordLength) DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), &r);
    return r;
  }

  // A whole game: begun on A, joined from B, messages both ways, won by B.
  league::GameId PlayToWin() {
    league::GameId id = Begin(a_, "ANN");
    Settle();
    EXPECT_EQ(Act(b_, id, {JoinAs("BOB", b_.Cfg)}), 1u);
    Settle();
    EXPECT_EQ(Act(a_, id, {Message(2, "Welcome aboard, Bob!"), Shot(1, "9j")}), 2u);
    Settle();
    std::vector<league::Event> shots = {Simple(league::Kind::Read, 2), Message(1, "Thanks, Ann")};
    for (const std::string& at : games::FleetHoles()) shots.push_back(Shot(2, at));
    EXPECT_EQ(Act(b_, id, shots), shots.size());
    Settle();
    return id;
  }

  th::TempDir root_;
  th::InFolder stay_{root_.path()};  // At() moves between the boards' folders
  Node hub_, a_, b_;
  int counter_ = 0;
  std::vector<std::pair<std::string, std::string>> later_;
};

}  // namespace lt

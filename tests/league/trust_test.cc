// Who may send what: each rule a row, a packet that breaks it handed to the
// board that must refuse it, while the boards' own callers play on. The
// packet is refused with one line in the log, and once the network is quiet
// every board holds the same games, as their homes decided them.
#include <gtest/gtest.h>

#include <functional>

#include "tests/league/league_fixture.h"

namespace {

using league::Event;
using league::GameId;
using league::Kind;

class LeagueTrust : public lt::LeagueTest {
 protected:
  // An event line as a sender writes it: a confirmed one ('E') with its
  // place in the log, a proposal ('P') with none.
  static std::string Line(char tag, const GameId& g, Event e, int64_t seq, const league::Address& origin,
                          int64_t prop) {
    e.Seq = tag == 'E' ? seq : 0;
    e.Origin = origin;
    e.PropId = prop;
    e.When = "20261220143005";
    return league::EncodeEventLine(tag, g, e);
  }
  // The event of game `g` at `seq` as `n` holds it.
  Event Held(const lt::Node& n, const GameId& g, size_t seq) {
    std::vector<std::string> lines =
        th::Lines(th::ReadFile(n.Data() + "/LEAGUE/" + league::GameStem(g) + ".LOG"));
    Event e;
    char tag;
    GameId id;
    std::string why;
    EXPECT_GE(lines.size(), seq);
    if (lines.size() >= seq) {
      EXPECT_TRUE(league::DecodeEventLine(lines[seq - 1], &tag, &id, &e, &why)) << why;
    }
    return e;
  }
  // The first proposal `n` has on its way.
  Event Proposed(const lt::Node& n) {
    const std::vector<std::string> lines = th::Lines(th::ReadFile(n.Data() + "/LEAGUE/PENDING"));
    Event e;
    char tag;
    GameId id;
    std::string why;
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
      EXPECT_TRUE(league::DecodeEventLine(lines[0], &tag, &id, &e, &why)) << why;
    }
    return e;
  }
  // Lines of the node's exchange log.
  size_t LogLines(const lt::Node& n) { return th::Lines(th::ReadFile(n.Data() + "/SALVONET.LOG")).size(); }
};

TEST_F(LeagueTrust, EachRuleOfWhoMaySendWhatRefusesItsBreakerAndTheBoardsStillAgree) {
  const league::Address hub = hub_.Cfg.Self, a = a_.Cfg.Self, b = b_.Cfg.Self;
  struct Case {
    const char* what;
    // Sets up the games the row needs, returns the packet's body.
    std::function<std::vector<std::string>()> body;
    lt::Node* to;
    league::Address from;
    const char* league;
    lt::Node* addressed;  // whose address the packet names (null: its receiver)
    std::string reason;
    // The boards' own moves while the packet waits, and what they end in.
    std::function<void()> meanwhile, then;
  };
  GameId g;
  const auto none = [] {};
  std::vector<Case> cases = {
      {"a packet of another league", [&] { return std::vector<std::string>{}; }, &hub_, b, "OTHER", nullptr,
       "of another league (OTHER)", none, none},
      {"a packet for another board", [&] { return std::vector<std::string>{}; }, &b_, hub, "TESTLG", &a_,
       "from 1:100/1, addressed to 1:100/2, not this board", none, none},
      {"a member writing to another member", [&] { return std::vector<std::string>{}; }, &a_, b, "TESTLG", nullptr,
       "not a member of this board's league links", none, none},
      {"a member confirming a join in a game of another member",
       [&] {
         g = Begin(a_, "ANN");
         Settle();
         return std::vector<std::string>{Line('E', g, lt::JoinAs("BOB", b_.Cfg), 2, b, 900001)};
       },
       &hub_, b, "TESTLG", nullptr, "only its home board 1:100/2 confirms its events",
       [&] { EXPECT_EQ(Act(a_, g, {lt::JoinAs("CAROL", a_.Cfg)}), 1u); },
       [&] { EXPECT_EQ(RecordOn(hub_, g).Player2Name, "CAROL"); }},
      {"a member confirming a join in a game of the hub",
       [&] {
         g = Begin(hub_, "HAL");
         Settle();
         return std::vector<std::string>{Line('E', g, lt::JoinAs("BOB", b_.Cfg), 2, b, 900002)};
       },
       &hub_, b, "TESTLG", nullptr, "only its home board 1:100/1 confirms its events",
       [&] { EXPECT_EQ(Act(a_, g, {lt::JoinAs("ANN", a_.Cfg)}), 1u); },
       [&] { EXPECT_EQ(RecordOn(b_, g).Player2Name, "ANN"); }},
      {"a member beginning a game in another board's name",
       [&] {
         g = GameId{a, 900003};
         Event begin;
         begin.kind = Kind::Begin;
         begin.Name = "ANN";
         begin.Board = a;
         begin.Short = "ANNS";
         begin.Fleet = lt::FleetText();
         return std::vector<std::string>{Line('E', g, begin, 1, a, 900003)};
       },
       &hub_, b, "TESTLG", nullptr, "only its home board 1:100/2 confirms its events", none,
       [&] {
         for (lt::Node* n : {&hub_, &a_, &b_}) {
           EXPECT_FALSE(th::FileExists(n->Data() + "/LEAGUE/" + league::GameStem(g) + ".LOG")) << n->Name;
         }
       }},
      {"a member relaying a proposal of another board's caller",
       [&] {
         g = Begin(a_, "ANN");
         Settle();
         return std::vector<std::string>{Line('P', g, lt::JoinAs("ANNE", a_.Cfg), 0, a, 900004)};
       },
       &hub_, b, "TESTLG", nullptr, "a proposal of 1:100/2 relayed by a member", none,
       [&] { EXPECT_EQ(RecordOn(b_, g).Player2Name, "**"); }},
      {"a home confirming a move for a seat of another board",
       [&] {
         g = Begin(b_, "BOB");
         Settle();
         EXPECT_EQ(Act(a_, g, {lt::JoinAs("ANN", a_.Cfg)}), 1u);
         Settle();
         // Bob's board writes a message in Ann's name.
         return std::vector<std::string>{Line('E', g, lt::Message(1, "forged"), 3, b, 900005)};
       },
       &hub_, b, "TESTLG", nullptr, "acts for a seat of another board", none,
       [&] { EXPECT_EQ(RecordOn(a_, g).MessageFor1, "**"); }},
      {"a proposal repeating the number of one already taken",
       [&] {
         g = Begin(a_, "ANN");
         Settle();
         EXPECT_EQ(Act(b_, g, {lt::JoinAs("BOB", b_.Cfg)}), 1u);
         Settle();
         return std::vector<std::string>{
             Line('P', g, lt::Message(1, "not what Bob said"), 0, b, Held(hub_, g, 2).PropId)};
       },
       &hub_, b, "TESTLG", nullptr, "repeats the number of another proposal of that board", none,
       [&] { EXPECT_EQ(RecordOn(a_, g).MessageFor1, "**"); }},
      {"a proposal repeating the number of one on its way to the home",
       [&] {
         g = Begin(a_, "ANN");
         Settle();
         EXPECT_EQ(Act(b_, g, {lt::JoinAs("BOB", b_.Cfg)}), 1u);
         const int64_t prop = Proposed(b_).PropId;
         // The hub holds his join, not yet sent on to the home.
         Exchange(b_);
         Carry();
         league::ImportStats st;
         EXPECT_EQ(At(hub_, [&] { return league::Import(hub_.Cfg, &st); }), kOk);
         return std::vector<std::string>{Line('P', g, lt::JoinAs("BART", b_.Cfg), 0, b, prop)};
       },
       &hub_, b, "TESTLG", nullptr, "repeats the number of another proposal of that board", none,
       [&] { EXPECT_EQ(RecordOn(a_, g).Player2Name, "BOB"); }},
      {"the hub sending a member a proposal for a game of another board",
       [&] {
         g = Begin(b_, "BOB");
         Settle();
         return std::vector<std::string>{Line('P', g, lt::JoinAs("HAL", hub_.Cfg), 0, hub, 900006)};
       },
       &a_, hub, "TESTLG", nullptr, "a proposal for game 1:100/3.0#", none,
       [&] { EXPECT_EQ(RecordOn(a_, g).Player2Name, "**"); }},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> body = c.body();
    const std::string name = "zz-" + std::to_string(++serial) + ".sbl";
    th::WriteFile(c.to->Cfg.Inbound + "/" + name,
                  league::FramePacket(c.league, c.from, (c.addressed ? c.addressed : c.to)->Cfg.Self,
                                      800000 + serial, body));
    c.meanwhile();
    const size_t logged = LogLines(*c.to);
    league::ImportStats st;
    EXPECT_EQ(At(*c.to, [&] { return league::Import(c.to->Cfg, &st); }), kOk);
    EXPECT_EQ(st.Refused, 1);
    EXPECT_TRUE(th::FileExists(c.to->Cfg.Inbound + "/" + name + ".bad"));
    const std::vector<std::string> log = th::Lines(th::ReadFile(c.to->Data() + "/SALVONET.LOG"));
    EXPECT_EQ(log.size(), logged + 1);
    const std::string last = log.empty() ? "" : log.back();
    EXPECT_NE(last.find("refused packet " + name + ": "), std::string::npos) << last;
    EXPECT_NE(last.find(c.reason), std::string::npos) << last;
    Settle();
    ExpectAgreement();
    c.then();
  }
  EXPECT_TRUE(lt::g_errors.empty());
}

}  // namespace

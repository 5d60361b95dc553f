// The league over the real mailer: Debian's binkd on loopback ports, the
// hub's as a daemon that runs the exchange on receipt, the members polling
// it once per round; the exchange program run as the sysop's cron would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/league/league_fixture.h"

namespace {

const char* kBinkd = "/usr/sbin/binkd";

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class LeagueOverBinkd : public lt::LeagueTest {
 protected:
  void SetUp() override {
    if (access(kBinkd, X_OK) != 0) GTEST_SKIP() << "binkd is not installed";
    LeagueTest::SetUp();
    port_ = FreePort();
    for (lt::Node* n : {&hub_, &a_, &b_}) {
      env::MakeFolder(n->Dir + "/insecure");
      env::MakeFolder(n->Dir + "/partial");
      WriteLeagueFile(*n);
      std::string conf = "domain league " + n->Cfg.Outbound + " 1\n" +
                         "address " + league::AddressText(n->Cfg.Self) + "@league\n" +
                         "sysname \"" + n->Name + "\"\nsysop \"Sysop\"\nlocation \"Loopback\"\n"
                         "nodeinfo 115200,TCP,BINKP\n"
                         "log " + n->Dir + "/binkd.log\nloglevel 4\nconlog 0\n"
                         "pid-file " + n->Dir + "/binkd.pid\n"
                         "inbound " + n->Cfg.Inbound + "\n"
                         "inbound-nonsecure " + n->Dir + "/insecure\n"
                         "temp-inbound " + n->Dir + "/partial\n"
                         "oport " + std::to_string(port_) + "\n";
      if (n == &hub_) {
        conf += "iport " + std::to_string(port_) + "\nlisten 127.0.0.1\n";
        conf += "node " + league::AddressText(a_.Cfg.Self) + "@league - pwA\n";
        conf += "node " + league::AddressText(b_.Cfg.Self) + "@league - pwB\n";
        // What arrives is imported, and the answers written, at once.
        conf += "exec \"" + std::string(SALVONET_BIN) + " -d " + n->Data() + " run\" *.sbl\n";
      } else {
        conf += "node " + league::AddressText(hub_.Cfg.Self) + "@league 127.0.0.1:" +
                std::to_string(port_) + " " + (n == &a_ ? "pwA" : "pwB") + "\n";
      }
      th::WriteFile(n->Dir + "/binkd.conf", conf);
    }
    th::Result daemon = th::Run({kBinkd, "-D", hub_.Dir + "/binkd.conf"}, hub_.Dir, "");
    ASSERT_EQ(daemon.status, 0) << daemon.err;
    for (int i = 0; i < 100 && th::ReadFile(hub_.Dir + "/binkd.pid").empty(); ++i) usleep(10000);
    hub_pid_ = std::atoi(th::ReadFile(hub_.Dir + "/binkd.pid").c_str());
    ASSERT_GT(hub_pid_, 0);
  }
  void TearDown() override {
    if (hub_pid_ > 0) kill(hub_pid_, SIGTERM);
    LeagueTest::TearDown();
  }

  void Poll(const lt::Node& n) {
    th::Result r = th::Run({kBinkd, "-p", "-P", league::AddressText(hub_.Cfg.Self) + "@league",
                            n.Dir + "/binkd.conf"}, n.Dir, "", {}, 30);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  bool Quiet() {
    for (lt::Node* n : {&hub_, &a_, &b_}) {
      std::vector<std::string> names;
      env::ListFolder(n->Cfg.Outbound, &names);
      for (const std::string& f : names) {
        if (f.size() > 4 && f.substr(f.size() - 4) == ".flo") return false;
      }
      env::ListFolder(n->Cfg.Inbound, &names);
      if (!names.empty()) return false;
    }
    return true;
  }
  // Rounds of the exchange and the mailer until nothing moves.
  void Rounds() {
    int quiet = 0;
    for (int r = 0; r < 25 && quiet < 2; ++r) {
      for (lt::Node* n : {&a_, &b_, &hub_}) EXPECT_EQ(Salvonet(*n, "run").status, 0);
      Poll(a_);
      Poll(b_);
      quiet = Quiet() ? quiet + 1 : 0;
    }
    EXPECT_EQ(quiet, 2) << "the league did not go quiet";
  }

  int port_ = 0;
  int hub_pid_ = 0;
};

TEST_F(LeagueOverBinkd, GameBegunOnOneBoardWonFromAnotherAndRetired) {
  league::GameId id = Begin(a_, "ANN");
  Rounds();
  ASSERT_EQ(Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)}), 1u);
  Rounds();
  ASSERT_EQ(Act(a_, id, {lt::Message(2, "Good luck, Bob"), lt::Shot(1, "9j")}), 2u);
  Rounds();
  std::vector<league::Event> turn = {lt::Simple(league::Kind::Read, 2), lt::Message(1, "And to you")};
  for (const std::string& at : games::FleetHoles()) turn.push_back(lt::Shot(2, at));
  ASSERT_EQ(Act(b_, id, turn), turn.size());
  Rounds();
  ExpectAgreement();
  EXPECT_EQ(RecordOn(a_, id).MessageFor1, "And to you");
  EXPECT_EQ(RecordOn(a_, id).HolesLeft1, 0);
  // The hub's binkd ran the exchange on receipt.
  EXPECT_NE(th::ReadFile(hub_.Data() + "/SALVONET.LOG").find("import: "), std::string::npos);
  EXPECT_NE(th::ReadFile(hub_.Dir + "/binkd.log").find("pwd protected session"), std::string::npos);

  // The nightly event on every board: the exchange's care, then the
  // maintenance utility writing the bulletins.
  for (lt::Node* n : {&hub_, &a_, &b_}) EXPECT_EQ(Salvonet(*n, "maint").status, 0);
  Rounds();
  ExpectAgreement();
  std::string section;
  for (lt::Node* n : {&hub_, &a_, &b_}) {
    EXPECT_FALSE(th::FileExists(n->Data() + "/LEAGUE/" + league::GameStem(id) + ".GAM"));
    th::Config cfg;
    cfg.ascii_bulletin = "BULL.ASC";
    th::WriteConfig(n->Data(), cfg);
    th::Result r = th::Run({SALVOMNT_BIN}, n->Data(), "", {{"SALVO_TEST_NOW", th::kTestNow}});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string bulletin = th::ReadFile(n->Data() + "/BULL.ASC");
    size_t at = bulletin.find("TESTLG League Hall of Fame");
    ASSERT_NE(at, std::string::npos) << n->Name;
    if (section.empty()) section = bulletin.substr(at);
    EXPECT_EQ(bulletin.substr(at), section) << n->Name;
  }
  EXPECT_NE(section.find("BOB (BOBS) sank all of ANN (ANNS)'s Broadsides on "), std::string::npos);
}

}  // namespace

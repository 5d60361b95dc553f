// The league over the real mailer: Debian's binkd on loopback ports, the
// hub's as a daemon that runs the exchange on receipt, the members polling
// it once per round; the exchange program run as the sysop's cron would.
// A test may run a board's exchange otherwise, or meddle with the packets
// between the exchange and the mailer.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/league/league_fixture.h"

namespace lt {

inline const char* kBinkd = "/usr/sbin/binkd";

inline int FreePort() {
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

class LeagueOverBinkd : public LeagueTest {
 protected:
  void SetUp() override {
    if (access(kBinkd, X_OK) != 0) GTEST_SKIP() << "binkd is not installed";
    LeagueTest::SetUp();
    port_ = FreePort();
    for (Node* n : {&hub_, &a_, &b_}) {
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
      th::WriteFile(n->Dir + "/binkd.conf", conf + MoreConf(*n));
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

  // What a board's binkd.conf has besides the league's lines.
  virtual std::string MoreConf(const Node&) { return ""; }
  // One run of the exchange on `n`, as its cron starts it.
  virtual void RunExchange(const Node& n) { EXPECT_EQ(Salvonet(n, "run").status, 0); }
  // Between the exchange and the mailer: what may befall the packets.
  virtual void BeforeTheMailer() {}
  // Packets held back by the test, still to come.
  virtual bool HeldBack() { return false; }

  void Poll(const Node& n) {
    th::Result r = th::Run({kBinkd, "-p", "-P", league::AddressText(hub_.Cfg.Self) + "@league",
                            n.Dir + "/binkd.conf"}, n.Dir, "", {}, 30);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // Nothing in any outbound or inbound (but the packets refused there).
  bool Quiet() {
    for (Node* n : {&hub_, &a_, &b_}) {
      std::vector<std::string> names;
      env::ListFolder(n->Cfg.Outbound, &names);
      for (const std::string& f : names) {
        if (f.size() > 4 && f.substr(f.size() - 4) == ".flo") return false;
      }
      env::ListFolder(n->Cfg.Inbound, &names);
      for (const std::string& f : names) {
        if (f.size() < 4 || f.substr(f.size() - 4) != ".bad") return false;
      }
    }
    return !HeldBack();
  }
  // Rounds of the exchange and the mailer until nothing moves.
  void Rounds(int most = 25) {
    int quiet = 0;
    for (int r = 0; r < most && quiet < 2; ++r) {
      for (Node* n : {&a_, &b_, &hub_}) RunExchange(*n);
      BeforeTheMailer();
      Poll(a_);
      Poll(b_);
      quiet = Quiet() ? quiet + 1 : 0;
    }
    EXPECT_EQ(quiet, 2) << "the league did not go quiet";
  }

  int port_ = 0;
  int hub_pid_ = 0;
};

}  // namespace lt

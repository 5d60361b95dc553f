// A mixed league on one machine: the hub and member A are Linux boards;
// member B is a Windows board, its exchange (salvonet.exe) and its door
// (salvo.exe, started by the stand-in Windows BBS winbbs.exe with the
// caller's socket) run under Wine, on folders that Linux binkd delivers
// into. B's league file and flow files are in Windows spelling ("Z:\..."):
// its binkd reads them through its path translation (ftrans) as binkd for
// Windows reads them as they are. A whole game through both doors, with
// packets lost, duplicated, held back and damaged between the exchange and
// the mailer and B's exchange killed mid-run now and then: every board ends
// with the same records and hall of fame, and the game retires everywhere.
//
// Run by scripts/test-windows, which names the Windows test build in
// SALVO_WIN_BUILD and has Wine's server running; not by ctest.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>

#include "tests/league/binkd_fixture.h"

namespace {

using lt::Node;

const char* kWine = "/usr/bin/wine";

// A Linux path as Wine's drive Z: shows it to a Windows program.
std::string Win(const std::string& path) {
  std::string w = "Z:" + path;
  for (char& c : w) {
    if (c == '/') c = '\\';
  }
  return w;
}

// The Linux path of a Windows one on drive Z:.
std::string Unix(const std::string& path) {
  if (path.rfind("Z:", 0) != 0) return path;
  std::string u = path.substr(2);
  for (char& c : u) {
    if (c == '\\') c = '/';
  }
  return u;
}

double Mono() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class MixedLeague : public lt::LeagueOverBinkd {
 protected:
  void SetUp() override {
    const char* build = getenv("SALVO_WIN_BUILD");
    if (build == nullptr || *build == '\0') GTEST_SKIP() << "no Windows build named in SALVO_WIN_BUILD";
    win_ = build;
    LeagueOverBinkd::SetUp();
    if (IsSkipped()) return;
    // B's league file as a Windows sysop writes it: his paths, CR LF.
    th::WriteFile(b_.Data() + "/SALVO.NET", "League   TESTLG\r\nAddress  1:100/3\r\nBoard    BOBS\r\nHub      1:100/1\r\n"
                                            "Outbound " + Win(b_.Cfg.Outbound) + "\\\r\nInbound  " +
                                            Win(b_.Cfg.Inbound) + "\r\n");
    for (Node* n : {&hub_, &a_, &b_}) {
      th::Config cfg;
      cfg.ascii_bulletin = "BULL.ASC";
      th::WriteConfig(n->Data(), cfg);
      env::MakeFolder(n->Dir + "/aside");
    }
  }

  std::string MoreConf(const Node& n) override {
    // binkd for Windows opens B's "Z:\..." lines as they are; binkd here
    // is told how they map to its own paths.
    return &n == &b_ ? "ftrans \"Z:\\\\\" \"/\"\nftrans \"\\\\\" \"/\"\n" : "";
  }

  th::Result SalvonetExe(const std::string& command, const th::Env& env = {}) {
    return th::Run({kWine, win_ + "/salvonet.exe", "-d", Win(b_.Data()), command}, b_.Dir, "", env, 180);
  }

  // B's exchange runs under Wine; every other run is first killed at a
  // file operation (a different one each time), and the next run goes on
  // from what it left.
  void RunExchange(const Node& n) override {
    if (&n != &b_) return LeagueOverBinkd::RunExchange(n);
    if (++runs_ % 2 == 0) {
      th::Result killed = SalvonetExe("run", {{"SALVO_KILL_NTH", std::to_string(1 + (runs_ * 7) % 45)}});
      EXPECT_TRUE(killed.status == 0 || killed.status == 128 + SIGKILL) << killed.status << killed.err;
      if (killed.status == 128 + SIGKILL) ++kills_;
    }
    th::Result r = SalvonetExe("run");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }

  // Every third packet listed in a flow file meets a fault, in turn: lost,
  // sent twice, held back for a few rounds, cut short, a byte flipped. A
  // flow file is edited under its busy flag, as the mailer and the
  // exchange keep out of each other's way.
  void BeforeTheMailer() override {
    static const char* kFaults[] = {"lost", "twice", "later", "cut", "flipped"};
    // What was held back comes now, a few rounds late, newest first.
    if (++rounds_ % 3 == 0) {
      for (auto it = later_.rbegin(); it != later_.rend(); ++it) {
        const auto& [flo, bytes] = *it;
        const Node& n = OwnerOf(flo);
        const std::string late = n.Dir + "/aside/late-" + std::to_string(++late_) + ".sbl";
        th::WriteFile(late, bytes);
        Edit(flo, [&](std::string* text) { *text += "^" + Spelt(n, late) + "\n"; });
      }
      later_.clear();
    }
    for (Node* n : {&hub_, &a_, &b_}) {
      std::vector<std::string> names;
      env::ListFolder(n->Cfg.Outbound, &names);
      for (const std::string& name : names) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".flo") continue;
        const std::string flo = n->Cfg.Outbound + "/" + name;
        Edit(flo, [&](std::string* text) {
          std::string kept;
          for (const std::string& line : th::Lines(*text)) {
            if (line.size() < 2 || line[0] != '^') {
              if (!line.empty()) kept += line + "\n";
              continue;
            }
            const std::string path = Unix(line.substr(1));
            std::string bytes = th::ReadFile(path);
            const std::string fault = counter_++ % 3 == 1 ? kFaults[faults_++ % 5] : "";
            if (fault == "lost" || fault == "later") {
              unlink(path.c_str());
              if (fault == "later") later_.push_back({flo, bytes});
              continue;
            }
            if (fault == "cut") th::WriteFile(path, bytes.substr(0, bytes.size() / 2));
            if (fault == "flipped") {
              bytes[bytes.size() / 2] ^= 0x20;
              th::WriteFile(path, bytes);
            }
            kept += line + "\n";
            if (fault == "twice") {
              // The copy that came by a second route, under another name.
              const std::string copy = n->Dir + "/aside/twice-" + std::to_string(++late_) + ".sbl";
              th::WriteFile(copy, bytes);
              kept += "^" + Spelt(*n, copy) + "\n";
            }
          }
          *text = kept;
        });
      }
    }
  }
  // Changes a flow file (made when missing) under the node's busy flag.
  template <class F>
  void Edit(const std::string& flo, F change) {
    const std::string bsy = flo.substr(0, flo.size() - 4) + ".bsy";
    for (int i = 0; i < 3000 && env::CreateExclusive(bsy, "test\n") != kOk; ++i) usleep(10000);
    std::string text = th::ReadFile(flo);
    change(&text);
    th::WriteFile(flo, text);
    EXPECT_EQ(env::Remove(bsy), kOk);
  }
  const Node& OwnerOf(const std::string& flo) {
    for (Node* n : {&hub_, &a_, &b_}) {
      if (flo.rfind(n->Cfg.Outbound + "/", 0) == 0) return *n;
    }
    return hub_;
  }
  bool HeldBack() override { return !later_.empty(); }

  // A path as board `n`'s own programs write it.
  std::string Spelt(const Node& n, const std::string& path) { return &n == &b_ ? Win(path) : path; }

  // One visit of `caller` to the Linux door of board `n`.
  std::string Visit(const Node& n, const std::string& caller, const std::string& keys) {
    th::WriteDoor32(n.Data() + "/DOOR32.SYS", caller);
    th::Result r = th::RunDoor(n.Data(), "\r\r" + keys);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }

  // One visit of `caller` to B's Windows door: winbbs.exe takes the
  // caller's telnet connection and hands the door the socket; the test is
  // the caller, typing `keys`, then Q. What his terminal received.
  std::string WindowsVisit(const std::string& caller, const std::string& keys) {
    th::Child bbs({kWine, win_ + "/tests/winbbs.exe", win_ + "/salvo.exe", Win(b_.Data()), "node1", caller},
                  b_.Data(), {{"SALVO_TEST_NOW", th::kTestNow}});
    EXPECT_TRUE(bbs.WaitFor("\n", 120)) << bbs.output();
    const size_t at = bbs.output().find("port ");
    if (at == std::string::npos) {
      ADD_FAILURE() << "winbbs: " << bbs.output();
      return "";
    }
    int line = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(bbs.output().substr(at + 5))));
    EXPECT_EQ(connect(line, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string typed = "\r\r" + keys + "Q\r";
    EXPECT_EQ(write(line, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string seen;
    for (const double until = Mono() + 180; seen.find("Back at the BBS") == std::string::npos && Mono() < until;) {
      pollfd p{line, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[4096];
      const ssize_t got = read(line, buf, sizeof buf);
      if (got <= 0) break;
      seen.append(buf, static_cast<size_t>(got));
    }
    close(line);
    EXPECT_NE(seen.find("Back at the BBS"), std::string::npos) << seen;
    EXPECT_EQ(bbs.Wait(120), 0) << bbs.output();
    EXPECT_NE(bbs.output().find("door 0"), std::string::npos) << bbs.output();
    return th::StripAnsi(seen);
  }

  std::string win_;
  int runs_ = 0, kills_ = 0, faults_ = 0, rounds_ = 0, late_ = 0;
};

TEST_F(MixedLeague, AGameBetweenALinuxAndAWindowsBoardThroughTheirDoorsEndsTheSameEverywhere) {
  std::string out = Visit(a_, "ANN", "B\rO\r" + games::kFleetKeys + "\rG\r");
  Rounds(40);
  out = WindowsVisit("BOB", "J\r\r" + games::kFleetKeys + "\r\r");
  EXPECT_NE(out.find("Join League Game [ 101 ] against (ANN of ANNS) [Y]/N/Q ? "), std::string::npos) << out;
  Rounds(40);
  out = Visit(a_, "ANN", "M\r101\rL\rWelcome, Bob\r9j\r\rG\r");
  EXPECT_NE(out.find("Yo! It's your move in league game: 101, that's it."), std::string::npos) << out;
  Rounds(40);
  std::string shots;
  for (const std::string& at : games::FleetHoles()) shots += at + "\r\r";
  out = WindowsVisit("BOB", "M\r101\rN\r" + shots + "\r\r\r");
  EXPECT_NE(out.find("Welcome, Bob"), std::string::npos) << out;
  EXPECT_NE(out.find("Congratulations!  You just sunk all of ANN"), std::string::npos) << out;
  Rounds(40);
  ExpectAgreement();
  league::GameId id;
  {
    std::vector<league::ListEntry> list;
    At(a_, [&] { return league::ReadList(&list); });
    ASSERT_EQ(list.size(), 1u);
    id = list[0].Id;
  }
  for (Node* n : {&hub_, &a_, &b_}) {
    EXPECT_EQ(RecordOn(*n, id).HolesLeft1, 0) << n->Name;
    EXPECT_EQ(RecordOn(*n, id).MessageFor2, "**") << n->Name;  // read on the Windows board
  }
  // Every board's bulletin, the Windows door's too, shows the result.
  std::string section;
  for (Node* n : {&hub_, &a_, &b_}) {
    if (n == &b_) WindowsVisit("SAM", "");
    else Visit(*n, "SAM", "Q\r");
    const std::string bulletin = th::ReadFile(n->Data() + "/BULL.ASC");
    const size_t at = bulletin.find("TESTLG League Hall of Fame");
    ASSERT_NE(at, std::string::npos) << n->Name;
    if (section.empty()) section = bulletin.substr(at);
    EXPECT_EQ(bulletin.substr(at), section) << n->Name;
  }
  EXPECT_NE(section.find("BOB (BOBS) sank all of ANN (ANNS)'s Broadsides on "), std::string::npos) << section;

  // The nightly care on every board, B's under Wine.
  EXPECT_EQ(Salvonet(hub_, "maint").status, 0);
  EXPECT_EQ(Salvonet(a_, "maint").status, 0);
  EXPECT_EQ(SalvonetExe("maint").status, 0);
  Rounds(40);
  ExpectAgreement();
  for (Node* n : {&hub_, &a_, &b_}) {
    EXPECT_FALSE(th::FileExists(n->Data() + "/LEAGUE/" + league::GameStem(id) + ".GAM")) << n->Name;
  }
  // The Windows board met the damage too, and refused it.
  EXPECT_NE(th::ReadFile(b_.Data() + "/SALVONET.LOG").find("refused packet"), std::string::npos);
  EXPECT_GT(kills_, 0) << "no run of B's exchange was killed";
  EXPECT_GE(faults_, 5) << "not every fault met a packet";
}

}  // namespace

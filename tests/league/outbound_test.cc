// The outbound as the mailer reads it: where a neighbour's flow file lies,
// the lines it lists (whole paths the mailer can open, in this system's
// spelling), what others listed there kept, and the mailer's busy flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "tests/league/league_fixture.h"

namespace {

class LeagueOutbound : public lt::LeagueTest {
 protected:
  // A's flow file for the hub, and its lines.
  std::string Flow() const { return a_.Cfg.Outbound + "/00640001.flo"; }
  std::vector<std::string> FlowLines() const {
    std::vector<std::string> lines;
    for (const std::string& l : th::Lines(th::ReadFile(Flow()))) {
      if (!l.empty()) lines.push_back(l);
    }
    return lines;
  }
  int Export(const lt::Node& n) {
    int packets = 0;
    EXPECT_EQ(At(n, [&] { return league::Export(n.Cfg, &packets); }), kOk);
    return packets;
  }
};

// The path of a line that lists a packet: absolute, in the system's own
// spelling (binkd for Windows opens "C:\..." names), naming a packet file.
void ExpectPacketLine(const std::string& line) {
  ASSERT_GT(line.size(), 1u);
  EXPECT_EQ(line[0], '^') << line;  // the mailer deletes it once sent
  const std::string path = line.substr(1);
#ifdef _WIN32
  EXPECT_TRUE(path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
              path[2] == '\\')
      << path;
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
#else
  EXPECT_EQ(path[0], '/') << path;
#endif
  league::Packet p;
  std::string why;
  EXPECT_TRUE(league::DecodePacket(th::ReadFile(path), &p, &why)) << path << ": " << why;
}

TEST_F(LeagueOutbound, FlowLinesNameEachPacketWholeAndKeepWhatOthersListed) {
  const league::GameId id = Begin(a_, "ANN");
  ASSERT_EQ(Export(a_), 1);
  std::vector<std::string> first = FlowLines();
  ASSERT_EQ(first.size(), 1u);
  ExpectPacketLine(first[0]);

  // Another program's lines stay, in their order; this board's own lines go
  // however their folder is spelt, as the packets they list are replaced.
  const std::string own = first[0].substr(1);
  const size_t cut = own.find_last_of("/\\");
  const std::string folder = own.substr(0, cut), name = own.substr(cut + 1);
  const size_t up = folder.find_last_of("/\\");
  std::vector<std::string> spellings = {
      folder.substr(0, up) + "/./" + folder.substr(up + 1),  // a "." on the way
      folder.substr(0, up) + "//" + folder.substr(up + 1),   // a doubled separator
  };
#ifdef _WIN32
  std::string upper = folder, slashes = folder;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  spellings.push_back(upper);    // names on Windows are the same in either case
  spellings.push_back(slashes);  // and with either separator
#endif
  const std::string tosser = root_ / "tosser";
  env::MakeFolder(tosser);
  std::string flow = "^" + tosser + "/0000fffe.pkt\r\n";  // another program's, with its CR LF
  for (const std::string& s : spellings) flow += "^" + s + "/" + name + "\n";
  flow += "#" + tosser + "/nodelist.z01\n";
  th::WriteFile(Flow(), flow);

  ASSERT_EQ(Act(a_, id, {lt::Message(2, "anyone?")}), 1u);
  ASSERT_EQ(Export(a_), 1);
  std::vector<std::string> now = FlowLines();
  ASSERT_EQ(now.size(), 3u) << th::ReadFile(Flow());
  EXPECT_EQ(now[0], "^" + tosser + "/0000fffe.pkt");
  EXPECT_EQ(now[1], "#" + tosser + "/nodelist.z01");
  ExpectPacketLine(now[2]);
  EXPECT_NE(th::ReadFile(Flow()).find("0000fffe.pkt\r\n"), std::string::npos) << "its line end kept";
  // Only the new packet is left for the mailer.
  std::vector<std::string> waiting;
  env::ListFolder(folder, &waiting);
  EXPECT_EQ(waiting.size(), 1u);
}

TEST_F(LeagueOutbound, TheFlowFileLiesWhereTheMailerLooksForTheHub) {
#ifdef _WIN32
  const std::string sep = "\\";
#else
  const std::string sep = "/";
#endif
  struct Case {
    std::string outbound, hub, flow;
  } cases[] = {
      {"out", "1:100/1", "out/00640001.flo"},
      {"out" + sep, "1:100/1", "out/00640001.flo"},  // a trailing separator, as sysops write folders
      {"out" + sep + sep, "2:300/4", "out.002/012c0004.flo"},  // another zone's outbound beside it
      {"out", "1:100/1.5", "out/00640001.pnt/00000005.flo"},  // a point's in its boss's folder
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outbound + " " + c.hub);
    lt::Node n;
    n.Dir = root_ / ("board" + std::to_string(++i));
    const std::string data = n.Data();
    env::MakeFolder(n.Dir);
    env::MakeFolder(data);
    th::WriteFile(data + "/SALVO.NET", "League TESTLG\nAddress 1:100/2\nBoard ANNS\nHub " + c.hub + "\nOutbound " +
                                           n.Dir + sep + c.outbound + "\nInbound " + n.Dir + "\n");
    std::string error;
    ASSERT_EQ(At(a_, [&] { return league::ReadLeagueFile(data + "/SALVO.NET", &n.Cfg, &error); }), kOk) << error;
    EXPECT_EQ(n.Cfg.Outbound.back(), 't');
    league::GameId id;
    ASSERT_EQ(At(n, [&] { return league::BeginGame(n.Cfg, "ANN", lt::FleetText(), &id); }), kOk);
    ASSERT_EQ(Export(n), 1);
    const std::string flow = th::ReadFile(n.Dir + "/" + c.flow);
    ASSERT_FALSE(flow.empty());
    ExpectPacketLine(th::Lines(flow)[0]);
  }
}

TEST_F(LeagueOutbound, ABusyFlagKeepsThePacketsUntilItsHolderIsGone) {
  const std::string bsy = a_.Cfg.Outbound + "/00640001.bsy";
  th::Child ended({SALVONET_BIN, "--version"}, a_.Data());
  ended.Wait();
  struct Case {
    const char* what;
    std::string flag;
    int hours_old;
    bool busy;
  } cases[] = {
      {"a running program's", std::to_string(env::ProcessId()) + "\n", 0, true},
      {"a mailer's without a process number", "", 0, true},
      {"a program's that has ended", std::to_string(ended.pid()) + "\n", 0, false},
      {"a mailer's left for two hours", "", 2, false},
      {"a running program's left for two hours", std::to_string(env::ProcessId()) + "\n", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::WriteFile(bsy, c.flag);
    namespace fs = std::filesystem;
    fs::last_write_time(bsy, fs::file_time_type::clock::now() - std::chrono::hours(c.hours_old));
    Begin(a_, "ANN");
    EXPECT_EQ(Export(a_), c.busy ? 0 : 1);
    EXPECT_EQ(th::FileExists(bsy), c.busy);
    const std::string log = th::ReadFile(a_.Data() + "/SALVONET.LOG");
    EXPECT_EQ(log.find("node 1:100/1 is busy; its packets wait for the next run") != std::string::npos, c.busy)
        << log;
    EXPECT_EQ(log.find("removed a stale busy flag") != std::string::npos, !c.busy) << log;
    // The mailer done, the packets go at the next run.
    env::Remove(bsy);
    EXPECT_GE(Export(a_), c.busy ? 1 : 0);
    EXPECT_EQ(FlowLines().size(), 1u);
    env::Remove(a_.Data() + "/SALVONET.LOG");
  }
  EXPECT_TRUE(lt::g_errors.empty());
}

}  // namespace

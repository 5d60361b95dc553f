// The rooms of the house depend one way, from the menu down to the
// platform: an include that runs up the house (or from the maintenance
// utility or the league room into the door's) fails here, naming the file
// and the line. The rooms are the build's (CMakeLists.txt, salvo_room), so
// a new room is either placed below or refuses to pass.
//
//   text                                 pure helpers, below everything
//   platform                             the only code that speaks to the OS
//   store, scores, doorio                file formats and the rules, bulletins, the caller's line
//   league                               the league's games and exchange, on store and scores
//   session                              what the commands share with the menu
//   play                                 a turn, a view, the boards
//   setup                                new game and join (draw play's boards)
//   door                                 start-up, the menu, the front end's commands
//   maint                                beside the door: league, store, scores, platform, text
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using RoomSet = std::set<std::string>;

const fs::path kSource = SALVO_SOURCE_DIR;

// What each room may include besides itself.
const std::map<std::string, RoomSet>& Below() {
  static const std::map<std::string, RoomSet> below = [] {
    std::map<std::string, RoomSet> b;
    b["text"] = {};
    b["platform"] = {"text"};
    b["store"] = {"platform", "text"};
    b["scores"] = {"platform", "text"};
    b["doorio"] = {"platform", "text"};
    b["league"] = {"store", "scores", "platform", "text"};
    b["session"] = {"doorio", "store", "scores", "league", "platform", "text"};
    b["play"] = b["session"];
    b["play"].insert("session");
    b["setup"] = b["play"];
    b["setup"].insert("play");
    b["door"] = b["setup"];
    b["door"].insert("setup");
    b["maint"] = {"league", "store", "scores", "platform", "text"};
    return b;
  }();
  return below;
}

// The build's rooms: each salvo_room(TARGET FOLDER) of CMakeLists.txt, by
// target name, and the rooms each links (target_link_libraries).
struct Build {
  std::map<std::string, std::string> folder_of;  // salvo_store -> store
  std::map<std::string, RoomSet> links;            // store -> {platform, text}
};

Build BuildOf(const fs::path& cmakelists) {
  std::ifstream in(cmakelists);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  Build b;
  const std::regex room(R"(\n\s*salvo_room\((\w+)\s+([\w/]+)\))");
  for (std::sregex_iterator m(all.begin(), all.end(), room), end; m != end; ++m)
    b.folder_of[(*m)[1]] = (*m)[2];
  const std::regex link(R"(target_link_libraries\((\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)([^)]*)\))");
  for (std::sregex_iterator m(all.begin(), all.end(), link), end; m != end; ++m) {
    auto from = b.folder_of.find((*m)[1]);
    if (from == b.folder_of.end()) continue;  // a program or a test
    std::istringstream libs((*m)[2]);
    for (std::string lib; libs >> lib;) {
      auto to = b.folder_of.find(lib);
      if (to != b.folder_of.end()) b.links[from->second].insert(to->second);
    }
  }
  return b;
}

RoomSet RoomsOf(const Build& b) {
  RoomSet rooms;
  for (const auto& [target, folder] : b.folder_of) rooms.insert(folder);
  return rooms;
}

// The room a source path belongs to: the room folder it is in ("" for none).
std::string RoomOf(const RoomSet& rooms, const std::string& path) {
  for (const std::string& r : rooms)
    if (path.rfind(r + "/", 0) == 0) return r;
  return "";
}

// Why `file` may not include `header`; "" when it may.
std::string Violation(const RoomSet& rooms, const std::string& file, const std::string& header) {
  const std::string from = RoomOf(rooms, file), to = RoomOf(rooms, header);
  if (from.empty() || to.empty() || from == to) return "";
  auto below = Below().find(from);
  if (below == Below().end()) return "the room " + from + " has no place in the house";
  // The door's game in memory and its open file are the door's alone.
  if ((from == "maint" || from == "league") && header == "store/currentgame.h") return "the door's current game";
  if (below->second.count(to) == 0) return from + " may not include " + to;
  // A room's inside header is its own (and its tests').
  const std::string name = fs::path(header).filename().string();
  if (name == "internal.h" || name.ends_with("_internal.h")) return "the insides of " + to;
  return "";
}

// Every include under `root` that runs up the house, as "file:line: why".
std::vector<std::string> Offences(const fs::path& root, const RoomSet& rooms, int* files) {
  std::vector<std::string> found;
  for (const std::string& room : rooms) {
    if (!fs::exists(root / room)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / room)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cc" && ext != ".h") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      ++*files;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        if (line.rfind("#include \"", 0) != 0) continue;
        size_t end = line.find('"', 10);
        if (end == std::string::npos) continue;
        std::string why = Violation(rooms, file, line.substr(10, end - 10));
        if (!why.empty()) found.push_back(file + ":" + std::to_string(n) + ": " + why);
      }
    }
  }
  return found;
}

class Rooms : public ::testing::Test {
 protected:
  const Build build_ = BuildOf(kSource / "CMakeLists.txt");
  const RoomSet rooms_ = RoomsOf(build_);
};

TEST_F(Rooms, EveryRoomOfTheBuildHasItsPlaceAndLinksOnlyDownwards) {
  ASSERT_GE(rooms_.size(), 10u) << "the rooms of CMakeLists.txt were not found";
  for (const std::string& room : rooms_) {
    SCOPED_TRACE(room);
    // Every room's folder stands beside the others, at the top of the tree.
    EXPECT_EQ(room.find('/'), std::string::npos) << "a room inside another room's folder";
    auto below = Below().find(room);
    ASSERT_NE(below, Below().end()) << "a room of the build that has no place in the house";
    // What it links, and all that links in turn, is below it.
    RoomSet reached, todo = build_.links.count(room) ? build_.links.at(room) : RoomSet{};
    while (!todo.empty()) {
      const std::string next = *todo.begin();
      todo.erase(todo.begin());
      if (!reached.insert(next).second || !build_.links.count(next)) continue;
      todo.insert(build_.links.at(next).begin(), build_.links.at(next).end());
    }
    for (const std::string& linked : reached) EXPECT_TRUE(below->second.count(linked)) << "links " << linked;
  }
  for (const auto& [room, below] : Below()) EXPECT_TRUE(rooms_.count(room)) << room << ": no longer a room";
}

TEST_F(Rooms, TheRuleRefusesWhatRunsUpTheHouse) {
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  };
  const Case cases[] = {
      {"play/move.cc", "session/session.h", true},
      {"play/move.cc", "doorio/screen.h", true},
      {"setup/join.cc", "play/play.h", true},
      {"door/menu.cc", "setup/setup.h", true},
      {"scores/bulletins.cc", "text/text.h", true},
      {"maint/search.cc", "store/game.h", true},
      {"doorio/output.cc", "doorio/internal.h", true},
      {"play/board.cc", "doorio/internal.h", false},
      {"store/game.cc", "platform/env_internal.h", false},
      {"platform/folder.cc", "platform/env_internal.h", true},
      {"session/league.cc", "league/league.h", true},
      {"league/state.cc", "store/game.h", true},
      {"play/move.cc", "door/commands.h", false},
      {"play/view.cc", "setup/setup.h", false},
      {"setup/setup.h", "door/menu.h", false},
      {"session/session.h", "play/play.h", false},
      {"doorio/doorio.cc", "door/startup.h", false},
      {"doorio/doorio.cc", "session/session.h", false},
      {"store/game.cc", "doorio/screen.h", false},
      {"scores/scorefile.cc", "store/game.h", false},
      {"platform/env.cc", "text/text.h", true},
      {"text/text.cc", "platform/env.h", false},
      {"maint/main.cc", "doorio/screen.h", false},
      {"maint/main.cc", "session/session.h", false},
      {"maint/search.cc", "store/currentgame.h", false},
      {"league/exchange.cc", "doorio/screen.h", false},
      {"league/exchange.cc", "session/league.h", false},
      {"league/state.cc", "store/currentgame.h", false},
      {"store/game.cc", "league/league.h", false},
      {"maint/league/check.cc", "league/league.h", true},
      {"maint/league/check.cc", "session/league.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Violation(rooms_, c.file, c.header).empty(), c.allowed) << c.file << " -> " << c.header;
  }
}

// One include planted in each room of the build, from the room up (to a
// room that stands on it; for the top rooms, to the one beside): the scan
// finds each, in the room's own tree.
TEST_F(Rooms, AnUpwardIncludePlantedInAnyRoomIsFound) {
  for (const std::string& room : rooms_) {
    SCOPED_TRACE(room);
    auto below = Below().find(room);
    ASSERT_NE(below, Below().end());
    std::string above;
    for (const std::string& other : rooms_)
      if (above.empty() && Below().count(other) && Below().at(other).count(room)) above = other;
    for (const std::string& other : rooms_)
      if (above.empty() && other != room && !below->second.count(other)) above = other;
    ASSERT_FALSE(above.empty()) << "every room has one it may not include";
    th::TempDir tree;
    fs::create_directories(fs::path(tree.path()) / room / "deeper");
    th::WriteFile(tree / (room + "/deeper/planted.cc"),
                  "// planted\n#include \"" + room + "/own.h\"\n#include \"" + above + "/x.h\"\n");
    int files = 0;
    EXPECT_EQ(Offences(tree.path(), rooms_, &files),
              std::vector<std::string>{room + "/deeper/planted.cc:3: " + room + " may not include " + above});
    EXPECT_EQ(files, 1);
  }
}

TEST_F(Rooms, NoIncludeRunsUpTheHouse) {
  int files = 0;
  EXPECT_EQ(Offences(kSource, rooms_, &files), std::vector<std::string>{});
  EXPECT_GT(files, 0) << "no sources under " << kSource;
}

}  // namespace

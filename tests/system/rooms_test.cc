// The rooms of the house depend one way, from the menu down to the
// platform: an include that runs up the house (or from the maintenance
// utility into the door) fails here, naming the file and the line.
//
//   text                                 pure helpers, below everything
//   platform                             the only code that speaks to the OS
//   store, scores, door/doorio           file formats, bulletins, the caller's line
//   session                              what the commands share with the menu
//   play                                 a turn, a view, the boards
//   setup                                new game and join (draw play's boards)
//   door                                 start-up, the menu, the front end's commands
//   maint                                beside the door: store, scores, platform, text
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The room a source path belongs to ("" for none of the house's).
std::string RoomOf(const std::string& path) {
  if (path.rfind("door/doorio/", 0) == 0) return "doorio";
  size_t slash = path.find('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

const std::map<std::string, std::set<std::string>>& Below() {
  static const std::map<std::string, std::set<std::string>> below = [] {
    std::map<std::string, std::set<std::string>> b;
    b["text"] = {};
    b["platform"] = {"text"};
    b["store"] = {"platform", "text"};
    b["scores"] = {"platform", "text"};
    b["doorio"] = {"platform", "text"};
    b["session"] = {"doorio", "store", "scores", "platform", "text"};
    b["play"] = b["session"];
    b["play"].insert("session");
    b["setup"] = b["play"];
    b["setup"].insert("play");
    b["door"] = b["setup"];
    b["door"].insert("setup");
    b["maint"] = {"store", "scores", "platform", "text"};
    return b;
  }();
  return below;
}

// Why `file` may not include `header`; "" when it may.
std::string Violation(const std::string& file, const std::string& header) {
  const std::string from = RoomOf(file), to = RoomOf(header);
  auto rooms = Below().find(from);
  if (rooms == Below().end() || Below().count(to) == 0 || from == to) return "";
  // The door's game in memory and its open file are the door's alone.
  if (from == "maint" && header == "store/currentgame.h") return "the door's current game";
  if (rooms->second.count(to) == 0) return from + " may not include " + to;
  return "";
}

TEST(Rooms, TheRuleRefusesWhatRunsUpTheHouse) {
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  };
  const Case cases[] = {
      {"play/move.cc", "session/session.h", true},
      {"play/move.cc", "door/doorio/screen.h", true},
      {"setup/join.cc", "play/play.h", true},
      {"door/menu.cc", "setup/setup.h", true},
      {"scores/bulletins.cc", "text/text.h", true},
      {"maint/search.cc", "store/game.h", true},
      {"door/doorio/output.cc", "door/doorio/internal.h", true},
      {"play/move.cc", "door/commands.h", false},
      {"play/view.cc", "setup/setup.h", false},
      {"setup/setup.h", "door/menu.h", false},
      {"session/session.h", "play/play.h", false},
      {"door/doorio/doorio.cc", "door/startup.h", false},
      {"door/doorio/doorio.cc", "session/session.h", false},
      {"store/game.cc", "door/doorio/doorio.h", false},
      {"scores/scorefile.cc", "store/game.h", false},
      {"platform/env.cc", "text/text.h", true},
      {"text/text.cc", "platform/env.h", false},
      {"maint/main.cc", "door/doorio/doorio.h", false},
      {"maint/main.cc", "session/session.h", false},
      {"maint/search.cc", "store/currentgame.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Violation(c.file, c.header).empty(), c.allowed) << c.file << " -> " << c.header;
  }
}

TEST(Rooms, NoIncludeRunsUpTheHouse) {
  namespace fs = std::filesystem;
  const fs::path root = SALVO_SOURCE_DIR;
  std::vector<std::string> found;
  int files = 0;
  for (const char* dir : {"text", "platform", "store", "scores", "door", "session", "setup", "play", "maint"}) {
    if (!fs::exists(root / dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cc" && ext != ".h") continue;
      ++files;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        if (line.rfind("#include \"", 0) != 0) continue;
        size_t end = line.find('"', 10);
        if (end == std::string::npos) continue;
        std::string why = Violation(file, line.substr(10, end - 10));
        if (!why.empty()) found.push_back(file + ":" + std::to_string(n) + ": " + why);
      }
    }
  }
  EXPECT_GT(files, 0) << "no sources under " << root;
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace

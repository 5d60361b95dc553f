// salvomnt: one maintenance run, in the order of maint/maint.h; or, with
// --check, the health report of maint/check.h, which changes nothing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "maint/check.h"
#include "maint/maint.h"
#include "platform/console.h"

namespace {

constexpr const char* kUsage = "usage: salvomnt [CONFIG]  or  salvomnt --check [CONFIG]\n";

// A mistyped option must not be taken for a configuration's name: that run
// would replace the log only to say it cannot open "--chek".
[[noreturn]] void UsageError(const std::string& why) {
  std::fprintf(stderr, "salvomnt: %s\n%s", why.c_str(), kUsage);
  std::exit(kExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = !args.empty() && args[0] == "--check";
  if (check) args.erase(args.begin());
  if (args.size() == 1 && args[0] == "--help" && !check) {
    std::fputs(kUsage, stdout);
    return kExitDone;
  }
  if (!args.empty() && args[0] == "--help") UsageError("--help goes alone, not with " + (check ? "--check" : args[1]));
  if (!args.empty() && args[0].size() > 1 && args[0][0] == '-')
    UsageError("unknown option " + args[0] + " (a configuration whose name starts with - goes as ./" + args[0] + ")");
  if (args.size() > 1) UsageError("one configuration file at most, not also " + args[1]);

  console::Init();
  if (check) {
    SetErrorHandler(CheckErrorHandler);
    if (!args.empty()) Maint.ConfigName = args[0];
    return RunCheck();
  }
  SetErrorHandler(MaintErrorHandler);
  if (!args.empty()) Maint.ConfigName = args[0];
  if (!OpenLog()) return kExitNoLog;
  LogLine("--------SALVOMNT invoked [" + env::DateText() + "] to kick some butt!-------------");

  StartRun();
  SearchGames();
#ifdef SALVO_TESTING
  // Test build: holds the run between its search and its changes, so that a
  // test can send a door in while the run keeps the game files.
  if (const char* pause = std::getenv("SALVO_TEST_PAUSE_AFTER_SEARCH")) env::SleepSeconds(std::atof(pause));
#endif
  SettleResults();
  RemoveMarked();
  CompactGames();
  RenumberFiles();
  // The index before the bulletins: a bulletin that cannot be written ends
  // the run, and by then the index must already follow the renumbered files.
  RebuildIndex();
  BulletinStep();
  FinishRun();
}

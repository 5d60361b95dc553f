// salvomnt: one maintenance run, in the order of maint/maint.h.
#include <cstdlib>

#include "maint/maint.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  SetErrorHandler(MaintErrorHandler);
  console::Init();
  if (argc > 1) Maint.ConfigName = argv[1];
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
  BulletinStep();
  RebuildIndex();
  FinishRun();
}

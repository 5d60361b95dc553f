// salvomnt: one maintenance run, in the order of maint/maint.h.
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
  RemoveMarked();
  CompactGames();
  RenumberFiles();
  BulletinStep();
  RebuildIndex();
  FinishRun();
}

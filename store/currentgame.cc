// The door's current game and its game file.
#include "store/currentgame.h"

#include <cstring>

#include "platform/datafolder.h"
#include "platform/folder.h"
#include "platform/rterror.h"
#include "store/gameindex.h"

CurrentGame Game;

namespace {

std::string dataFolder;  // the data folder's full name, from NoteDataFolder
bool heldForTurn = false;  // Game.File was opened ForTurn

void ZeroBoard(Board b) { std::memset(b, 0, sizeof(Board)); }

}  // namespace

void ClearGame() {
  std::string flag = Game.GameFlag;
  static_cast<GameRecord&>(Game) = GameRecord{};
  Game.GameFlag = flag;
  Game.Unsaved = 0;
  Game.Actions.clear();
  ZeroBoard(Game.ShowFleet);
  ZeroBoard(Game.ShowShots);
}

bool LoadGame() {
  // One read of a whole record: a file shorter than that (emptied or cut
  // off) is told apart here rather than failing as a bad record.
  unsigned char buf[kRecordLength];
  size_t got = 0;
  if (Checked([&] { return env::ReadAt(Game.File, 0, buf, kRecordLength, &got); }) != kOk) {
    return false;
  }
  if (got != static_cast<size_t>(kRecordLength)) return false;
  DecodeRecord(buf, &Game);
  return true;
}

void SaveGame() {
  if (Game.Player1Name.empty()) Game.Player1Name = "**";
  if (Game.Player2Name.empty()) Game.Player2Name = "**";
  unsigned char buf[kRecordLength];
  EncodeRecord(Game, buf);
  if (Checked([&] { return env::WriteRecord(Game.File, 1, kRecordLength, buf); }) != kOk) return;
  Checked([&] { return env::Flush(Game.File); });
}

int OpenGameFile(GameOpen how) {
  std::string name = GameFileName(Game.GameNumber);
  env::Access access = env::Access::ReadWrite;
  env::Lock lock = env::Lock::Exclusive;
  env::Create create = env::Create::No;
  switch (how) {
    case GameOpen::ForTurn:
      break;
    case GameOpen::ForView:
      // Shared: a view waits while another node holds the game for a turn.
      access = env::Access::Read;
      lock = env::Lock::Shared;
      break;
    case GameOpen::ForNewGame:
      // Never over another game's file.
      access = env::Access::Write;
      lock = env::Lock::None;
      create = env::Create::MustNotExist;
      break;
  }
  heldForTurn = false;
  const int rc = Checked([&] { return env::Open(Game.File, name, access, lock, create); });
  heldForTurn = how == GameOpen::ForTurn && env::IsOpen(Game.File);
  return rc;
}

void CloseGameFile() {
  CloseKeptIndex();
  if (!env::IsOpen(Game.File)) return;
  heldForTurn = false;
  Checked([&] { return env::Close(Game.File); });
}

bool GameHeldForTurn() { return heldForTurn && env::IsOpen(Game.File); }

void NoteDataFolder() { dataFolder = env::AbsolutePath("."); }

bool DataFolderReplaced() { return env::CurrentFolderReplaced(dataFolder); }

void ConfirmSavedInPlace() {
  Checked([] {
    bool named = true;
    if (env::IsOpen(Game.File) && env::StillNamed(Game.File, &named) != kOk) named = true;  // cannot tell
    return named && !DataFolderReplaced() ? kOk : kErrStale;
  });
}

// The league's part of the check: the league file, the league's state as
// the league loads it, each game's confirmed log replayed with the
// league's own rules (and this board's proposals after it, as the board
// shows the game) against the record stored for it, and the packets this
// board refused. Read under a shared hold of the league lock, so no
// exchange changes the files meanwhile; nothing is written, not even the
// lock file when there is none yet.

#include "league/league.h"
#include "maint/check.h"
#include "platform/folder.h"

namespace {

// An exchange holds the league lock for a few seconds at most.
constexpr double kLeagueWaitSecs = 5;
constexpr size_t kRecordLimit = 4096;

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The league file read, and what is wrong with it put to `trouble`.
int ReadLeague(league::LeagueConfig* cfg, std::vector<std::string>* trouble) {
  std::string error;
  const int rc = league::ReadLeagueFile(league::kLeagueFile, cfg, &error);
  if (rc != kOk) {
    trouble->push_back(error + (rc == league::kBadLeagueFile ? " - salvonet and the door's league games stop until it is mended" : ""));
    return rc;
  }
  for (const auto& [setting, folder] : {std::pair{"Inbound", cfg->Inbound}, std::pair{"Outbound", cfg->Outbound}}) {
    const std::string missing = league::MissingFolder(league::kLeagueFile, setting, folder);
    if (!missing.empty()) trouble->push_back(missing + " - salvonet stops until it does");
  }
  return kOk;
}

}  // namespace

std::vector<std::string> LeagueFileTrouble() {
  std::vector<std::string> trouble;
  league::LeagueConfig cfg;
  if (env::Exists(league::kLeagueFile)) ReadLeague(&cfg, &trouble);
  return trouble;
}

void CheckLeague() {
  if (!env::Exists(league::kLeagueFile)) return;
  league::LeagueConfig cfg;
  std::vector<std::string> trouble;
  const int rc = ReadLeague(&cfg, &trouble);
  for (const std::string& t : trouble) Finding(t);
  if (rc != kOk) return;

  // A shared hold of the lock, when an exchange has ever made it.
  env::File lock;
  if (env::Exists(league::kLockFile)) {
    int lrc = env::Open(lock, league::kLockFile, env::Access::Read, env::Lock::None, env::Create::No);
    if (lrc == kOk) lrc = env::LockWithin(lock, env::Lock::Shared, kLeagueWaitSecs);
    if (lrc == kErrLocked) {
      env::Close(lock);
      Health.Held.push_back(std::string(league::kLockFile) + ": the league's files were held by salvonet or a door for " +
                            std::to_string(static_cast<int>(kLeagueWaitSecs)) +
                            " seconds, so the league was not checked - run the check again later");
      return;
    }
  }
  Health.LeagueChecked = true;

  // The state as the league loads it; where a log is damaged is told, not
  // logged.
  league::State state;
  std::vector<std::string> damaged;
  league::Load(state, &damaged);
  for (const std::string& d : damaged)
    Finding(league::InFolder(d) + " - its neighbours send the rest again");
  Health.LeagueGames = static_cast<int>(state.Logs.size());
  for (const auto& [id, log] : state.Logs) {
    const std::string stem = league::GameStem(id);
    const std::string log_file = league::InFolder(stem + league::kGameLogSuffix);
    league::GameView v;
    v.Id = id;
    for (const league::Event& e : log)
      if (!league::ApplyEvent(v, e))
        Finding(log_file + ": event " + std::to_string(e.Seq) +
                " does not fit the game and is passed over - this board's game may differ from the other boards'");
    // The record as this board shows the game, which the exchange keeps for
    // games begun and not retired.
    const league::GameView shown = league::ViewOf(cfg, state, id);
    if (!shown.Begun || shown.Retired) continue;
    const std::string file = league::InFolder(stem + league::kGameRecordSuffix);
    unsigned char want[kRecordLength];
    EncodeRecord(shown.Rec, want);
    std::string have;
    const int grc = env::ReadWholeFile(file, kRecordLimit, &have);
    if (grc == kErrNotFound) {
      Finding(file + ": missing - the door cannot show the game until the next salvonet run writes it from " +
              log_file);
    } else if (grc != kOk) {
      Finding(file + ": cannot be read (error " + std::to_string(grc) + ")");
    } else if (have != std::string(reinterpret_cast<const char*>(want), kRecordLength)) {
      Finding(file + ": not what " + log_file +
              " replays to - the door shows a stale game until the next salvonet run writes it again");
    } else {
      CheckRecordRules(shown.Rec, file);
    }
  }
  // Records left without their logs.
  std::vector<std::string> names;
  if (env::Exists(league::kLeagueFolder)) env::ListFolder(league::kLeagueFolder, &names);
  for (const std::string& n : names) {
    if (!EndsWith(n, league::kGameRecordSuffix)) continue;
    const std::string log = n.substr(0, n.size() - std::string(league::kGameRecordSuffix).size()) + league::kGameLogSuffix;
    bool known = false;
    for (const auto& [id, events] : state.Logs) known = known || league::GameStem(id) + league::kGameLogSuffix == log;
    if (!known) Finding(league::InFolder(n) + ": a game record without its log " + league::InFolder(log) + " - left over; remove it");
  }

  // Packets the board refused: kept for the sysop to read.
  std::vector<std::string> inbound;
  if (env::Exists(cfg.Inbound) && env::ListFolder(cfg.Inbound, &inbound) == kOk) {
    for (const std::string& n : inbound)
      if (EndsWith(n, std::string(league::kPacketSuffix) + ".bad"))
        Finding(cfg.Inbound + "/" + n + ": a league packet this board refused (" + league::kLogFile +
                " says why) - remove it once read");
  }
  env::Close(lock);
}

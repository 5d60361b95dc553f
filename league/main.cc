// salvonet: the league exchange. Run from the data folder (where SALVO.CFG
// and SALVO.NET lie), by binkd's exec, cron or the nightly event:
//   salvonet [-d DATAFOLDER] [-f LEAGUEFILE] import|export|run|maint
// import   applies what arrived in the inbound
// export   writes what is owed into the outbound
// run      import, then export
// maint    the home's daily care (retire finished and idle games), then export
// Exit status: 0 done, 1 a file error (logged), 2 a bad command line or
// league file, 3 another run kept the league lock too long.
#include <cstdio>
#include <cstring>
#include <string>

#include "league/league.h"
#include "platform/folder.h"
#include "platform/rterror.h"

namespace {

// The one error handler: each error is logged with its source line; the
// step that met it stops, and what it had not saved is done again by the
// next run.
ErrAction NetErrorHandler(int err, int line) {
  const std::string text = "error " + std::to_string(err) + " in line " + std::to_string(line);
  league::LogLine(text);
  fprintf(stderr, "salvonet: %s\n", text.c_str());
  return ErrAction::Continue;
}

int Usage() {
  fprintf(stderr, "usage: salvonet [-d DATAFOLDER] [-f LEAGUEFILE] import|export|run|maint\n");
  return 2;
}

int Status(int rc) {
  if (rc == kOk) return 0;
  if (rc == kErrLocked) {
    fprintf(stderr, "salvonet: another run holds the league lock; try again later\n");
    return 3;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorHandler(NetErrorHandler);
  std::string file = league::kLeagueFile;
  int at = 1;
  // -d first: binkd's exec and cron start programs in folders of their own.
  if (at + 1 < argc && std::strcmp(argv[at], "-d") == 0) {
    if (env::ChangeFolder(argv[at + 1]) != kOk) {
      fprintf(stderr, "salvonet: no data folder %s\n", argv[at + 1]);
      return 2;
    }
    at += 2;
  }
  if (at + 1 < argc && std::strcmp(argv[at], "-f") == 0) {
    file = argv[at + 1];
    at += 2;
  }
  if (at + 1 != argc) return Usage();
  const std::string command = argv[at];
  if (command != "import" && command != "export" && command != "run" && command != "maint") {
    return Usage();
  }
  league::LeagueConfig cfg;
  std::string error;
  int read = league::ReadLeagueFile(file, &cfg, &error);
  if (read != kOk) {
    fprintf(stderr, "salvonet: %s\n", error.c_str());
    league::LogLine(error);
    return read == league::kBadLeagueFile ? 2 : 1;
  }
  // A mistyped folder is the sysop's to hear of, in words.
  if ((command == "import" || command == "run") && !env::Exists(cfg.Inbound)) {
    const std::string text = file + ": the Inbound folder " + cfg.Inbound + " does not exist";
    fprintf(stderr, "salvonet: %s\n", text.c_str());
    league::LogLine(text);
    return 2;
  }
  int rc = kOk;
  if (command == "import" || command == "run") {
    league::ImportStats st;
    rc = league::Import(cfg, &st);
    printf("salvonet: %d packets imported, %d refused, %d events, %d proposals\n", st.Packets,
           st.Refused, st.Events, st.Proposals);
    if (st.Packets + st.Refused > 0) {
      league::LogLine("import: " + std::to_string(st.Packets) + " packets, " +
                      std::to_string(st.Refused) + " refused");
    }
  }
  if (rc == kOk && command == "maint") {
    int retired = 0;
    rc = league::Maintain(cfg, &retired);
    printf("salvonet: %d league games retired\n", retired);
  }
  if (rc == kOk && command != "import") {
    int packets = 0;
    rc = league::Export(cfg, &packets);
    printf("salvonet: %d packets exported\n", packets);
    if (packets > 0) league::LogLine("export: " + std::to_string(packets) + " packets");
  }
  return Status(rc);
}

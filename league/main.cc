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
#include <cstdlib>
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

constexpr const char* kUsage = "usage: salvonet [-d DATAFOLDER] [-f LEAGUEFILE] import|export|run|maint\n";

[[noreturn]] void UsageError(const std::string& why) {
  fprintf(stderr, "salvonet: %s\n%s", why.c_str(), kUsage);
  exit(2);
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
  std::string file = league::kLeagueFile, folder, command;
  // The options in any order before the command; -f names a file of the
  // data folder, as the default does.
  for (int at = 1; at < argc; ++at) {
    const std::string arg = argv[at];
    if (arg == "--help" && argc == 2) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (!command.empty()) UsageError("one command at most, not also " + arg);
    if (arg == "-d" || arg == "-f") {
      if (at + 1 == argc) UsageError(arg + (arg == "-d" ? " needs a folder" : " needs a file"));
      (arg == "-d" ? folder : file) = argv[++at];
    } else if (arg.size() > 1 && arg[0] == '-') {
      UsageError("unknown option " + arg);
    } else if (arg != "import" && arg != "export" && arg != "run" && arg != "maint") {
      UsageError("unknown command " + arg);
    } else {
      command = arg;
    }
  }
  if (command.empty()) UsageError("no command (import, export, run or maint)");
  // binkd's exec and cron start programs in folders of their own.
  if (!folder.empty() && env::ChangeFolder(folder) != kOk) {
    fprintf(stderr, "salvonet: no data folder %s\n", folder.c_str());
    return 2;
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
  const bool imports = command == "import" || command == "run", exports = command != "import";
  for (const std::string& text : {imports ? league::MissingFolder(file, "Inbound", cfg.Inbound) : "",
                                  exports ? league::MissingFolder(file, "Outbound", cfg.Outbound) : ""}) {
    if (text.empty()) continue;
    fprintf(stderr, "salvonet: %s\n", text.c_str());
    league::LogLine(text);
    return 2;
  }
  int rc = kOk;
  if (imports) {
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

// The sysop's console: on a terminal whose locale says UTF-8 the utility's
// code page 437 text is shown as UTF-8; anywhere else, and in the log, the
// bytes stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "tests/maint/maint_fixture.h"
#include "tests/support/harness.h"

namespace {

TEST(MaintConsole, CodePage437TextAsTheTerminalsLocaleWants) {
  struct Case {
    const char* what;
    bool terminal;
    th::Env locale;
    bool utf8;
  } cases[] = {
      {"LANG says UTF-8", true, {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, true},
      {"utf8 spelt short", true, {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "en_US.utf8"}}, true},
      {"LC_CTYPE before LANG", true, {{"LC_ALL", ""}, {"LC_CTYPE", "de_DE.UTF-8@euro"}, {"LANG", "C"}}, true},
      {"LC_ALL before both", true, {{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, false},
      {"Latin-1", true, {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "en_US.ISO-8859-1"}}, false},
      {"no locale", true, {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}}, false},
      {"not a terminal", false, {{"LC_ALL", "C.UTF-8"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::TempDir dir;
    th::Config cfg = maint_fixture::Cfg("5");
    cfg.bbs = "Caf\x82 Harbour";  // an e with an acute accent in code page 437
    th::WriteConfig(dir.path(), cfg);
    th::Env env = c.locale;
    env["SALVO_TEST_NOW"] = th::kTestNow;
    th::Result r = c.terminal ? th::RunOnTerminal({th::SalvomntBin()}, dir.path(), env)
                              : th::Run({th::SalvomntBin()}, dir.path(), "", env);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string shown = th::StripAnsi(r.out);
    std::string completed = "- Broadside Daily Maintenance completed - ";
    EXPECT_NE(shown.find(completed + (c.utf8 ? "\u263A" : "\x01")), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.utf8 ? "Caf\u00E9 Harbour" : "Caf\x82 Harbour"), std::string::npos) << shown;
    EXPECT_EQ(th::Lines(maint_fixture::LogOf(dir)).back(), maint_fixture::kCompleted);
  }
}

}  // namespace

// Whether the current folder's name still leads to it: the data folder
// renamed away, or removed, and perhaps made again, under a running program.
#include "platform/datafolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/folder.h"
#include "tests/support/harness.h"

namespace {

TEST(CurrentFolder, ReplacedOnlyWhenItsNameNoLongerLeadsToIt) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string& data, const std::string& elsewhere)> change;
    bool replaced;
  };
  const Case cases[] = {
      {"left as it is", [](const std::string&, const std::string&) {}, false},
      {"its files replaced, the folder kept",
       [](const std::string& data, const std::string&) {
         fs::remove(data + "/SALVO.NDX");
         th::WriteFile(data + "/SALVO.NDX", "new");
       },
       false},
      {"renamed away", [](const std::string& data, const std::string& elsewhere) { fs::rename(data, elsewhere); },
       true},
      {"renamed away and made again",
       [](const std::string& data, const std::string& elsewhere) {
         fs::rename(data, elsewhere);
         fs::create_directory(data);
       },
       true},
      {"removed", [](const std::string& data, const std::string&) { fs::remove_all(data); }, true},
      {"removed and made again",
       [](const std::string& data, const std::string&) {
         fs::remove_all(data);
         fs::create_directory(data);
       },
       true},
      {"a file in its place",
       [](const std::string& data, const std::string& elsewhere) {
         fs::rename(data, elsewhere);
         th::WriteFile(data, "");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    th::TempDir root;
    const std::string data = root / "data";
    fs::create_directory(data);
    th::WriteFile(data + "/SALVO.NDX", "old");
    th::InFolder in(data);
    const std::string name = env::AbsolutePath(".");
    EXPECT_EQ(fs::path(name), fs::canonical(data));
    c.change(data, root / "old");
    EXPECT_EQ(env::CurrentFolderReplaced(name), c.replaced);
  }
}

// What cannot be looked up is not taken for a replaced folder.
TEST(CurrentFolder, ANameThatCannotBeLookedUpIsNoReplacement) {
  th::TempDir root;
  th::InFolder in(root.path());
  EXPECT_FALSE(env::CurrentFolderReplaced(""));
  EXPECT_FALSE(env::CurrentFolderReplaced(root.path() + "/" + std::string(300, 'x') + "/.."));
}

}  // namespace

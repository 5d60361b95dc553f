// Hostile input through the real door: every prompt fed control characters,
// escape sequences, 0xFF bytes, a line of 10,000 characters and binary
// noise. The door must not crash, must send none of it back (with ANSI off
// its output holds no ESC and no control byte but CR, LF, BEL, BS and FF),
// must store none of it, and must answer with its own refusal.
#include <cstdint>

#include "tests/system/fault_fixture.h"

namespace {

struct Payload {
  const char* name;
  std::string bytes;  // a line's worth, without its Enter
};

// Every payload starts with a letter that no prompt takes for an answer, so
// that what is left of it after the filtering is refused.
std::vector<Payload> Payloads() {
  std::string controls = "zzz";
  for (int c = 1; c < 0x20; ++c)
    if (c != '\r' && c != '\n') controls.push_back(static_cast<char>(c));
  controls += "\x7fzz";
  std::string noise = "z";
  uint32_t x = 2463534242u;
  while (noise.size() < 4096) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    char c = static_cast<char>(x & 0xFF);
    // Enter would end the line early, an erase could take the first letter.
    if (c != '\r' && c != '\n' && c != '\b' && c != '\x7f') noise.push_back(c);
  }
  return {
      {"Controls", controls},
      {"Escapes",
       "z\x1b[2J\x1b[31;1m\x1b]0;owned\x07\x1b[?25l\x1b" "c\x1bP1;2q\x1b\\\x1b[6n\x1b[999;999H\x1bOPz"},
      {"FFBytes", "z\xff\xff\xfb\x01\xff\xfd\x03\xff\xfa\x18\xff\xf0z"},
      {"LongLine", std::string(10000, 'z')},
      {"Noise", noise},
  };
}

enum class Setup { None, Waiting, Joined, MessageWaiting };

struct Prompt {
  const char* name;
  Setup setup;
  std::string caller;
  std::string before;  // keys that reach the prompt
  std::string after;   // keys that leave cleanly afterwards
  std::vector<std::string> answers;  // one of them must follow the payload
  bool stores_message = false;       // the line becomes the message for player two
};

std::vector<Prompt> Prompts() {
  const std::string kCoords = "Enter your co-ordinates like this:  2h";
  return {
      {"Menu", Setup::None, "ALICE", "", "", {"Command not understood.  Please try again . . . "}},
      {"Location", Setup::None, "ALICE", "B\r", "\r", {kCoords}},
      {"Direction", Setup::None, "ALICE", "B\r0a\r", "\r\r", {"Invalid direction - try again!"}},
      // ENTER is yes: anything but N and Q saves the fleet.
      {"Confirm", Setup::None, "ALICE", "B\r" + fault_fixture::kFleetKeys, "", {"Saving your game information . . ."}},
      // [Y]/N/Q: anything but N and Q takes the game.
      {"JoinOffer", Setup::Waiting, "BOB", "J\r", "\r", {"Enter Submarine (2 holes)"}},
      {"GameNumber", Setup::Joined, "ALICE", "M\r", "\r", {"Oh nice one!  That's an invalid game number!"}},
      // (Y/n): anything but Y is no.
      {"ReplyQuestion", Setup::MessageWaiting, "ALICE", "M\r1\r", "\r", {fault_fixture::kOptionPrompt}},
      {"ReplyMessage", Setup::MessageWaiting, "ALICE", "M\r1\ry\r", "\r\r",
       {"Your message will be seen by your opponent when he/she plays next."}, true},
      {"LeaveMessage", Setup::Joined, "ALICE", "M\r1\rL\r", "\r",
       {"Your message will be seen by your opponent when he/she plays next."}, true},
      {"Option", Setup::Joined, "ALICE", "M\r1\r", "\r", {kCoords}},
      // Only the first and the last character of a shot count.
      {"Shot", Setup::Joined, "ALICE", "M\r1\r2", "h\r\r\r",
       {kCoords, "I'm sorry but you Missed that one", "You just got a hit"}},
      {"GiveUp", Setup::Joined, "ALICE", "M\r1\rG\r", "\r",
       {"That's good!  We'd prefer you stuck around and finished the game."}},
      {"View", Setup::Joined, "ALICE", "V\r", "\r", {"Oh nice one!  That's an invalid game number, ALICE"}},
  };
}

void Prepare(const std::string& dir, Setup s, const std::string& charset) {
  th::Config c;
  c.charset = charset;
  th::WriteConfig(dir, c);
  th::WriteFile(dir + "/SALVO.SCR", "ALICE sank all of CAROL's Broadsides on 02-11-2026\r\n-----\r\n");
  if (s == Setup::None) return;
  GameRecord g = s == Setup::Waiting ? fault_fixture::Waiting("ALICE") : fault_fixture::Joined("ALICE", "BOB");
  if (s == Setup::MessageWaiting) g.MessageFor1 = "Ahoy there";
  th::WriteFile(dir + "/SALVO.001", fault_fixture::RecordBytes(g));
  th::WriteFile(dir + "/SALVO.NDX", fault_fixture::EntryFor(g, s == Setup::Waiting ? "---" : "PL1"));
}

bool HasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F || c == 0xFF) return true;
  return false;
}

// Nothing the caller typed reached a file as anything but printable text.
void ExpectCleanFiles(const std::string& dir, const std::string& where) {
  for (auto& [name, bytes] : fault_fixture::Snapshot(dir)) {
    if (name.rfind("SALVO.0", 0) == 0 || name.rfind("SALVO.1", 0) == 0) {
      ASSERT_EQ(bytes.size(), static_cast<size_t>(kRecordLength)) << where << " " << name;
      GameRecord g;
      DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), &g);
      for (const std::string* s : {&g.Player1Name, &g.Player2Name, &g.GameFlag, &g.MessageFor1, &g.MessageFor2,
                                   &g.LastPlayed})
        EXPECT_FALSE(HasControl(*s)) << where << " " << name << ": [" << *s << "]";
    } else if (name == kIndexFile) {
      for (size_t at = 0; at + kIndexEntryLength <= bytes.size(); at += kIndexEntryLength)
        EXPECT_FALSE(HasControl(bytes.substr(at, kIndexEntryLength - 2))) << where << " index";
    } else if (name == "SALVO.SCR") {
      std::string s = bytes;
      for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
      EXPECT_FALSE(HasControl(s)) << where << " score file";
    }
  }
}

struct Param {
  size_t prompt, payload;
};

class Hostile : public ::testing::TestWithParam<Param> {};

TEST_P(Hostile, RefusedAndNeverEchoedOrStored) {
  const Prompt p = Prompts()[GetParam().prompt];
  const Payload load = Payloads()[GetParam().payload];
  for (const char* charset : {"ASCII", "CP437"}) {
    const std::string where = std::string(p.name) + " " + load.name + " " + charset;
    th::TempDir dir;
    Prepare(dir.path(), p.setup, charset);
    th::WriteDoor32(dir / "DOOR32.SYS", p.caller);
    const std::string keys = fault_fixture::kLogOn + p.before;
    th::Result r = th::RunDoor(dir.path(), keys + load.bytes + "\r" + p.after + fault_fixture::kBye);
    EXPECT_EQ(r.status, 0) << where << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "") << where;
    EXPECT_NE(r.out.find("Thanks for calling!"), std::string::npos) << where << "\n" << r.out;

    // What the door sent back.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << where;
    EXPECT_EQ(fault_fixture::StrayControls(r.out), "") << where;
    if (std::string(charset) == "ASCII") {
      for (unsigned char c : r.out) EXPECT_LT(c, 0x80) << where;
    }
    // Its answer, after the payload's echo (its first letter).
    const size_t echoed = r.out.find('z');
    ASSERT_NE(echoed, std::string::npos) << where;
    bool answered = false;
    for (const std::string& a : p.answers) answered = answered || r.out.find(a, echoed) != std::string::npos;
    EXPECT_TRUE(answered) << where << "\n" << r.out;
    // The echo of a long line stops at 78 characters.
    EXPECT_EQ(r.out.find(std::string(79, 'z')), std::string::npos) << where;
    ExpectCleanFiles(dir.path(), where);
    if (p.stores_message) {
      // What is left of the line is the message, as typed.
      GameRecord g;
      const std::string bytes = th::ReadFile(dir / "SALVO.001");
      ASSERT_EQ(bytes.size(), static_cast<size_t>(kRecordLength)) << where;
      DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), &g);
      EXPECT_EQ(g.MessageFor2.substr(0, 1), "z") << where;
      EXPECT_LE(g.MessageFor2.size(), 78u) << where;
    }
    if (HasFailure()) break;
  }
}

std::vector<Param> AllParams() {
  std::vector<Param> out;
  for (size_t p = 0; p < Prompts().size(); ++p)
    for (size_t l = 0; l < Payloads().size(); ++l) out.push_back({p, l});
  return out;
}

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
  return std::string(Prompts()[info.param.prompt].name) + "_" + Payloads()[info.param.payload].name;
}

INSTANTIATE_TEST_SUITE_P(EveryPrompt, Hostile, ::testing::ValuesIn(AllParams()), ParamName);

// Names, a message and LastPlayed in crafted game and index files reach the
// caller's screen without their control characters, whether his terminal
// takes colour codes or not; the files keep what they hold.
TEST(HostileFiles, TextReadFromFilesIsShownWithoutControls) {
  const std::string bob = std::string("B\x1b[6nO\aB\0", 9);
  const std::string eve = "EVE\x1b]0;owned\a";
  GameRecord g = fault_fixture::Joined("ALICE", bob);
  g.MessageFor1 = std::string("Ahoy\x1b[6n matey\a\0!", 17);
  g.LastPlayed = "03-01-26\a\x1b[6n09";
  GameRecord w = fault_fixture::Waiting(eve);
  const std::string game1 = fault_fixture::RecordBytes(g), game2 = fault_fixture::RecordBytes(w);
  const std::string index = fault_fixture::EntryFor(g, "PL1") + fault_fixture::EntryFor(w, "---");
  // A turn (the message, the board, the guesses), the game list, the view's
  // player list and board, and the join offer.
  const std::string keys = "M\r1\rn\rS\r\rL\r\rV\rL\r1\r\rJ\rq\r";
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "ANSI on" : "ANSI off");
    th::TempDir dir;
    Prepare(dir.path(), Setup::None, "CP437");
    th::WriteFile(dir / "SALVO.001", game1);
    th::WriteFile(dir / "SALVO.002", game2);
    th::WriteFile(dir / "SALVO.NDX", index);
    th::WriteDoor32(dir / "DOOR32.SYS", "ALICE", 60, ansi);
    th::Result r = th::RunDoor(dir.path(), fault_fixture::kLogOn + keys + fault_fixture::kBye);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The door rings no bell in this visit, and its own codes are ESC [
    // colours, clear screen and erase; none of the files' survives.
    EXPECT_EQ(r.out.find('\a'), std::string::npos);
    EXPECT_EQ(r.out.find('\0'), std::string::npos);
    EXPECT_EQ(r.out.find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(r.out.find("\x1b]"), std::string::npos);
    if (!ansi) {
      EXPECT_EQ(fault_fixture::StrayControls(r.out), "");
    }
    const std::string seen = th::StripAnsi(r.out);
    for (const std::string& shown : {std::string("Here is a message from BOB"), std::string("Ahoy matey!"),
                                     std::string("Last Guess: 03-01-2609"), std::string("Game [ 1 ] is (ALICE) vs. (BOB)"),
                                     std::string("Game [ 2 ] is (EVE]0;owned) vs. (**)"),
                                     std::string("against (EVE]0;owned)")})
      EXPECT_NE(seen.find(shown), std::string::npos) << shown << "\n" << seen;
    // Shown, read and left: the message is gone, the names stay as stored.
    GameRecord after;
    const std::string bytes = th::ReadFile(dir / "SALVO.001");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kRecordLength));
    DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), &after);
    EXPECT_EQ(after.Player2Name, bob);
    EXPECT_EQ(after.MessageFor1, "**");
    EXPECT_EQ(th::ReadFile(dir / "SALVO.002"), game2);
    EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), index);
  }
}

}  // namespace

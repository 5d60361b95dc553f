// Packets and event lines: what is written reads back the same, and what a
// damaged or hostile sender makes is refused whole.
#include <gtest/gtest.h>

#include "league/league.h"
#include "tests/league/league_fixture.h"

namespace {

using league::Address;
using league::Event;
using league::GameId;
using league::Kind;

GameId Game17() {
  GameId g;
  league::ParseGameId("1:100/2.0#17", &g);
  return g;
}

Event Stamped(Event e, int64_t seq) {
  e.Seq = seq;
  league::ParseAddress("1:100/2", &e.Origin);
  e.PropId = 40 + seq;
  e.When = "20261220143005";
  return e;
}

league::Packet Sample() {
  league::Packet p;
  p.League = "TESTLG";
  league::ParseAddress("1:100/2", &p.From);
  league::ParseAddress("1:100/1", &p.To);
  p.Serial = 9;
  Event begin;
  begin.kind = Kind::Begin;
  begin.Name = "ANN O'HARA";
  begin.Board = p.From;
  begin.Short = "ANNS";
  begin.Fleet = lt::FleetText();
  Event refused;
  refused.kind = Kind::Refused;
  refused.About = p.To;
  refused.AboutProp = 5;
  refused.Text = "too late";
  p.Haves = {{Game17(), 4}};
  p.Events = {{Game17(), Stamped(begin, 1)}, {Game17(), Stamped(lt::Shot(1, "2h"), 2)},
              {Game17(), Stamped(lt::Message(2, "50% off \x82t\xE9 100%"), 3)},
              {Game17(), Stamped(refused, 4)}};
  p.Proposals = {{Game17(), Stamped(lt::Simple(Kind::GiveUp, 2), 0)}};
  return p;
}

TEST(LeagueCodec, PacketReadsBackAsWritten) {
  const league::Packet p = Sample();
  const std::string bytes = league::EncodePacket(p);
  league::Packet q;
  std::string why;
  ASSERT_TRUE(league::DecodePacket(bytes, &q, &why)) << why;
  EXPECT_EQ(league::EncodePacket(q), bytes);
  ASSERT_EQ(q.Events.size(), 4u);
  EXPECT_EQ(q.Events[0].Ev.Name, "ANN O'HARA");
  EXPECT_EQ(q.Events[1].Ev.Row, 3);
  EXPECT_EQ(q.Events[1].Ev.Col, 8);
  EXPECT_EQ(q.Events[2].Ev.Text, "50% off \x82t\xE9 100%");
  EXPECT_EQ(q.Events[3].Ev.AboutProp, 5);
  ASSERT_EQ(q.Proposals.size(), 1u);
  EXPECT_EQ(q.Proposals[0].Ev.kind, Kind::GiveUp);
  EXPECT_EQ(league::GameIdText(q.Haves[0].first), "1:100/2.0#17");
  // The names on the wire carry no blank and no high byte.
  EXPECT_NE(bytes.find("=ANN%20O'HARA"), std::string::npos);
}

TEST(LeagueCodec, EveryCutAndEveryFlippedByteIsRefused) {
  const std::string bytes = league::EncodePacket(Sample());
  league::Packet q;
  std::string why;
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(league::DecodePacket(bytes.substr(0, n), &q, &why)) << "cut at " << n;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string bad = bytes;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    EXPECT_FALSE(league::DecodePacket(bad, &q, &why)) << "flip at " << i;
  }
}

TEST(LeagueCodec, HostileFieldsAreRefusedWithTheirReason) {
  Address from, to;
  league::ParseAddress("1:100/2", &from);
  league::ParseAddress("1:100/1", &to);
  const std::string head = "E 1:100/2.0#17 1 1:100/2 7 20261220143005 ";
  const std::string fleet = lt::FleetText();
  // The right holes, but the submarine's two (A0, B0) are not side by side.
  std::string scattered = fleet;
  std::swap(scattered[1], scattered[9]);
  struct Case {
    std::string line, reason;
  } cases[] = {
      {head + "MSG 1 =hi%1B[2Jthere", "a control byte in a text"},
      {head + "MSG 1 =bell%07", "a control byte in a text"},
      {head + "MSG 1 =" + std::string(79, 'x'), "an overlong text"},
      {head + "MSG 1 =raw\xB0", "a raw byte in a text"},
      {head + "MSG 1 =cut%4", "a cut escape in a text"},
      {head + "BEGIN =" + std::string(26, 'A') + " 1:100/2 =ANNS " + fleet, "a bad player name"},
      {head + "BEGIN =..%2F..%2Fetc 1:100/2 =ANNS " + fleet, "a bad player name"},
      {head + "BEGIN =ANN 1:100/2 =..%2F " + fleet, "a bad board name"},
      {head + "BEGIN =ANN 1:100/2 =ANNS " + std::string(100, '2'), "a bad fleet"},
      {head + "BEGIN =ANN 1:100/2 =ANNS " + scattered, "a bad fleet"},
      {head + "SHOT 1 2K", "bad event fields"},
      {head + "SHOT 3 2H", "bad event fields"},
      {head + "FIRE 1 2H", "an unknown event"},
      {"E ../../etc#1 1 1:100/2 7 20261220143005 READ 1", "a bad game"},
      {"E 1:100/2#17 1 1:100/2 7 20261220143005 READ 1", "a bad game"},
      {"P 1:100/2.0#17 3 1:100/2 7 20261220143005 READ 1", "a sequence that does not fit its line"},
      {"Q anything", "not an event line"},
  };
  for (const Case& c : cases) {
    const std::string bytes = league::FramePacket("TESTLG", from, to, 1, {c.line});
    league::Packet q;
    std::string why;
    EXPECT_FALSE(league::DecodePacket(bytes, &q, &why)) << c.line;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.line << " gave: " << why;
  }
  league::Packet q;
  std::string why;
  std::string big = league::FramePacket("TESTLG", from, to, 1,
                                        std::vector<std::string>(2000, "H 1:100/2.0#17 " + std::string(30, '1')));
  EXPECT_FALSE(league::DecodePacket(big, &q, &why));
  EXPECT_EQ(why, "over the size limit");
}

TEST(LeagueCodec, Addresses) {
  struct Case {
    const char* text;
    bool ok;
    const char* back;
  } cases[] = {
      {"1:100/2", true, "1:100/2"},     {"2:5020/1042.7", true, "2:5020/1042.7"},
      {"1:100/2.0", true, "1:100/2"},   {"0:100/2", false, ""},
      {"1:100", false, ""},             {"1/100:2", false, ""},
      {"1:100/2@fidonet", false, ""},   {"1:-100/2", false, ""},
      {"1:100/99999", false, ""},       {"", false, ""},
  };
  for (const Case& c : cases) {
    Address a;
    EXPECT_EQ(league::ParseAddress(c.text, &a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(league::AddressText(a), c.back);
    }
  }
}

}  // namespace

namespace {

TEST(LeagueCodec, APacketOfAnotherVersionIsRefusedNamingBoth) {
  league::Address from, to;
  league::ParseAddress("1:100/2", &from);
  league::ParseAddress("1:100/1", &to);
  const std::string v1 = league::FramePacket("TESTLG", from, to, 1, {"H 1:100/2.0#17 4"});
  ASSERT_EQ(v1.compare(0, 11, "SALVONET 1\n"), 0);
  struct Case {
    const char* header;
    const char* reason;
  } cases[] = {
      {"SALVONET 2", "a packet of version 2, and this board reads version 1 only"},
      {"SALVONET 0", "a packet of version 0, and this board reads version 1 only"},
      {"SALVONET x", "a bad header"},
      {"SALVONET 01", "a bad header"},
  };
  for (const Case& c : cases) {
    std::string covered = c.header + v1.substr(10, v1.rfind("Sum ") - 10);
    char sum[16];
    snprintf(sum, sizeof sum, "%08x", league::Crc32(covered));
    league::Packet p;
    std::string why;
    EXPECT_FALSE(league::DecodePacket(covered + "Sum " + sum + "\n", &p, &why)) << c.header;
    EXPECT_EQ(why, c.reason) << c.header;
  }
}

}  // namespace

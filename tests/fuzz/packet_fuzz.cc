// The league packet reader: any bytes either decode to a packet whose every
// text is one a screen may show, or are refused; a packet read is written
// back to one that reads the same; and its events replay without harm.
#include <cstdio>
#include <map>

#include "league/league.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool Printable(const std::string& s) {
  for (unsigned char c : s) {
    if (c < ' ' || c == 0x7F || c == 0xFF) return false;
  }
  return true;
}

void Check(const std::string& bytes) {
  league::Packet p;
  std::string why;
  if (!league::DecodePacket(bytes, &p, &why)) {
    FUZZ_CHECK(!why.empty());
    return;
  }
  FUZZ_CHECK(bytes.size() <= league::kPacketLimit);
  std::map<league::GameId, league::GameView> views;
  for (const auto* lines : {&p.Events, &p.Proposals}) {
    for (const league::GameLine& l : *lines) {
      for (const std::string* s : {&l.Ev.Name, &l.Ev.Short, &l.Ev.Text}) FUZZ_CHECK(Printable(*s));
      FUZZ_CHECK(l.Ev.Name.size() <= 25 && l.Ev.Text.size() <= 78 && l.Ev.Short.size() <= 8);
      league::GameView& v = views[l.Game];
      v.Id = l.Game;
      if (league::ApplyEvent(v, l.Ev)) {
        FUZZ_CHECK(v.Rec.HolesLeft1 >= 0 && v.Rec.HolesLeft2 >= 0);
        FUZZ_CHECK(v.Rec.GuessCount <= 200);
      }
    }
  }
  const std::string again = league::EncodePacket(p);
  league::Packet q;
  FUZZ_CHECK(league::DecodePacket(again, &q, &why));
  FUZZ_CHECK(league::EncodePacket(q) == again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  // The same bytes with a sum that fits them, so that the reader's checks
  // behind the checksum are reached too.
  std::string covered = bytes.substr(0, bytes.rfind("Sum "));
  char sum[16];
  snprintf(sum, sizeof sum, "%08x", league::Crc32(covered));
  Check(covered + "Sum " + sum + "\n");
  return 0;
}

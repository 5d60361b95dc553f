// Event lines and packets (the layouts are written in league/packet.h).
#include "league/packet.h"

#include <cstdio>
#include <cstring>

#include "store/fleet.h"

namespace league {

std::string FleetText(const Board fleet) {
  std::string s;
  for (int row = 1; row <= 10; ++row)
    for (int col = 1; col <= 10; ++col) s += static_cast<char>('0' + fleet[row][col]);
  return s;
}

void PutFleet(const std::string& fleet, Board b) {
  for (int i = 0; i < 100; ++i) b[i / 10 + 1][i % 10 + 1] = static_cast<int16_t>(fleet[i] - '0');
}

namespace {

constexpr int kMaxName = 25;
constexpr int kMaxShort = 8;
constexpr int kMaxText = 78;
constexpr int kMaxLeague = 16;

bool ParseSmall(const std::string& s, int max, int* out) {
  int64_t v;
  if (!ParseNumber(s, max, &v)) return false;
  *out = static_cast<int>(v);
  return true;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t sp = line.find(' ', start);
    out.push_back(line.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
    if (sp == std::string::npos) break;
    start = sp + 1;
  }
  return out;
}

const char* kHex = "0123456789ABCDEF";

// The first line of every packet.
std::string HeaderLine() { return "SALVONET " + std::to_string(kPacketVersion); }

}  // namespace

std::string EncodeText(const std::string& s) {
  std::string out = "=";
  for (unsigned char c : s) {
    if (c > ' ' && c <= '~' && c != '%') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A text as the screens and files may carry it: CP437 printing characters
// only, so no control byte or escape sequence ever reaches a terminal.
bool DecodeText(const std::string& tok, size_t max, std::string* out, std::string* why) {
  out->clear();
  if (tok.empty() || tok[0] != '=') {
    *why = "a text field without its mark";
    return false;
  }
  for (size_t i = 1; i < tok.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(tok[i]);
    if (c == '%') {
      if (i + 2 >= tok.size()) {
        *why = "a cut escape in a text";
        return false;
      }
      int hi = HexValue(tok[i + 1]), lo = HexValue(tok[i + 2]);
      if (hi < 0 || lo < 0) {
        *why = "a bad escape in a text";
        return false;
      }
      c = static_cast<unsigned char>(hi * 16 + lo);
      i += 2;
    } else if (c <= ' ' || c > '~') {
      *why = "a raw byte in a text";
      return false;
    }
    if (c < ' ' || c == 0x7F || c == 0xFF) {
      *why = "a control byte in a text";
      return false;
    }
    *out += static_cast<char>(c);
  }
  if (out->size() > max) {
    *why = "an overlong text";
    return false;
  }
  return true;
}

bool IsShortName(const std::string& s, size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {

// A player's name: what the door stores, and never anything a path or a
// list line could trip over.
bool PlayerNameOk(const std::string& s) {
  if (s.empty() || s.size() > kMaxName || s == "**") return false;
  if (s.front() == ' ' || s.back() == ' ') return false;
  for (char c : s) {
    if (c == '/' || c == '\\' || c == '=') return false;
  }
  return true;
}

// A fleet is taken only as the door places one: four ships in straight
// lines, unhit (a begin or a join comes before any shot).
bool FleetOk(const std::string& f) {
  if (f.size() != 100) return false;
  for (char c : f) {
    if (c != '0' && (c < '0' + kSmallestShip || c > '0' + kLargestShip)) return false;
  }
  Board b = {};
  PutFleet(f, b);
  return FleetIsFourShips(b);
}

bool WhenOk(const std::string& w) {
  if (w.size() != 14) return false;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
  }
  int month = (w[4] - '0') * 10 + (w[5] - '0');
  int day = (w[6] - '0') * 10 + (w[7] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Begin: return "BEGIN";
    case Kind::Join: return "JOIN";
    case Kind::Shot: return "SHOT";
    case Kind::Message: return "MSG";
    case Kind::Read: return "READ";
    case Kind::GiveUp: return "GIVEUP";
    case Kind::Refused: return "REFUSED";
    case Kind::Retire: return "RETIRE";
  }
  return "?";
}

bool KindOf(const std::string& s, Kind* k) {
  static const Kind all[] = {Kind::Begin, Kind::Join,   Kind::Shot,    Kind::Message,
                             Kind::Read,  Kind::GiveUp, Kind::Refused, Kind::Retire};
  for (Kind c : all) {
    if (s == KindName(c)) {
      *k = c;
      return true;
    }
  }
  return false;
}

// The fields of an event from position `at` of `f` on.
bool DecodeEvent(const std::vector<std::string>& f, size_t at, Event* e, std::string* why) {
  *why = "a short event";
  if (f.size() < at + 5) return false;
  *why = "a bad event header";
  if (!ParseNumber(f[at], kMaxNumber, &e->Seq)) return false;
  if (!ParseAddress(f[at + 1], &e->Origin)) return false;
  if (!ParseNumber(f[at + 2], kMaxNumber, &e->PropId) || e->PropId == 0) return false;
  e->When = f[at + 3];
  if (!WhenOk(e->When)) return false;
  *why = "an unknown event";
  if (!KindOf(f[at + 4], &e->kind)) return false;
  std::vector<std::string> a(f.begin() + static_cast<long>(at) + 5, f.end());
  *why = "bad event fields";
  switch (e->kind) {
    case Kind::Begin:
    case Kind::Join:
      if (a.size() != 4) return false;
      if (!DecodeText(a[0], kMaxName, &e->Name, why) || !PlayerNameOk(e->Name)) {
        *why = "a bad player name";
        return false;
      }
      if (!ParseAddress(a[1], &e->Board)) return false;
      if (!DecodeText(a[2], kMaxShort, &e->Short, why) || !IsShortName(e->Short, kMaxShort)) {
        *why = "a bad board name";
        return false;
      }
      e->Fleet = a[3];
      if (!FleetOk(e->Fleet)) {
        *why = "a bad fleet";
        return false;
      }
      return true;
    case Kind::Shot:
      if (a.size() != 2 || a[1].size() != 2) return false;
      if (!ParseSmall(a[0], 2, &e->Player) || e->Player < 1) return false;
      if (a[1][0] < '0' || a[1][0] > '9' || a[1][1] < 'A' || a[1][1] > 'J') return false;
      e->Row = a[1][0] - '0' + 1;
      e->Col = a[1][1] - 'A' + 1;
      return true;
    case Kind::Message:
    case Kind::Read:
    case Kind::GiveUp:
      if (a.size() != (e->kind == Kind::Message ? 2u : 1u)) return false;
      if (!ParseSmall(a[0], 2, &e->Player) || e->Player < 1) return false;
      if (e->kind == Kind::Message) return DecodeText(a[1], kMaxText, &e->Text, why);
      return true;
    case Kind::Refused:
      if (a.size() != 3 || !ParseAddress(a[0], &e->About)) return false;
      if (!ParseNumber(a[1], kMaxNumber, &e->AboutProp) || e->AboutProp == 0) return false;
      return DecodeText(a[2], kMaxText, &e->Text, why);
    case Kind::Retire:
      if (a.size() != 1) return false;
      return DecodeText(a[0], kMaxText, &e->Text, why);
  }
  return false;
}

std::string EncodeEvent(const Event& e) {
  std::string s = std::to_string(e.Seq) + " " + AddressText(e.Origin) + " " +
                  std::to_string(e.PropId) + " " + e.When + " " + KindName(e.kind);
  switch (e.kind) {
    case Kind::Begin:
    case Kind::Join:
      s += " " + EncodeText(e.Name) + " " + AddressText(e.Board) + " " + EncodeText(e.Short) +
           " " + e.Fleet;
      break;
    case Kind::Shot:
      s += " " + std::to_string(e.Player) + " " + static_cast<char>('0' + e.Row - 1) +
           static_cast<char>('A' + e.Col - 1);
      break;
    case Kind::Message:
      s += " " + std::to_string(e.Player) + " " + EncodeText(e.Text);
      break;
    case Kind::Read:
    case Kind::GiveUp:
      s += " " + std::to_string(e.Player);
      break;
    case Kind::Refused:
      s += " " + AddressText(e.About) + " " + std::to_string(e.AboutProp) + " " + EncodeText(e.Text);
      break;
    case Kind::Retire:
      s += " " + EncodeText(e.Text);
      break;
  }
  return s;
}

std::string Hex8(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

}  // namespace

uint32_t Crc32(const std::string& bytes) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string EncodeEventLine(char tag, const GameId& g, const Event& e) {
  return std::string(1, tag) + " " + GameIdText(g) + " " + EncodeEvent(e);
}

bool WellFormed(char tag, const GameId& g, const Event& e) {
  // What is stored or sent must read back as the same event: the encoder
  // and the reader share one set of rules.
  const std::string line = EncodeEventLine(tag, g, e);
  char t;
  GameId g2;
  Event e2;
  std::string why;
  return DecodeEventLine(line, &t, &g2, &e2, &why) && EncodeEventLine(t, g2, e2) == line;
}

bool DecodeEventLine(const std::string& line, char* tag, GameId* g, Event* e, std::string* why) {
  std::vector<std::string> f = Split(line);
  if (f.size() < 2 || f[0].size() != 1 || (f[0][0] != 'E' && f[0][0] != 'P')) {
    *why = "not an event line";
    return false;
  }
  if (!ParseGameId(f[1], g)) {
    *why = "a bad game";
    return false;
  }
  *tag = f[0][0];
  *e = Event{};
  if (!DecodeEvent(f, 2, e, why)) return false;
  if ((*tag == 'P') != (e->Seq == 0)) {
    *why = "a sequence that does not fit its line";
    return false;
  }
  return true;
}

std::string FramePacket(const std::string& league, const Address& from, const Address& to,
                        int64_t serial, const std::vector<std::string>& body) {
  std::string s = HeaderLine() + "\nLeague " + EncodeText(league) + "\nFrom " + AddressText(from) +
                  "\nTo " + AddressText(to) + "\nSerial " + std::to_string(serial) + "\n";
  for (const std::string& line : body) s += line + "\n";
  s += "End " + std::to_string(body.size()) + "\n";
  return s + "Sum " + Hex8(Crc32(s)) + "\n";
}

std::string EncodePacket(const Packet& p) {
  std::vector<std::string> body;
  for (const auto& [g, seq] : p.Haves) body.push_back("H " + GameIdText(g) + " " + std::to_string(seq));
  for (const GameLine& l : p.Events) body.push_back(EncodeEventLine('E', l.Game, l.Ev));
  for (const GameLine& l : p.Proposals) body.push_back(EncodeEventLine('P', l.Game, l.Ev));
  return FramePacket(p.League, p.From, p.To, p.Serial, body);
}

bool DecodePacket(const std::string& bytes, Packet* p, std::string* why) {
  *p = Packet{};
  if (bytes.size() > kPacketLimit) {
    *why = "over the size limit";
    return false;
  }
  // The sum line closes the packet: a cut or damaged packet fails here.
  size_t sum_at = bytes.rfind("Sum ");
  if (sum_at == std::string::npos || (sum_at > 0 && bytes[sum_at - 1] != '\n') ||
      bytes.size() != sum_at + 13 || bytes.back() != '\n') {
    *why = "no checksum line";
    return false;
  }
  const std::string covered = bytes.substr(0, sum_at);
  if (bytes.substr(sum_at + 4, 8) != Hex8(Crc32(covered))) {
    *why = "bad checksum";
    return false;
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < covered.size()) {
    size_t nl = covered.find('\n', start);
    if (nl == std::string::npos) {
      *why = "a line without its end";
      return false;
    }
    lines.push_back(covered.substr(start, nl - start));
    start = nl + 1;
  }
  int64_t version;
  if (!lines.empty() && lines[0].compare(0, 9, "SALVONET ") == 0 &&
      ParseNumber(lines[0].substr(9), kMaxNumber, &version) && version != kPacketVersion) {
    *why = "a packet of version " + std::to_string(version) + ", and this board reads version " +
           std::to_string(kPacketVersion) + " only";
    return false;
  }
  *why = "a bad header";
  if (lines.size() < 6 || lines[0] != HeaderLine()) return false;
  auto value = [&](size_t i, const char* key, std::string* out) {
    size_t n = std::strlen(key);
    if (lines[i].compare(0, n, key) != 0 || lines[i].size() <= n || lines[i][n] != ' ') return false;
    *out = lines[i].substr(n + 1);
    return true;
  };
  std::string v;
  if (!value(1, "League", &v) || !DecodeText(v, kMaxLeague, &p->League, why) ||
      !IsShortName(p->League, kMaxLeague)) {
    *why = "a bad league name";
    return false;
  }
  if (!value(2, "From", &v) || !ParseAddress(v, &p->From)) return false;
  if (!value(3, "To", &v) || !ParseAddress(v, &p->To)) return false;
  if (!value(4, "Serial", &v) || !ParseNumber(v, kMaxNumber, &p->Serial)) return false;
  int64_t count;
  if (!value(lines.size() - 1, "End", &v) || !ParseNumber(v, kMaxNumber, &count) ||
      static_cast<size_t>(count) != lines.size() - 6) {
    *why = "a wrong line count";
    return false;
  }
  for (size_t i = 5; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string what;
    if (line.compare(0, 2, "H ") == 0) {
      std::vector<std::string> f = Split(line);
      GameId g;
      int64_t seq;
      if (f.size() != 3 || !ParseGameId(f[1], &g) || !ParseNumber(f[2], kMaxNumber, &seq)) {
        *why = "line " + std::to_string(i + 1) + ": a bad summary";
        return false;
      }
      p->Haves.push_back({g, seq});
      continue;
    }
    char tag;
    GameLine l;
    if (!DecodeEventLine(line, &tag, &l.Game, &l.Ev, &what)) {
      *why = "line " + std::to_string(i + 1) + ": " + what;
      return false;
    }
    (tag == 'E' ? p->Events : p->Proposals).push_back(l);
  }
  return true;
}

}  // namespace league

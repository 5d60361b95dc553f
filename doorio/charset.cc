// Code page 437, the program's own character set, on the way to terminals
// that want it as it is, as UTF-8, or as plain 7-bit ASCII.
#include <cctype>

#include "doorio/internal.h"
#include "platform/env.h"

namespace doorio {

namespace {

// UTF-8 of the bytes 0x80 to 0xFF, built once with the system's converter.
struct Utf8Table {
  bool built = false;
  std::string of[128];
};
Utf8Table utf8;

void BuildUtf8() {
  if (utf8.built) return;
  utf8.built = true;
  for (int i = 0; i < 128; ++i) {
    if (!env::ConvertCharset("CP437", "UTF-8", std::string(1, static_cast<char>(0x80 + i)), &utf8.of[i]))
      utf8.of[i] = "?";
  }
}

// Decodes one UTF-8 sequence (as the table holds it).
uint32_t DecodeUtf8(const std::string& s) {
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  uint32_t cp;
  size_t n;
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
  else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
  else { cp = c & 0x07; n = 4; }
  for (size_t i = 1; i < n && i < s.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// 7-bit stand-ins for the high half of code page 437.
char AsciiFor(unsigned char c) {
  switch (c) {
    case 0xB3: case 0xBA:  // vertical lines
      return '|';
    case 0xC4:
      return '-';
    case 0xCD:
      return '=';
    case 0xFA: case 0xF9:  // small dots
      return '.';
    case 0xFE:  // small square
      return '*';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
      return '#';
    case 0xAE: return '<';
    case 0xAF: return '>';
    case 0xF8: return 'o';
    case 0xFF: return ' ';
    case 0x80: return 'C';
    case 0x87: return 'c';
    case 0x81: case 0x96: case 0x97: case 0xA3: return 'u';
    case 0x9A: return 'U';
    case 0x82: case 0x88: case 0x89: case 0x8A: return 'e';
    case 0x90: return 'E';
    case 0x83: case 0x84: case 0x85: case 0x86: case 0xA0: case 0xA6: return 'a';
    case 0x8E: case 0x8F: return 'A';
    case 0x8B: case 0x8C: case 0x8D: case 0xA1: return 'i';
    case 0x93: case 0x94: case 0x95: case 0xA2: case 0xA7: return 'o';
    case 0x99: return 'O';
    case 0x98: return 'y';
    case 0xA4: return 'n';
    case 0xA5: return 'N';
    case 0xE1: return 'B';
    default:
      break;
  }
  // Corners, tees and crosses of both box sets (0xB4-0xDA but the lines above).
  if (c >= 0xB4 && c <= 0xDA) return '+';
  return '?';
}

}  // namespace

bool ParseCharset(const std::string& text, CharSet* cs, bool* detect) {
  std::string u;
  for (char c : text) u.push_back(static_cast<char>(toupper(static_cast<unsigned char>(c))));
  *detect = u == "AUTO";
  if (u == "CP437" || *detect) *cs = CharSet::CP437;
  else if (u == "UTF8") *cs = CharSet::UTF8;
  else if (u == "ASCII") *cs = CharSet::ASCII;
  else return false;
  return true;
}

std::string Translate(const std::string& cp437, CharSet cs) {
  if (cs == CharSet::CP437) return cp437;
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  if (cs == CharSet::UTF8) BuildUtf8();
  for (char ch : cp437) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out.push_back(ch);
    else if (cs == CharSet::UTF8) out += utf8.of[c - 0x80];
    else out.push_back(AsciiFor(c));
  }
  return out;
}

int Cp437FromUnicode(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  BuildUtf8();
  for (int i = 0; i < 128; ++i)
    if (utf8.of[i] != "?" && DecodeUtf8(utf8.of[i]) == cp) return 0x80 + i;
  return -1;
}

}  // namespace doorio

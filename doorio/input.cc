// Keys from the caller: the line editor of DoorInputLine and the one-key
// waits of DoorPause and DoorMore. Only printable characters ever reach
// InLine, so no caller can plant terminal codes in a message for another.
#include "doorio/internal.h"

namespace doorio {

namespace {

KeyDecoder keys;

Key Fresh(KeyDecoder& k, unsigned char b, CharSet cs) {
  k.discard = false;
  if (b == 0x1B) {
    k.esc = 1;
    return {KeyKind::Begin, 0};
  }
  if (b == '\r') return {KeyKind::Enter, 0};
  if (b == 0x08 || b == 0x7F) return {KeyKind::Erase, 0};
  if (b >= 0x20 && b < 0x7F) return {KeyKind::Char, b};
  if (b < 0x20) return {KeyKind::Control, b};
  switch (cs) {
    case CharSet::CP437:
      if (b != 0xFF) return {KeyKind::Char, b};
      break;
    case CharSet::UTF8:
      if (b >= 0xC2 && b <= 0xDF) k.utfNeed = 1;
      else if (b >= 0xE0 && b <= 0xEF) k.utfNeed = 2;
      else if (b >= 0xF0 && b <= 0xF4) k.utfNeed = 3;
      else break;
      k.utfCode = b & (k.utfNeed == 1 ? 0x1F : k.utfNeed == 2 ? 0x0F : 0x07);
      return {KeyKind::Begin, 0};
    case CharSet::ASCII:
      break;
  }
  return {KeyKind::Control, b};
}

}  // namespace

Key DecodeKey(KeyDecoder& k, unsigned char b, CharSet cs) {
  switch (k.esc) {
    case 1:  // after ESC
      k.esc = 0;
      if (b == '[') {
        k.esc = 2;
        return {};
      }
      if (b == 'O') {
        k.esc = 3;
        return {};
      }
      if (b == '\r' || b == 0x1B) return Fresh(k, b, cs);  // a lone ESC key
      return {};
    case 2:  // ESC [ parameters ... final byte
      if (b >= 0x20 && b <= 0x3F) return {};
      k.esc = 0;
      if (b >= 0x40 && b <= 0x7E) return {};
      return Fresh(k, b, cs);  // a broken sequence: the byte counts on its own
    case 3:  // ESC O x
      k.esc = 0;
      if (b == '\r' || b == 0x1B) return Fresh(k, b, cs);
      return {};
    default:
      break;
  }
  if (k.utfNeed > 0) {
    if ((b & 0xC0) != 0x80) {
      k.utfNeed = 0;
      return Fresh(k, b, cs);
    }
    k.utfCode = (k.utfCode << 6) | (b & 0x3F);
    if (--k.utfNeed > 0) return {};
    bool taken = k.discard;
    k.discard = false;
    if (taken || k.utfCode < 0x80) return {};  // overlong forms never count
    int c = Cp437FromUnicode(k.utfCode);
    if (c < 0x80 || c == 0xFF) return {};  // no such character in code page 437
    return {KeyKind::Char, static_cast<unsigned char>(c)};
  }
  return Fresh(k, b, cs);
}

void EditLine(LineEditor& ed, const Key& key, std::string* echo) {
  switch (key.kind) {
    case KeyKind::Enter:
      ed.done = true;
      *echo += "\r\n";
      break;
    case KeyKind::Erase:
      if (!ed.line.empty()) {
        ed.line.pop_back();
        *echo += "\b \b";
      }
      break;
    case KeyKind::Char:
      if (ed.line.size() < kMaxInput) {
        ed.line.push_back(static_cast<char>(key.ch));
        echo->push_back(static_cast<char>(key.ch));
      }
      break;
    default:
      break;
  }
}

namespace {

// Waits for one key; an escape sequence or a multi-byte character is one key.
Key OneKey() {
  for (;;) {
    Key k = DecodeKey(keys, NextByte(), Door.Charset);
    if (k.kind == KeyKind::None) continue;
    if (k.kind == KeyKind::Begin) keys.discard = true;
    return k;
  }
}

// Shows `prompt`, waits for a key, takes the prompt away again.
Key PromptKey(const std::string& prompt) {
  UpdateMinutes();
  AddText(prompt);
  Key k = OneKey();
  if (Door.ColourOn == 1) AddRaw("\r\x1b[K");
  else AddRaw("\r" + std::string(prompt.size(), ' ') + "\r");
  Out.tail.clear();
  UpdateMinutes();
  return k;
}

}  // namespace

void ResetKeysForTest() { keys = KeyDecoder{}; }

}  // namespace doorio

using namespace doorio;

void DoorInputLine() {
  UpdateMinutes();
  LineEditor ed;
  while (!ed.done) {
    Key k = DecodeKey(keys, NextByte(), Door.Charset);
    std::string echo;
    EditLine(ed, k, &echo);
    if (!echo.empty()) AddText(echo);
  }
  Reg.InLine = ed.line;
  if (Reg.InputMode != 0) DoorUpperCase(Reg.InLine);
  Reg.InputMode = 1;
  UpdateMinutes();
}

void DoorPause() { PromptKey("[Hit a key]"); }

void DoorMore() {
  Key k = PromptKey("More (Y/n)? ");
  Reg.InLine = k.kind == KeyKind::Char && (k.ch == 'n' || k.ch == 'N') ? "N" : "";
}

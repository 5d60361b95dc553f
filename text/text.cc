/*
 * Parses saturating 16-bit numbers through one shared scanner, folds a first letter, and filters
 * terminal controls, keeping no state between calls.
 */
#include "text/text.h"

namespace {

int Decimal(const std::string& text, bool with_sign) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (with_sign && i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // The cap sits one above the positive limit so that "-32768" survives negation; "32768" is cut
    // to 32767 afterwards.
    if (value > 32768) value = 32768;  // past the range already: no overflow on long texts
    ++i;
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  return static_cast<int>(value);
}

}  // namespace

int LeadingNumber(const std::string& text) { return Decimal(text, true); }

int LeadingDigits(const std::string& text) { return Decimal(text, false); }

char FirstUpper(const std::string& text) {
  if (text.empty()) return '\0';
  char c = text[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string WithoutControls(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The inner loop stops on the final byte and the outer ++i steps past it, so ESC "[2Jhi" gives
    // "hi"; an unterminated sequence swallows the rest of the text.
    if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      // A whole control sequence: ESC [ parameters final byte.
      for (i += 2; i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E); ++i) {
      }
      continue;
    }
    if (b >= 0x20 && b != 0x7F) out.push_back(text[i]);
  }
  return out;
}

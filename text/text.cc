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

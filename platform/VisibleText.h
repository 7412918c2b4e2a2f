// Text that came from outside (a database, a DXL, a manifest, an argument)
// made safe to write as one line: a terminal takes nothing in it for a
// command and no line end splits it. Every writer of such text uses this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace visible_text_detail {

// The length of the UTF-8 sequence at text[at], 0 when it is none (an
// overlong form, a surrogate, past U+10FFFF, cut short).
inline size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  if (lead < 0x80)
    length = 1;
  else if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  if (length == 3 && ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) >= 0xA0))) return 0;
  if (length == 4 && ((lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) >= 0x90))) return 0;
  return length;
}

}  // namespace visible_text_detail

// The text with control characters (U+0000 to U+001F, U+007F, U+0080 to
// U+009F) written as \n, \r, \t or \xNN (each byte, upper-case hexadecimal),
// and every byte that is not part of valid UTF-8 as \xNN. Everything else,
// a backslash included, stays as it is.
inline std::string VisibleText(std::string_view text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const size_t length = visible_text_detail::Utf8Length(text, at);
    const bool control =
        c < 0x20 || c == 0x7F || (c == 0xC2 && length == 2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
    if (length != 0 && !control) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    const size_t bytes = length == 0 ? 1 : length;
    for (size_t i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(text[at + i]);
      if (b == '\n') {
        out += "\\n";
      } else if (b == '\r') {
        out += "\\r";
      } else if (b == '\t') {
        out += "\\t";
      } else {
        out += "\\x";
        out += Hex[b >> 4];
        out += Hex[b & 0x0F];
      }
    }
    at += bytes;
  }
  return out;
}

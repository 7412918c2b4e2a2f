/*
 * Works byte by byte, so the bytes of UTF-8 characters pass through unchanged.
 */
#include "engine/dxl/DxlMarkup.h"

void AppendMarkupText(std::string* out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"':
        if (attribute) *out += "&quot;"; else *out += c;
        break;
      case '\n':
        if (attribute) *out += "&#10;"; else *out += c;
        break;
      // Escaped in element content too: an XML parser reads a bare CR, or CR LF, back as LF.
      case '\r': *out += "&#13;"; break;
      case '\t':
        if (attribute) *out += "&#9;"; else *out += c;
        break;
      default: *out += c;
    }
  }
}

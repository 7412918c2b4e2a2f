// Arbitrary bytes through VisibleText, the escaping of every line the
// programs write from outside text: what comes out holds no control
// character, is valid UTF-8, and escaping it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/VisibleText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string shown = VisibleText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (size_t at = 0; at < shown.size();) {
    const size_t length = visible_text_detail::Utf8Length(shown, at);
    const auto lead = static_cast<unsigned char>(shown[at]);
    if (length == 0 || lead < 0x20 || lead == 0x7F) __builtin_trap();
    if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(shown[at + 1]) < 0xA0) __builtin_trap();
    at += length;
  }
  if (VisibleText(shown) != shown) __builtin_trap();
  return 0;
}

// Content the importer keeps as DXL text is written back as markup: text
// and attribute values escaped so that the kept text reads as XML again.
#pragma once

#include <string>
#include <string_view>

// Appends text escaped for element content, or for a double-quoted
// attribute value (which also escapes quotes, tabs and line ends).
void AppendMarkupText(std::string* out, std::string_view text, bool attribute);

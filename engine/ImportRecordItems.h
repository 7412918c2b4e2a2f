// The items in which a design note records the DXL import that brought it
// in (EngineImportRecord.cpp). They are the engine's own: every import
// writes them afresh, so a design that goes out and back in leaves them out.
#pragma once

#include <string_view>

constexpr const char* ImportDigestItem = "$DxlDigest";
constexpr const char* ImportSignedItem = "$DxlSigned";
constexpr const char* ImportItemsItem = "$DxlItems";

inline bool IsImportRecordItem(std::string_view name) {
  return name == ImportDigestItem || name == ImportSignedItem || name == ImportItemsItem;
}

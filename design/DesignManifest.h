// The design manifest: a name, a version and up to 256 design sets of up to
// 256 design elements each. Each level owns the next.
#pragma once

#include <cstdint>
#include <memory>

constexpr int MaxDesignSets = 256;
constexpr int MaxDesignElements = 256;

// The longest values the records hold, in characters.
constexpr int MaxManifestNameLength = 59;
constexpr int MaxManifestVersionLength = 29;
constexpr int MaxElementUnidLength = 32;
constexpr int MaxElementUrlLength = 255;
// A SHA256 value: the digest of the element's DXL in hexadecimal digits.
constexpr int ElementDigestLength = 64;

// Element types, by the number a TYPE value gives.
namespace ElementType {
constexpr int32_t None = 0;
constexpr int32_t Page = 1;
constexpr int32_t View = 2;
constexpr int32_t Form = 3;
constexpr int32_t Subform = 4;
constexpr int32_t Frameset = 5;
constexpr int32_t Agent = 6;
constexpr int32_t ImageResource = 7;
constexpr int32_t SharedField = 8;
constexpr int32_t SharedAction = 9;
constexpr int32_t Library = 10;
constexpr int32_t Folder = 11;
constexpr int32_t Outline = 12;
constexpr int32_t DbIcon = 13;
constexpr int32_t SharedColumn = 14;
constexpr int32_t HelpAbout = 15;
constexpr int32_t HelpUsing = 16;
}  // namespace ElementType

// Element options.
constexpr uint32_t ElementOptionSign = 0x0001;
constexpr uint32_t ElementOptionRequireUnidMatch = 0x0002;

struct DesignElement {
  char Name[60] = {};
  char Unid[33] = {};
  char Url[256] = {};
  // The SHA256 value in lower-case digits; "" when the manifest gives none.
  char Sha256[ElementDigestLength + 1] = {};
  int32_t Type = 0;
  uint32_t Options = 0;
};

struct DesignSet {
  char Name[60] = {};
  std::unique_ptr<DesignElement> Elements[MaxDesignElements];
};

struct DesignManifest {
  char Name[60] = {};
  std::unique_ptr<DesignSet> Sets[MaxDesignSets];
  char Version[30] = {};
};

// The type number of an upper-case TYPE value, 0 when it names none.
int32_t ElementTypeFromName(const char* upperName);
// The TYPE name of a type number: "" for 0 and for a number outside the table.
const char* ElementTypeName(int32_t type);
// The note class an element type is searched under (0x7FFF: any).
uint16_t ElementNoteClass(int32_t type);
// Whether an element of the type is searched for before and after its import.
bool ElementIsLookedFor(int32_t type);

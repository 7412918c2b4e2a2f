// The design manifest: a name, a version and up to 256 design sets of up to
// 256 design elements each. The manifest owns its sets, a set its elements,
// and every text of them is kept once in the manifest's ManifestTexts: an
// element costs its own texts and a few words, whatever the limits allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// Terminated texts kept for as long as this lives, packed in blocks that
// never move.
class ManifestTexts {
 public:
  ManifestTexts() = default;
  ManifestTexts(const ManifestTexts&) = delete;
  ManifestTexts& operator=(const ManifestTexts&) = delete;

  // A terminated copy of the length bytes at text; "" itself when length is 0.
  const char* Keep(const char* text, size_t length);

 private:
  std::vector<std::unique_ptr<char[]>> Blocks_;
  char* Next_ = nullptr;  // where the next text goes in the last block
  size_t Free_ = 0;       // the bytes left there
};

// Every text is terminated and never null: "" when the manifest gives none.
struct DesignElement {
  const char* Name = "";
  const char* Unid = "";
  const char* Url = "";
  // The SHA256 value in lower-case digits.
  const char* Sha256 = "";
  int32_t Type = 0;
  uint32_t Options = 0;
};

struct DesignSet {
  const char* Name = "";
  std::vector<DesignElement> Elements;  // at most MaxDesignElements
};

struct DesignManifest {
  const char* Name = "";
  const char* Version = "";
  std::vector<DesignSet> Sets;  // at most MaxDesignSets
  ManifestTexts Texts;          // the texts of all of the above
};

// The type number of an upper-case TYPE value, 0 when it names none.
int32_t ElementTypeFromName(const char* upperName);
// The TYPE name of a type number: "" for 0 and for a number outside the table.
const char* ElementTypeName(int32_t type);
// The note class an element type is searched under (0x7FFF: any).
uint16_t ElementNoteClass(int32_t type);
// Whether an element of the type is searched for before and after its import.
bool ElementIsLookedFor(int32_t type);

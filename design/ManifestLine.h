// One line of a design manifest, classified by itself without regard to the
// lines around it. Building one never fails: a bad line is kind 0 or 10.
#pragma once

#include <cstdint>

#include "design/DesignManifest.h"

// What a line is.
namespace LineKind {
constexpr int32_t Unrecognised = 0;
constexpr int32_t ManifestOpen = 1;
constexpr int32_t SetOpen = 2;
constexpr int32_t ElementOpen = 3;
constexpr int32_t ManifestClose = 4;
constexpr int32_t SetClose = 5;
constexpr int32_t ElementClose = 6;
constexpr int32_t Text = 7;
constexpr int32_t Declaration = 8;
constexpr int32_t Comment = 9;
constexpr int32_t PermanentError = 10;
}  // namespace LineKind

// The longest line the parser takes, in bytes, once control bytes are dropped.
constexpr int MaxManifestLineBytes = 259;

class ManifestLine {
 public:
  // line: one line without its line end, control bytes already dropped.
  explicit ManifestLine(const char* line);

  int32_t Kind = LineKind::Unrecognised;
  int32_t Type = ElementType::None;
  // Each text is terminated, "" when the line has none; the bytes after its
  // end are not set (a line is made for every line of a manifest).
  char Name[MaxManifestNameLength + 1];
  char Text[MaxElementUrlLength + 1];
  char Version[MaxManifestVersionLength + 1];
  char Unid[MaxElementUnidLength + 1];
  bool Sign = false;
  bool UnidMatchRequired = false;
  // The SHA256 value in lower-case digits, "" when absent; a value that is
  // not 64 hexadecimal digits makes the line kind 10 with DigestMalformed.
  char Sha256[ElementDigestLength + 1];
  bool DigestMalformed = false;
  // A line refused because a value is over its limit names the value here
  // ("NAME value", "URL", ...) with the limit; otherwise nullptr and 0.
  const char* OverlongValue = nullptr;
  int32_t OverlongLimit = 0;

 private:
  void ReadClosingTag(const char* name);
  void ReadOpeningTag(const char* name);
  // Reads one NAME="value" at p; returns where the next one starts, or
  // nullptr once the line is found to be kind 10.
  const char* ReadAttribute(const char* p);
  bool StoreValue(const char* value, int length, char* field, int limit, const char* what, bool upper);
};

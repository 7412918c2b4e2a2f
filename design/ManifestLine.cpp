// Classifying one manifest line: text, declaration, comment, or one of the
// three tags opened or closed with its attributes.
#include "design/ManifestLine.h"

#include "design/ElementDigest.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Only a to z change: manifest texts are single-byte and never re-encoded.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the length characters at text, in upper case, are word exactly.
bool UpperEquals(const char* text, size_t length, std::string_view word) {
  if (word.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (UpperAscii(text[i]) != word[i]) return false;
  }
  return true;
}

// Which bytes end a run of the text: the stops and the text's end.
template <char... Stops>
constexpr std::array<bool, 256> StopBytes = [] {
  std::array<bool, 256> stops{};
  stops[0] = true;
  ((stops[static_cast<unsigned char>(Stops)] = true), ...);
  return stops;
}();

// The length of the text at p up to its first stop byte, or its end. The
// runs are a few bytes long: a look-up a byte costs less than strcspn's set-up.
template <char... Stops>
size_t LengthUpTo(const char* p) {
  const char* q = p;
  while (!StopBytes<Stops...>[static_cast<unsigned char>(*q)]) ++q;
  return static_cast<size_t>(q - p);
}

// A tag name runs up to a space, ">" or the end of the line.
size_t TagNameLength(const char* name) { return LengthUpTo<' ', '>'>(name); }

// Whether the word.size() bytes at text are word, a word of eight to sixteen
// upper-case letters, in any letter case. Two words of eight bytes are
// compared with bit 5 cleared: that makes a to z upper case and no other
// byte an upper-case letter.
bool SameLetters(const char* text, std::string_view word) {
  constexpr uint64_t Fold = 0xDFDFDFDFDFDFDFDFull;
  const size_t last = word.size() - sizeof(uint64_t);
  uint64_t head, tail, wordHead, wordTail;
  std::memcpy(&head, text, sizeof head);
  std::memcpy(&tail, text + last, sizeof tail);
  std::memcpy(&wordHead, word.data(), sizeof wordHead);
  std::memcpy(&wordTail, word.data() + last, sizeof wordTail);
  return (head & Fold) == wordHead && (tail & Fold) == wordTail;
}

int32_t TagKind(const char* name, size_t length, int32_t manifest, int32_t set, int32_t element) {
  // The three names differ in length: one comparison at most.
  switch (length) {
    case 14:
      return SameLetters(name, "DESIGNMANIFEST") ? manifest : LineKind::PermanentError;
    case 9:
      return SameLetters(name, "DESIGNSET") ? set : LineKind::PermanentError;
    case 13:
      return SameLetters(name, "DESIGNELEMENT") ? element : LineKind::PermanentError;
    default:
      return LineKind::PermanentError;
  }
}

}  // namespace

ManifestLine::ManifestLine(const char* line) {
  Name[0] = Text[0] = Version[0] = Unid[0] = Sha256[0] = '\0';
  const char* p = line;
  while (*p == ' ') ++p;
  if (*p == '\0') return;

  if (*p != '<') {
    size_t length = std::strlen(p);
    if (length > static_cast<size_t>(MaxElementUrlLength)) {
      Kind = LineKind::PermanentError;
      OverlongValue = "URL";
      OverlongLimit = MaxElementUrlLength;
      return;
    }
    std::memcpy(Text, p, length);
    Text[length] = '\0';
    Kind = LineKind::Text;
    return;
  }

  switch (p[1]) {
    case '\0':
      Kind = LineKind::PermanentError;
      return;
    case '?':
      Kind = LineKind::Declaration;
      return;
    case '!':
      Kind = p[2] == 'D' ? LineKind::Declaration : p[2] == '-' ? LineKind::Comment : LineKind::Unrecognised;
      return;
    case '/':
      ReadClosingTag(p + 2);
      return;
    default:
      ReadOpeningTag(p + 1);
      return;
  }
}

void ManifestLine::ReadClosingTag(const char* name) {
  // Nothing after the name matters, not even a missing ">".
  Kind = TagKind(name, TagNameLength(name), LineKind::ManifestClose, LineKind::SetClose, LineKind::ElementClose);
}

void ManifestLine::ReadOpeningTag(const char* name) {
  size_t length = TagNameLength(name);
  int32_t kind = TagKind(name, length, LineKind::ManifestOpen, LineKind::SetOpen, LineKind::ElementOpen);
  if (kind == LineKind::PermanentError) {
    Kind = kind;
    return;
  }
  const char* p = name + length;
  for (;;) {
    if (*p == '>') {
      Kind = kind;
      return;
    }
    // An opening tag ends with ">" on its own line.
    if (*p == '\0') break;
    p = ReadAttribute(p);
    if (p == nullptr) break;
  }
  Kind = LineKind::PermanentError;
}

const char* ManifestLine::ReadAttribute(const char* p) {
  while (*p == ' ') ++p;
  const char* attribute = p;
  size_t attributeLength = LengthUpTo<'=', ' ', '>'>(p);
  p += attributeLength;
  // No space may stand on either side of "=", nor before ">": both leave an
  // empty name that no "=" follows.
  if (*p != '=') return nullptr;
  ++p;
  if (*p != '"') return nullptr;
  ++p;
  const char* value = p;
  int length = static_cast<int>(LengthUpTo<'"', '>'>(value));
  if (value[length] != '"') return nullptr;

  if (UpperEquals(attribute, attributeLength, "NAME")) {
    if (!StoreValue(value, length, Name, MaxManifestNameLength, "NAME value", false)) return nullptr;
  } else if (UpperEquals(attribute, attributeLength, "VERSION")) {
    if (!StoreValue(value, length, Version, MaxManifestVersionLength, "VERSION value", true)) return nullptr;
  } else if (UpperEquals(attribute, attributeLength, "UNID")) {
    if (!StoreValue(value, length, Unid, MaxElementUnidLength, "UNID value", true)) return nullptr;
  } else if (UpperEquals(attribute, attributeLength, "SIGN")) {
    Sign = length == 1 && value[0] == '1';
  } else if (UpperEquals(attribute, attributeLength, "REQUNIDMATCH")) {
    UnidMatchRequired = length == 1 && value[0] == '1';
  } else if (UpperEquals(attribute, attributeLength, "SHA256")) {
    if (!ReadDigestValue(value, static_cast<size_t>(length), Sha256)) {
      DigestMalformed = true;
      return nullptr;
    }
  } else if (UpperEquals(attribute, attributeLength, "TYPE")) {
    // No type name is longer than 15 characters.
    char upper[16];
    if (length >= static_cast<int>(sizeof(upper))) return nullptr;
    for (int i = 0; i < length; ++i) upper[i] = UpperAscii(value[i]);
    upper[length] = '\0';
    Type = ElementTypeFromName(upper);
    if (Type == ElementType::None) return nullptr;
  }
  return value + length + 1;
}

bool ManifestLine::StoreValue(const char* value, int length, char* field, int limit, const char* what, bool upper) {
  if (length > limit) {
    OverlongValue = what;
    OverlongLimit = limit;
    return false;
  }
  if (upper) {
    for (int i = 0; i < length; ++i) field[i] = UpperAscii(value[i]);
  } else {
    std::memcpy(field, value, static_cast<size_t>(length));
  }
  field[length] = '\0';
  return true;
}

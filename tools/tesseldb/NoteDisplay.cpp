/*
 * Turns stored notes and items into text for the listing commands. ItemValueText picks a decoder
 * by item type; a decoder that finds bytes of the wrong shape reports failure, and the value is
 * then shown as hexadecimal instead of raising an error. Lists of numbers and of times share one
 * walker, which takes the formatter of a single entry as a function pointer. Title and signer go
 * through a lookup by name followed by the first entry of the item found. The functions keep no
 * state between calls.
 */
#include "tools/tesseldb/NoteDisplay.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/EngineAdmin.h"

namespace {

// Compares names without regard to case and returns the first match. The pointer refers into
// note.Items, so it must not outlive the note or a change to its items.
const store::StoredItem* Find(const store::StoredNote& note, const char* name) {
  for (const auto& item : note.Items)
    if (strcasecmp(item.Name.c_str(), name) == 0) return &item;
  return nullptr;
}

// A list that does not decode or has no entries gives ""; the bytes of other types are returned as
// they stand.
std::string FirstEntry(const store::StoredItem& item) {
  if (item.Type == ItemType::TextList) {
    std::vector<std::string> entries;
    if (admin::DecodeTextList(item.Value, &entries) && !entries.empty()) return entries[0];
    return std::string();
  }
  return std::string(item.Value.begin(), item.Value.end());
}

uint32_t Le32(const unsigned char* p) {
  // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string Number(const unsigned char* p) {
  double value = 0;
  // Copied because p may be unaligned: list entries start 4 bytes into the value.
  memcpy(&value, p, sizeof value);
  char text[64];
  snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string Time(const unsigned char* p) {
  TimeDate time{{Le32(p), Le32(p + 4)}};
  return admin::TimeText(time);
}

std::string Hex(const std::vector<unsigned char>& bytes, size_t limit) {
  std::string out;
  char pair[4];
  // The test comes before the append, so a long value ends up just over limit, which makes
  // ItemValueText add its tail. With limit 10 the text grows 2, 5, 8, 11 and stops.
  for (size_t i = 0; i < bytes.size() && out.size() <= limit; ++i) {
    snprintf(pair, sizeof pair, "%s%02X", i == 0 ? "" : " ", bytes[i]);
    out += pair;
  }
  return out;
}

// A list value: uint16 count, uint16 ranges, then count entries of width
// bytes and ranges pairs of them (shown as "low - high").
bool ListEntries(const std::vector<unsigned char>& value, size_t width, std::string (*format)(const unsigned char*),
                 std::string* out) {
  if (value.size() < 4) return false;
  size_t count = value[0] | (value[1] << 8);
  size_t ranges = value[2] | (value[3] << 8);
  // The exact size is required before any entry is read, which keeps the loop inside the value.
  // Two entries and one range of width 8 need 4 + (2 + 2) * 8 = 36 bytes.
  if (value.size() != 4 + (count + 2 * ranges) * width) return false;
  out->clear();
  const unsigned char* entry = value.data() + 4;
  for (size_t i = 0; i < count + ranges; ++i) {
    if (i > 0) *out += "; ";
    *out += format(entry);
    entry += width;
    // From index count on, an entry is the low end of a range, and its high end follows directly.
    if (i >= count) {
      *out += " - " + format(entry);
      entry += width;
    }
  }
  return true;
}

bool AttachedFile(const std::vector<unsigned char>& value, std::string* out) {
  admin::AttachedFile file;
  if (!admin::DecodeAttachedFile(value, &file)) return false;
  *out = "file " + file.Name + ", " + std::to_string(file.Size) + " bytes, modified " + admin::TimeText(file.Modified);
  return true;
}

}  // namespace

std::string UnidText(const UniversalId& unid) {
  char text[40];
  // The second word of each pair goes first, as the more significant half.
  snprintf(text, sizeof text, "%08X%08X%08X%08X", unid.File[1], unid.File[0], unid.Note[1], unid.Note[0]);
  return text;
}

std::string NoteTitle(const store::StoredNote& note) {
  const store::StoredItem* title = Find(note, "$TITLE");
  return title == nullptr ? std::string() : FirstEntry(*title);
}

std::string NoteSigner(const store::StoredNote& note) {
  const store::StoredItem* signer = Find(note, "$Signer");
  return signer == nullptr ? std::string() : FirstEntry(*signer);
}

std::string ItemTypeName(uint16_t type) {
  switch (type) {
    case ItemType::Text: return "text";
    case ItemType::TextList: return "textlist";
    case ItemType::Number: return "number";
    case ItemType::NumberRange: return "numberlist";
    case ItemType::Time: return "datetime";
    case ItemType::TimeRange: return "datetimelist";
    case ItemType::Formula: return "formula";
    case ItemType::AssistantInfo: return "assistinfo";
    case ItemType::Raw: return "raw";
    case ItemType::Object: return "object";
    default: {
      char text[16];
      snprintf(text, sizeof text, "0x%04X", type);
      return text;
    }
  }
}

std::string ItemFlagsText(uint16_t flags) {
  static const struct {
    uint16_t Bit;
    const char* Name;
  } Names[] = {{ItemFlagSummary, "summary"}, {ItemFlagSign, "sign"},       {ItemFlagSeal, "seal"},
               {ItemFlagReadWriters, "authors"}, {ItemFlagNames, "names"},   {ItemFlagProtected, "protected"},
               {ItemFlagReaders, "readers"}, {ItemFlagPlaceholder, "placeholder"}};
  std::string out;
  uint16_t rest = flags;
  for (const auto& n : Names) {
    if ((flags & n.Bit) == 0) continue;
    // Named bits are removed from rest, so what remains is shown as one hexadecimal number and no
    // set flag is lost.
    rest = static_cast<uint16_t>(rest & ~n.Bit);
    if (!out.empty()) out += ' ';
    out += n.Name;
  }
  if (rest != 0) {
    char text[16];
    snprintf(text, sizeof text, "%s0x%04X", out.empty() ? "" : " ", rest);
    out += text;
  }
  return out;
}

std::string ItemValueText(const store::StoredItem& item, size_t limit) {
  std::string text;
  bool known = true;
  switch (item.Type) {
    case ItemType::Text:
      text.assign(item.Value.begin(), item.Value.end());
      break;
    case ItemType::TextList: {
      std::vector<std::string> entries;
      known = admin::DecodeTextList(item.Value, &entries);
      for (size_t i = 0; known && i < entries.size(); ++i) text += (i > 0 ? "; " : "") + entries[i];
      break;
    }
    case ItemType::Number:
      known = item.Value.size() == 8;
      if (known) text = Number(item.Value.data());
      break;
    case ItemType::Time:
      known = item.Value.size() == 8;
      if (known) text = Time(item.Value.data());
      break;
    case ItemType::NumberRange:
      known = ListEntries(item.Value, 8, &Number, &text);
      break;
    case ItemType::TimeRange:
      known = ListEntries(item.Value, 8, &Time, &text);
      break;
    case ItemType::Formula:
      // A formula shows the source it was compiled from; without one its bytes.
      known = admin::FormulaSource(item.Value, &text);
      break;
    case ItemType::Object:
      known = AttachedFile(item.Value, &text);
      break;
    default:
      known = false;
  }
  // Replaces whatever the case left in text, so a failed decoder needs no cleanup.
  if (!known) text = Hex(item.Value, limit);
  if (text.size() > limit) {
    char tail[48];
    // The count is the size of the stored value in bytes, not the length of the text that was cut.
    snprintf(tail, sizeof tail, "... (%zu bytes)", item.Value.size());
    text = text.substr(0, limit) + tail;
  }
  return text;
}

bool ParseNoteId(const std::string& text, NoteId* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // The base is chosen here, so "0x1A" gives 26 and "010" gives 10, not octal 8. A bare "0x" is
  // read as decimal and refused at the "x".
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  unsigned long long value = strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // strtoull accepts a minus sign and wraps the result, hence the test for "-". A number too large
  // for it comes back as its maximum, which the range test refuses.
  if (end == nullptr || *end != '\0' || value > 0xFFFFFFFFull || text[hex ? 2 : 0] == '-') return false;
  *out = static_cast<NoteId>(value);
  return true;
}

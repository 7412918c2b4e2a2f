/*
 * Writes a stored note as a DXL document meant to be read back to the same items. WriteDxlNote
 * chooses the root element, then AppendItem gives each item the most readable markup that holds
 * its exact value, and falls back to base64 raw data when AppendValue finds none. Numbers, times,
 * text lists and formulas are converted back and compared, and markup whose reading is less
 * certain goes through the real parser in ReadsBackAs. The document is built in a local string and
 * reaches the caller only when every item could be written.
 */
#include "engine/dxl/DxlWriter.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/dxl/DxlElements.h"
#include "engine/dxl/DxlFormulas.h"
#include "engine/dxl/DxlInput.h"
#include "engine/dxl/DxlMarkup.h"
#include "engine/dxl/DxlParser.h"
#include "engine/dxl/DxlValues.h"
#include "engine/formula/FormulaImage.h"
#include "engine/store/FileObject.h"
#include "engine/store/TextList.h"
#include "engine/store/TimeDates.h"
#include "platform/VisibleText.h"

namespace {

constexpr const char* Namespace = "urn:quorvane:dxl";
constexpr const char* KeptPrefix = "$DXL_";

// Names match without regard to case, and the first match wins. The pointer leads into the note's
// own items, so it holds only while they are unchanged.
const store::StoredItem* FindItem(const store::StoredNote& note, const char* name) {
  for (const auto& item : note.Items)
    if (strcasecmp(item.Name.c_str(), name) == 0) return &item;
  return nullptr;
}

// A missing item and one of another type both give an empty string, so callers cannot tell them
// from an empty text.
std::string TextOf(const store::StoredItem* item) {
  if (item == nullptr || item->Type != ItemType::Text) return std::string();
  return std::string(item->Value.begin(), item->Value.end());
}

// The root element: the design element whose attributes make only items the
// note has ("$TITLE" comes from name only when it is given; "$Flags" and an
// agent's "$AssistInfo" always), else the raw note of the class.
struct Root {
  std::string Element;
  // Empty for a design element. Empty together with the element "note" marks a class without a
  // name, which WriteDxlNote refuses.
  std::string NoteClass;  // for <note class='...'>
};

const char* ClassWord(uint16_t noteClass) {
  // Bits outside the class mask are ignored; a value that combines several classes matches no case
  // and gives null.
  switch (noteClass & NoteClass::All) {
    case NoteClass::Document: return "document";
    case NoteClass::Info: return "helpaboutdocument";
    case NoteClass::Form: return "form";
    case NoteClass::View: return "view";
    case NoteClass::Icon: return "icon";
    case NoteClass::HelpIndex: return "helpindex";
    case NoteClass::Help: return "helpusingdocument";
    case NoteClass::Filter: return "filter";
    case NoteClass::Field: return "sharedfield";
    case NoteClass::Replformula: return "replicationformula";
    default: return nullptr;
  }
}

Root ChooseRoot(const store::StoredNote& note) {
  const char* element = DxlDesignElementOf(note);
  const char* word = ClassWord(note.Class);
  const uint16_t noteClass = note.Class & NoteClass::All;
  // These two are returned before the item checks below; DxlDesignElementOf has a name for both,
  // so element is not null here.
  if (noteClass == NoteClass::Info || noteClass == NoteClass::Help) return {element, ""};
  const DxlElementKind* kind = element != nullptr ? FindDxlElement(element) : nullptr;
  // Reading such an element would add an item the note lacks, so the raw form is used. An agent
  // without "$AssistInfo", for example, is written as <note class="filter">.
  if (kind == nullptr || (kind->Flags != nullptr && FindItem(note, "$Flags") == nullptr) ||
      (std::string_view(element) == "agent" && FindItem(note, "$AssistInfo") == nullptr))
    return {"note", word != nullptr ? word : ""};
  return {element, ""};
}

// Text XML carries as it is (valid UTF-8 without the characters XML 1.0
// excludes); the others go as <nonxmlchar/>, which content allows.
bool IsXmlCharacter(std::string_view text, size_t at, size_t length) {
  // The length must be that of a valid UTF-8 sequence at this place, as Utf8Length returns it; the
  // bytes are not checked again.
  const auto c = static_cast<unsigned char>(text[at]);
  if (length == 1) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
  // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
  return !(length == 3 && c == 0xEF && static_cast<unsigned char>(text[at + 1]) == 0xBF &&
           static_cast<unsigned char>(text[at + 2]) >= 0xBE);
}

// The inverse of the encoding in AppendCharacterCode: E2 82 AC gives 0x20AC, that is 8364. It
// relies on a sequence already found valid.
uint32_t CodePoint(std::string_view text, size_t at, size_t length) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[at + i])); };
  if (length == 1) return b(0);
  if (length == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (length == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// The content of a <text> or <formula>: false when the text is not UTF-8.
bool AppendContent(std::string* out, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = visible_text_detail::Utf8Length(text, at);
    // What was appended before the bad byte stays in the output, so callers pass a scratch string
    // and drop it on failure.
    if (length == 0) return false;
    if (text[at] == '\n') {
      *out += "<break/>";
    } else if (!IsXmlCharacter(text, at, length)) {
      *out += "<nonxmlchar value=\"" + std::to_string(CodePoint(text, at, length)) + "\"/>";
    } else {
      AppendMarkupText(out, text.substr(at, length), false);
    }
    at += length;
  }
  return true;
}

// An attribute value: UTF-8 of characters XML carries.
bool AppendAttribute(std::string* out, const char* name, std::string_view value) {
  // The whole value is checked before anything is appended, so a refused attribute leaves the
  // output unchanged. An attribute cannot hold an element, so there is no <nonxmlchar/> to fall
  // back on.
  for (size_t at = 0; at < value.size();) {
    const size_t length = visible_text_detail::Utf8Length(value, at);
    if (length == 0 || !IsXmlCharacter(value, at, length)) return false;
    at += length;
  }
  *out += ' ';
  *out += name;
  *out += "=\"";
  AppendMarkupText(out, value, true);
  *out += '"';
  return true;
}

void AppendBase64(std::string* out, const std::vector<unsigned char>& bytes) {
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Counts the characters on the current line. A full line is 19 groups, or 57 bytes, and a line
  // break follows only when more bytes remain.
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Missing bytes of the last group count as zero, which DecodeBase64 insists on: the single
    // byte 4D becomes "TQ==".
    const uint32_t n = (static_cast<uint32_t>(bytes[i]) << 16) |
                       (i + 1 < bytes.size() ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    *out += Alphabet[(n >> 18) & 63];
    *out += Alphabet[(n >> 12) & 63];
    *out += i + 1 < bytes.size() ? Alphabet[(n >> 6) & 63] : '=';
    *out += i + 2 < bytes.size() ? Alphabet[n & 63] : '=';
    // Lines of 76 characters, so that a change shows as the lines it touches.
    if ((column += 4) == 76 && i + 3 < bytes.size()) {
      *out += '\n';
      column = 0;
    }
  }
}

void AppendRaw(std::string* out, const store::StoredItem& item) {
  char type[40];
  snprintf(type, sizeof type, "<rawitemdata type=\"%04X\">", item.Type);
  *out += type;
  // More than 57 bytes need more than one line, so the data then starts on a line of its own.
  // DecodeBase64 skips the whitespace.
  if (item.Value.size() > 57) *out += '\n';
  AppendBase64(out, item.Value);
  *out += "</rawitemdata>";
}

double ReadNumber(const unsigned char* p) {
  double value = 0;
  // Copied because the bytes inside an item need not be aligned for a double. The caller makes
  // sure that 8 of them are there.
  memcpy(&value, p, sizeof value);
  return value;
}

// A number as the shortest text that reads back to its very bits.
bool NumberText(const unsigned char* p, std::string* text) {
  const double value = ReadNumber(p);
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return false;
  text->assign(buffer, end);
  double back = 0;
  // Comparing bytes is stricter than comparing numbers: it keeps -0.0 apart from 0.0, and a NaN
  // whose bits are not restored is refused.
  return ParseDxlNumber(*text, &back) && memcmp(&back, &value, sizeof value) == 0;
}

// A time as "YYYYMMDDTHHMMSS,hhZ", when it reads back to the same value.
bool TimeText(const unsigned char* p, std::string* text) {
  TimeDate time;
  memcpy(&time, p, sizeof time);
  const std::string shown = store::TimeText(time);  // "2026-12-18 09:37:40 UTC"
  // Only the 23-character form shown above has its digits at the offsets used below; any other
  // text is refused.
  if (shown.size() != 23 || shown[4] != '-') return false;
  char buffer[32];
  // The shown text stops at whole seconds, so the hundredths come from the value itself. The
  // example gives "20261218T093740,25Z" when Words[0] ends in 25.
  snprintf(buffer, sizeof buffer, "%.4s%.2s%.2sT%.2s%.2s%.2s,%02uZ", shown.c_str(), shown.c_str() + 5,
           shown.c_str() + 8, shown.c_str() + 11, shown.c_str() + 14, shown.c_str() + 17, time.Words[0] % 100);
  *text = buffer;
  TimeDate back{};
  // A value that holds more than this text can say fails the comparison, and the item is then
  // written another way.
  return ParseDxlDateTime(*text, &back) && memcmp(&back, &time, sizeof time) == 0;
}

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// <numberlist> or <datetimelist>: the entries, then the pairs.
bool AppendRangeList(std::string* out, const store::StoredItem& item, bool numbers) {
  const auto& v = item.Value;
  if (v.size() < 4) return false;
  const size_t count = Le16(v.data()), ranges = Le16(v.data() + 2);
  // The size must match exactly, as the loop below reads by count alone. Two entries and one pair
  // need 4 + 8 * (2 + 2) = 36 bytes.
  if (v.size() != 4 + 8 * (count + 2 * ranges)) return false;
  const char* list = numbers ? "numberlist" : "datetimelist";
  const char* entry = numbers ? "number" : "datetime";
  std::string text, body;
  // Entries and pair halves lie back to back, so one loop reads both. With count 2 and one range,
  // entry 2 opens the pair and entry 3 closes it.
  for (size_t i = 0; i < count + 2 * ranges; ++i) {
    const unsigned char* p = v.data() + 4 + 8 * i;
    // One entry without an exact text refuses the whole list, before anything has reached the
    // output.
    if (!(numbers ? NumberText(p, &text) : TimeText(p, &text))) return false;
    if (i >= count && (i - count) % 2 == 0) body += numbers ? "<numberpair>" : "<datetimepair>";
    body += std::string("<") + entry + ">" + text + "</" + entry + ">";
    if (i >= count && (i - count) % 2 == 1) body += numbers ? "</numberpair>" : "</datetimepair>";
  }
  *out += std::string("<") + list + (body.empty() ? "/>" : ">" + body + "</" + list + ">");
  return true;
}

// Captures what the parser makes of a piece of DXL, to see whether markup
// reads back to the item it came from.
class CaptureSink : public DxlNoteSink {
 public:
  NotesStatus Accept(DxlNote& note) override {
    Items.insert(Items.end(), note.Items.begin(), note.Items.end());
    return 0;
  }
  // Takes a part the way DxlStoreWriter does: the attribute items remain in the note until Accept,
  // so copying them here as well would count them twice.
  NotesStatus Spill(DxlNote& note) override {
    Items.insert(Items.end(), note.Items.begin() + static_cast<std::ptrdiff_t>(note.AttributeItems),
                 note.Items.end());
    return 0;
  }
  std::vector<store::StoredItem> Items;
};

// Feeds a string to DxlInput through its read callback. It holds only a view, so the string must
// live until parsing is over.
struct MemoryInput {
  std::string_view Text;
  size_t At = 0;
  static uint32_t Read(unsigned char* buffer, uint32_t length, void* context) {
    auto* self = static_cast<MemoryInput*>(context);
    // Gives what is left when less than a full buffer remains, and 0 at the end. At never passes
    // the size, so the subtraction cannot wrap.
    const size_t n = std::min<size_t>(length, self->Text.size() - self->At);
    memcpy(buffer, self->Text.data() + self->At, n);
    self->At += n;
    return static_cast<uint32_t>(n);
  }
};

// Whether the markup, standing where it is written (a note's child, or an
// item's value), is read back to exactly this item.
bool ReadsBackAs(const std::string& markup, const store::StoredItem& item, bool ofNote) {
  std::string document = std::string("<note class=\"form\" xmlns=\"") + Namespace + "\">";
  if (ofNote) {
    document += markup;
  } else {
    // The name is a dummy, which is why names are compared only for a note's child.
    document += "<item name=\"x\">" + markup + "</item>";
  }
  document += "</note>";
  MemoryInput memory{document};
  DxlInput input(&MemoryInput::Read, &memory);
  DxlLog log;
  log.Reset(false);
  CaptureSink sink;
  NotesStatus status = 0;
  // A complete parse for each call. It must end without errors and give exactly one item; markup
  // that makes none, or several, does not stand for this item.
  if (ParseDxl(input, DxlParseOptions{}, log, sink, &status) != DxlParseResult::Read || log.Errors() != 0 ||
      sink.Items.size() != 1)
    return false;
  const store::StoredItem& back = sink.Items[0];
  // The wrapping carries no flag attributes, so the item read back must have no flags either.
  // AppendItem writes the real flags itself.
  return back.Type == item.Type && back.Value == item.Value && back.Flags == 0 &&
         (!ofNote || back.Name == item.Name);
}

// A cheap test that spares most texts the parse in ReadsBackAs. It proves nothing about the rest
// of the value.
bool LooksLikeMarkup(const store::StoredItem& item) {
  return item.Type == ItemType::Text && !item.Value.empty() && item.Value[0] == '<';
}

// A note's child the importer kept as "$DXL_<name>", as the child it was.
bool KeptChild(const store::StoredItem& item, std::string* markup) {
  // An item with flags does not qualify, because a bare child element has nowhere to put them.
  if (item.Flags != 0 || !LooksLikeMarkup(item) || item.Name.compare(0, strlen(KeptPrefix), KeptPrefix) != 0)
    return false;
  const std::string child = item.Name.substr(strlen(KeptPrefix));
  // These children are read for what they are, an agent's <schedule> too.
  if (child == "noteinfo" || child == "item" || child == "schedule") return false;
  markup->assign(item.Value.begin(), item.Value.end());
  const std::string open = "<" + child;
  // The text must open with the child's own tag. The length test guards the read of the character
  // after it.
  if (markup->compare(0, open.size(), open) != 0 || markup->size() == open.size()) return false;
  const char next = (*markup)[open.size()];
  // The character after the name must end it: for "$DXL_ab" the text "<ab>" qualifies and "<abc>"
  // does not.
  return (next == ' ' || next == '>' || next == '/') && ReadsBackAs(*markup, item, true);
}

// Returns false, with the output unchanged, when the value has no exact readable form. The caller
// then writes raw data.
bool AppendValue(std::string* out, const store::StoredItem& item) {
  const std::string_view bytes(reinterpret_cast<const char*>(item.Value.data()), item.Value.size());
  std::string text;
  switch (item.Type) {
    case ItemType::Text: {
      // The importer keeps some pieces of DXL as text, so a value starting with "<" is first tried
      // as markup. If it does not read back exactly, it is escaped below like any other text.
      if (LooksLikeMarkup(item)) {
        std::string markup(bytes);
        if (ReadsBackAs(markup, item, false)) {
          *out += markup;
          return true;
        }
      }
      if (item.Value.empty()) {
        *out += "<text/>";
        return true;
      }
      std::string content;
      if (!AppendContent(&content, bytes)) return false;
      *out += "<text>" + content + "</text>";
      return true;
    }
    case ItemType::TextList: {
      std::vector<std::string> entries;
      // Decoding alone is not enough: the entries must encode to the very same bytes, or something
      // in the value would be lost.
      if (!store::DecodeTextList(item.Value.data(), item.Value.size(), &entries) ||
          store::EncodeTextList(entries) != item.Value)
        return false;
      std::string body;
      for (const std::string& entry : entries) {
        std::string content;
        if (!AppendContent(&content, entry)) return false;
        // An empty entry still gets its element, so that the number of entries survives: "a" and
        // an empty one become <text>a</text><text/>.
        body += content.empty() ? "<text/>" : "<text>" + content + "</text>";
      }
      *out += body.empty() ? "<textlist/>" : "<textlist>" + body + "</textlist>";
      return true;
    }
    case ItemType::Number:
      // The size is tested first, because NumberText reads 8 bytes without checking.
      if (item.Value.size() != 8 || !NumberText(item.Value.data(), &text)) return false;
      *out += "<number>" + text + "</number>";
      return true;
    case ItemType::Time:
      if (item.Value.size() != 8 || !TimeText(item.Value.data(), &text)) return false;
      *out += "<datetime>" + text + "</datetime>";
      return true;
    case ItemType::NumberRange:
    case ItemType::TimeRange: {
      std::string list;
      if (!AppendRangeList(&list, item, item.Type == ItemType::NumberRange)) return false;
      *out += list;
      return true;
    }
    case ItemType::Formula: {
      FormulaImage image;
      std::vector<unsigned char> compiled;
      std::string problem, source;
      // The source is written only when compiling it again gives the stored bytes. Otherwise the
      // compiled form goes out as base64, so a formula never needs the raw fallback.
      if (DecodeFormula(bytes, &image) && !image.Source.empty() &&
          DxlFormulaFromSource(image.Source, &compiled, &problem) && compiled == item.Value &&
          AppendContent(&source, image.Source)) {
        *out += "<formula>" + source + "</formula>";
      } else {
        *out += "<formula compiled=\"true\">";
        AppendBase64(out, item.Value);
        *out += "</formula>";
      }
      return true;
    }
    case ItemType::Object: {
      // An attached file as <object><file>, when it reads back to this value.
      store::FileObject file;
      std::string created, modified, markup = "<object><file";
      if (!store::DecodeFileObject(item.Value, &file) || file.Name.empty() ||
          !AppendAttribute(&markup, "name", file.Name))
        return false;
      // The size is that of the file's own bytes, not of their base64.
      markup += " size=\"" + std::to_string(file.Data.size()) + "\" compression=\"none\" encoding=\"none\">";
      for (const auto& [element, time] : {std::pair<const char*, const TimeDate*>{"created", &file.Created},
                                          {"modified", &file.Modified}}) {
        // A time with both words zero is left out rather than written as a date.
        if (time->Words[0] == 0 && time->Words[1] == 0) continue;
        if (!TimeText(reinterpret_cast<const unsigned char*>(time), &text)) return false;
        markup += std::string("<") + element + "><datetime>" + text + "</datetime></" + element + ">";
      }
      markup += "<filedata>\n";
      AppendBase64(&markup, file.Data);
      markup += "</filedata></file></object>";
      // The parts were not compared one by one, so the finished markup is checked as a whole. On
      // failure nothing has been written yet.
      if (!ReadsBackAs(markup, item, false)) return false;
      *out += markup;
      return true;
    }
    default:
      return false;
  }
}

// The item flags that DXL can express. AppendItem also takes its set of known flags from here, so
// a flag without a row makes it refuse the item.
constexpr struct {
  uint16_t Flag;
  const char* Attribute;
} FlagAttributes[] = {{ItemFlagSummary, "summary"},     {ItemFlagSign, "sign"},
                      {ItemFlagSeal, "seal"},           {ItemFlagReadWriters, "authors"},
                      {ItemFlagNames, "names"},         {ItemFlagPlaceholder, "placeholder"},
                      {ItemFlagProtected, "protected"}, {ItemFlagReaders, "readers"}};

bool AppendItem(std::string* out, const store::StoredItem& item, DxlUnwritable* problem) {
  // Set before the outcome is known, so it has a meaning only when the function returns false.
  problem->Item = item.Name;
  std::string markup;
  // A kept child is written without an <item> around it, so this comes before the checks that
  // concern the item's name, flags and size.
  if (KeptChild(item, &markup)) {
    *out += markup + "\n";
    return true;
  }
  if (item.Name.empty() || item.Name.size() > 255) {
    problem->Why = "its name is empty or longer than 255 bytes";
    return false;
  }
  std::string element = "<item";
  if (!AppendAttribute(&element, "name", item.Name)) {
    problem->Why = "its name holds bytes that XML cannot carry";
    return false;
  }
  uint16_t known = 0;
  for (const auto& flag : FlagAttributes) {
    known |= flag.Flag;
    if (item.Flags & flag.Flag) element += std::string(" ") + flag.Attribute + "=\"true\"";
  }
  // A flag that cannot be written refuses the item, and with it the note, instead of being dropped
  // unnoticed.
  if ((item.Flags & ~known) != 0) {
    char why[80];
    snprintf(why, sizeof why, "its flags 0x%04X have no attribute in DXL", item.Flags & ~known);
    problem->Why = why;
    return false;
  }
  // The importer takes no value (nor its base64) larger than this.
  if (item.Value.size() > DxlMaxValueBytes / 4 * 3) {
    // The limit works out at 16 MiB / 4 * 3 = 12 MiB, which is the amount that base64 turns into
    // 16 MiB.
    problem->Why = "its value is larger than the importer takes";
    return false;
  }
  element += '>';
  std::string value;
  if (!AppendValue(&value, item)) {
    // The raw form carries the type and the bytes unchanged, so it serves for any type that
    // AppendValue cannot express.
    value.clear();
    AppendRaw(&value, item);
  }
  *out += element + value + "</item>\n";
  return true;
}

std::string UnidHex(const UniversalId& unid) {
  char text[40];
  // The word order that ParseDxlUnid expects, high word first in each part, always as 32 digits.
  snprintf(text, sizeof text, "%08X%08X%08X%08X", unid.File[1], unid.File[0], unid.Note[1], unid.Note[0]);
  return text;
}

}  // namespace

// Tells the design element from the note's class and, where several elements share a class, from
// "$Flags". It returns null for other classes; the names are literals, so the caller frees
// nothing.
const char* DxlDesignElementOf(const store::StoredNote& note) {
  const uint16_t noteClass = note.Class & NoteClass::All;
  switch (noteClass) {
    case NoteClass::Info: return "helpaboutdocument";
    case NoteClass::Help: return "helpusingdocument";
    case NoteClass::Icon: return "icon";
    case NoteClass::Form:
    case NoteClass::View:
    case NoteClass::Filter:
    case NoteClass::Field: break;
    default: return nullptr;
  }
  const std::string flags = TextOf(FindItem(note, "$Flags"));
  static const char* const Told[] = {"subform", "sharedactions", "page",          "frameset", "imageresource",
                                     "folder",  "sharedcolumn",  "scriptlibrary", "outline"};
  for (const char* name : Told) {
    const DxlElementKind* kind = FindDxlElement(name);
    // The first name in the list that fits wins, so the order matters when a note has the flags of
    // several. Each name listed must have an entry with flags in the element table, since neither
    // pointer is tested.
    if (kind->Class == noteClass && flags.find(kind->Flags) != std::string::npos) return name;
  }
  // No special flags were found, so the plain element of the class is used.
  return noteClass == NoteClass::Form ? "form" : noteClass == NoteClass::View ? "view"
         : noteClass == NoteClass::Filter ? "agent" : "sharedfield";
}

bool WriteDxlNote(const store::StoredNote& note, std::string* out, DxlUnwritable* problem) {
  const Root root = ChooseRoot(note);
  if (root.Element == "note" && root.NoteClass.empty()) {
    char why[64];
    snprintf(why, sizeof why, "its note class 0x%04X has no name in DXL", note.Class);
    *problem = {"", why};
    return false;
  }
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root.Element;
  if (!root.NoteClass.empty()) text += " class=\"" + root.NoteClass + "\"";
  text += std::string(" xmlns=\"") + Namespace + "\"";
  const store::StoredItem* title = FindItem(note, "$TITLE");
  // A raw <note> gets no title attributes; its "$TITLE" is written only as an item.
  if (root.Element != "note" && title != nullptr && title->Type == ItemType::Text) {
    const std::string whole = TextOf(title);
    // Splits at the first bar only: "Name|A|B" gives the name "Name" and the alias "A|B". Without
    // a bar the whole text is the name.
    const size_t bar = whole.find('|');
    const std::string name = whole.substr(0, bar);
    // Without a name the importer makes no "$TITLE"; the item below is the title.
    std::string attributes;
    // Both attributes are collected apart from the document, so that a name is not left behind
    // when its alias cannot be written.
    if (!name.empty() && AppendAttribute(&attributes, "name", name) &&
        (bar == std::string::npos || AppendAttribute(&attributes, "alias", whole.substr(bar + 1))))
      text += attributes;
  }
  text += ">\n";
  // A note without a universal ID gets no <noteinfo>.
  if (!store::IsZeroUnid(note.Unid)) text += "<noteinfo unid=\"" + UnidHex(note.Unid) + "\"/>\n";
  // The first item that cannot be written ends the work, with the reason in problem and the
  // caller's string unchanged.
  for (const store::StoredItem& item : note.Items)
    if (!AppendItem(&text, item, problem)) return false;
  text += "</" + root.Element + ">\n";
  *out += text;
  return true;
}

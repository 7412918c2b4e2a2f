/*
 * Pulls a DXL document through libxml2's streaming reader and turns it into notes, which go one at
 * a time to a sink. Run feeds each node to StartElement, Characters, EndElement or a smaller
 * handler, and these act on the role of the innermost open element, kept on Stack_. A value
 * gathers in the buffers while its element is open; the Finish methods encode it into Item_,
 * AddItem moves that into Note_, and FinishNote hands the note over. Problems in the content fail
 * the item or note but let parsing go on, so that one run can report several, while Stop_ ends the
 * loop. The item and note fields are shared by these methods, so their resets at the start of an
 * item, list or note matter.
 */
#include "engine/dxl/DxlParser.h"

#include <libxml/xmlreader.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/dxl/DxlFormulas.h"
#include "engine/dxl/DxlMarkup.h"
#include "engine/dxl/DxlObjects.h"
#include "engine/dxl/DxlSchedule.h"
#include "engine/dxl/DxlValues.h"
#include "engine/store/TextList.h"

namespace {

// What an open element is to the parser.
enum class Role {
  Database,
  Note,
  NoteInfo,
  Item,
  Text,
  Number,
  DateTime,
  Raw,
  Formula,
  Break,  // <break/> or <nonxmlchar/> in a text or formula
  TextList,
  NumberList,
  DateTimeList,
  NumberPair,
  DateTimePair,
  Keep,    // unknown content, kept as its DXL text
  Ignore,  // content that is not imported
};

// One open element. StartElement pushes a frame for it and EndElement pops it, so the stack
// mirrors the nesting of the document.
struct Frame {
  Role Kind;
  DxlPosition At;
  std::string Name;  // local name
  // Set for kept and time elements written as "/>". Their start text already closes them, so
  // EndElement must not add an end tag.
  bool Empty = false;
};

struct FreeXmlReader {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};
using XmlReader = std::unique_ptr<xmlTextReader, FreeXmlReader>;

// Owns a string that libxml2 allocated for the caller and frees it with the scope. It must not be
// copied, or two owners would free the same string. The Const functions of the reader return
// borrowed strings, which must not be put in here.
struct XmlText {
  xmlChar* Text = nullptr;
  ~XmlText() { xmlFree(Text); }
  std::string_view View() const { return Text ? std::string_view(reinterpret_cast<char*>(Text)) : ""; }
};

// The view borrows the reader's string and has to be used or copied before the reader moves on.
// Null gives an empty view.
std::string_view Cv(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Tests for the four characters XML counts as white space; an empty text is blank.
bool IsBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

// Folds ASCII letters only, whatever the locale: "$Title" equals "$TITLE", while bytes of
// non-ASCII characters must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<unsigned char> Bytes(std::string_view text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}


// True when the parser is in a document type's subset, or has read one that
// declares anything: entities above all, which the document must not have.
bool InDeclaringSubset(const xmlParserCtxt* context) {
  if (context == nullptr) return false;
  // libxml2 keeps this non-zero while it is reading a document type's subset, before the finished
  // declarations can be judged.
  if (context->inSubset != 0) return true;
  const xmlDoc* doc = context->myDoc;
  // A document type that merely names an external DTD has a subset node without children, and so
  // does not count as declaring.
  return doc != nullptr && doc->intSubset != nullptr && doc->intSubset->children != nullptr;
}

class Parser {
 public:
  Parser(DxlInput& input, const DxlParseOptions& options, DxlLog& log, DxlNoteSink& sink)
      : Input_(input), Options_(options), Log_(log), Sink_(sink) {}

  DxlParseResult Run(NotesStatus* sinkStatus);

 private:
  static void OnXmlError(void* self, xmlErrorPtr error);
  DxlPosition ParserPosition() const;
  void Error(DxlPosition at, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Any error in the log counts here, including those libxml2 raised through OnXmlError, not just
  // errors of the current note.
  bool Stopping() const { return Stop_ || (Options_.StopAtFirstError && Log_.Errors() > 0); }

  void StartElement(std::string_view name, DxlPosition at, bool empty);
  void EndElement();
  // Text of the value being read: an item's text, a list entry or a formula source.
  void AppendValueText(std::string_view text);
  void Characters(std::string_view text, bool cdata);
  void OtherNode(int type);
  // The document type's handler. The input refuses an internal subset of a
  // UTF-8 document before the parser sees it; this refuses it in any encoding.
  void DocumentType();
  // Logs the refusal once and stops the parse, whichever of DocumentType and OnXmlError finds the
  // subset first.
  void RefuseDocumentType(DxlPosition at);

  void BeginNote(const DxlElementKind* kind, std::string_view name, DxlPosition at);
  void BeginItem(DxlPosition at);
  void ReadSchedule(DxlPosition at);
  void KeepStart(std::string_view name, DxlPosition at, bool empty);
  void AddItem(store::StoredItem item);
  void SetItemValue(uint16_t type, std::vector<unsigned char> value);
  void FinishLeaf(const Frame& frame);
  void FinishFormula(const Frame& frame);
  void FinishKept(const Frame& frame);
  void RecordTimeStart(std::string_view name, DxlPosition at, bool empty);
  // The roles whose elements are also recorded as DXL text in TimeMarkup_, in case the value
  // cannot be represented.
  static bool IsTimeRole(Role role) {
    return role == Role::DateTime || role == Role::DateTimeList || role == Role::DateTimePair;
  }
  void FinishNote();
  void Push(Role role, std::string_view name, DxlPosition at) { Stack_.push_back({role, at, std::string(name)}); }
  Role Top() const { return Stack_.back().Kind; }
  std::string Attribute(const char* name, bool* present = nullptr);
  // The element's attributes by local name, in document order.
  DxlObjectReader::Attributes Attributes();

  DxlInput& Input_;
  const DxlParseOptions& Options_;
  DxlLog& Log_;
  DxlNoteSink& Sink_;
  XmlReader Reader_;
  // The innermost element is last. It is empty before the root element starts and after it ends.
  std::vector<Frame> Stack_;
  bool Stop_ = false;
  bool TypeRefused_ = false;
  NotesStatus SinkStatus_ = 0;

  // The note being read, and whether it is to be stored.
  std::unique_ptr<DxlNote> Note_;
  // Set by Error. The rest of the note is still parsed for further problems, but the note is not
  // handed to the sink.
  bool NoteFailed_ = false;
  size_t GeneratedItems_ = 0;  // the first items of the note, made from its attributes
  size_t HeldBytes_ = 0;       // in the values of the items the note holds
  // The item being read.
  store::StoredItem Item_;
  // Set by SetItemValue; a further value element in the same item is then an error.
  bool ItemHasValue_ = false;
  // The item is not added to the note. Elements and text inside it are still followed so that the
  // stack stays in step.
  bool ItemFailed_ = false;
  std::string Buffer_;  // a leaf's text, or the DXL being kept
  std::vector<unsigned char> TextValue_;  // the text of an item's <text> that is no list entry
  std::vector<std::string> TextEntries_;
  std::vector<unsigned char> ListEntries_;
  // Counts single values only; pairs are counted in RangeCount_, because the list header carries
  // the two numbers separately.
  uint32_t ListCount_ = 0;
  std::vector<unsigned char> RangeEntries_;  // the pairs of a number or time list
  uint32_t RangeCount_ = 0;
  // Values seen in the open pair, which must come to exactly two by its end.
  int PairValues_ = 0;
  bool FormulaCompiled_ = false;
  DxlObjectReader Object_;
  bool ReadingObject_ = false;  // the kept element is an item's <object>
  // A time value as its DXL text, kept when it holds a date without a time
  // or a time without a date, which a TimeDate cannot be.
  std::string TimeMarkup_;
  std::string TimeElement_;
  DxlPosition TimeAt_;
  // Set when a time value turns out to be a date or a time alone. The end of the item then stores
  // TimeMarkup_ in place of whatever was encoded.
  bool TimeUnrepresented_ = false;
  uint16_t RawType_ = 0;
  size_t KeepDepth_ = 0;  // the stack size at the kept element
};

// libxml2 calls this from inside a read, so it can run before the node that the reader is about to
// return. It may set Stop_, which Run's loop sees before the next read.
void Parser::OnXmlError(void* self, xmlErrorPtr error) {
  auto* parser = static_cast<Parser*>(self);
  // A refused or empty input is reported once, in its own words.
  if (parser->Input_.Refused() || parser->Input_.Overrun() || parser->Input_.BytesRead() == 0 || error == nullptr ||
      parser->TypeRefused_)
    return;
  // The message is copied and its trailing newlines and spaces removed, since the log ends its
  // lines itself.
  std::string text = error->message ? error->message : "unknown XML error";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // For parser errors libxml2 puts the column in int2. Values that are missing or not positive
  // become 1, as log positions start at 1.
  DxlPosition at{static_cast<uint32_t>(error->line > 0 ? error->line : 1),
                 static_cast<uint32_t>(error->int2 > 0 ? error->int2 : 1)};
  // What goes wrong in or after a declaring subset (an entity that expands
  // without end) is the subset's doing: it is refused for what it is.
  if (error->domain == XML_FROM_PARSER && InDeclaringSubset(static_cast<const xmlParserCtxt*>(error->ctxt))) {
    parser->RefuseDocumentType(at);
    return;
  }
  // This logs directly and leaves NoteFailed_ alone; FinishNote also looks at the log's error
  // count, so the open note is held back all the same.
  if (error->level == XML_ERR_WARNING)
    parser->Log_.Warning(at, "%s", text.c_str());
  else
    parser->Log_.Error(at, "the document is not well-formed XML: %s", text.c_str());
}

// The fallback when the input has no start tag position to give. The parser reads ahead of the
// node it returns, so this place can lie beyond it.
DxlPosition Parser::ParserPosition() const {
  int line = xmlTextReaderGetParserLineNumber(Reader_.get());
  int column = xmlTextReaderGetParserColumnNumber(Reader_.get());
  return {static_cast<uint32_t>(line > 0 ? line : 1), static_cast<uint32_t>(column > 0 ? column : 1)};
}

// Logs an error in the content and fails the current note. The finished text is passed on through
// "%s", so a percent sign quoted from the document is not taken for a format. Texts over 399 bytes
// are cut.
void Parser::Error(DxlPosition at, const char* format, ...) {
  char text[400];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Log_.Error(at, "%s", text);
  NoteFailed_ = true;
}

DxlObjectReader::Attributes Parser::Attributes() {
  DxlObjectReader::Attributes attributes;
  while (xmlTextReaderMoveToNextAttribute(Reader_.get()) == 1)
    attributes.emplace_back(Cv(xmlTextReaderConstLocalName(Reader_.get())), Cv(xmlTextReaderConstValue(Reader_.get())));
  // The reader has to be put back on the element: while it stands on an attribute, its name and
  // value calls answer for that attribute.
  xmlTextReaderMoveToElement(Reader_.get());
  return attributes;
}

// An absent attribute and an empty one both give an empty string; present tells them apart for
// callers to whom it matters.
std::string Parser::Attribute(const char* name, bool* present) {
  XmlText value{xmlTextReaderGetAttribute(Reader_.get(), reinterpret_cast<const xmlChar*>(name))};
  if (present) *present = value.Text != nullptr;
  return std::string(value.View());
}

// Drives the whole parse and then decides the result. sinkStatus is written only when the sink
// ended the import, which is the Stopped result; the caller must not read it otherwise.
DxlParseResult Parser::Run(NotesStatus* sinkStatus) {
  // No network, no DTD loading, no entity substitution, libxml2's default
  // limits on text size and depth (no huge-document option).
  Reader_.reset(xmlReaderForIO(&DxlInput::ReadForParser, nullptr, &Input_, nullptr, nullptr, XML_PARSE_NONET));
  // Creating the reader can already read input, and the error handler is not installed until
  // afterwards, so a failure here has to be logged by hand.
  if (!Reader_) {
    if (Input_.Refused())
      Log_.Error(Input_.RefusedAt(), "%s", Input_.RefusedBecause());
    else
      Log_.Error(DxlPosition{}, "%s", Input_.BytesRead() == 0 ? "the input is empty" : "the input could not be read");
    return DxlParseResult::Unreadable;
  }
  xmlTextReaderSetStructuredErrorHandler(Reader_.get(), &Parser::OnXmlError, this);

  int status = 0;
  // A read returns 1 for a node, 0 at the end and -1 on failure. Stopping is asked first, so after
  // a stop status still holds the 1 of the last read.
  while (!Stopping() && (status = xmlTextReaderRead(Reader_.get())) == 1) {
    int type = xmlTextReaderNodeType(Reader_.get());
    if (type == XML_READER_TYPE_ELEMENT) {
      DxlPosition at;
      // Exactly one start must be taken for each element node, even for an element that will be
      // ignored. The starts are queued in document order, and a skipped one would shift the
      // position of every later element.
      if (!Input_.TakeElementStart(&at)) at = ParserPosition();
      // The root has depth 0. With a limit of 3, depths 0, 1 and 2 would pass and an element at
      // depth 3 would end the parse.
      if (xmlTextReaderDepth(Reader_.get()) >= DxlMaxDepth) {
        Log_.Error(at, "elements are nested deeper than %d levels", DxlMaxDepth);
        Stop_ = true;
        break;
      }
      StartElement(Cv(xmlTextReaderConstLocalName(Reader_.get())), at, xmlTextReaderIsEmptyElement(Reader_.get()) == 1);
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      EndElement();
    } else if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
      DocumentType();
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_WHITESPACE ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_CDATA) {
      Characters(Cv(xmlTextReaderConstValue(Reader_.get())), type == XML_READER_TYPE_CDATA);
    } else {
      OtherNode(type);
    }
  }
  Reader_.reset();

  // The order of these checks chooses the message. The sink has already logged its reason, so its
  // status comes first. A refused input also makes the read fail, so it must be tested before the
  // general failure below.
  if (SinkStatus_ != 0) {
    *sinkStatus = SinkStatus_;
    return DxlParseResult::Stopped;
  }
  if (Input_.Refused()) {
    Log_.Error(Input_.RefusedAt(), "%s", Input_.RefusedBecause());
    return DxlParseResult::Unreadable;
  }
  // RefuseDocumentType has already logged this one.
  if (TypeRefused_) return DxlParseResult::Unreadable;
  if (Input_.Overrun()) {
    Log_.Error(DxlPosition{}, "the read callback returned more bytes than were asked for");
    return DxlParseResult::Unreadable;
  }
  if (Input_.BytesRead() == 0) {
    Log_.Error(DxlPosition{}, "the input is empty");
    return DxlParseResult::Unreadable;
  }
  if (status < 0) {
    // When the log holds errors, the failed read has normally been explained by OnXmlError, and a
    // second, vaguer line would add nothing.
    if (Log_.Errors() == 0) Log_.Error(DxlPosition{}, "the input could not be read");
    return DxlParseResult::Unreadable;
  }
  // Read means that the parser got through or was stopped by an error in the content; the caller
  // still has to look at the log's error count.
  return DxlParseResult::Read;
}

// Decides by the parent's role, the top of the stack, what the new element is. Apart from a
// refused root, which stops the parse, each path pushes exactly one frame, so that the matching
// EndElement pops the right one.
void Parser::StartElement(std::string_view name, DxlPosition at, bool empty) {
  if (Stack_.empty()) {
    if (name == "database") {
      Push(Role::Database, name, at);
    } else if (name == "note" || FindDxlElement(name) != nullptr) {
      // The kind can be null only for <note>; BeginNote then finds it by the class attribute.
      BeginNote(FindDxlElement(name), name, at);
    } else {
      Log_.Error(at, "the root element <%.*s> is neither a design element nor a database",
                 static_cast<int>(name.size()), name.data());
      Stop_ = true;
      return;
    }
  } else {
    switch (Top()) {
      case Role::Database:
        if (name == "note" || FindDxlElement(name) != nullptr) {
          BeginNote(FindDxlElement(name), name, at);
        } else {
          Log_.Warning(at, "the <%.*s> element of the database is not imported", static_cast<int>(name.size()),
                       name.data());
          Push(Role::Ignore, name, at);
        }
        break;
      case Role::Note:
        if (name == "noteinfo") {
          // A missing unid leaves HasUnid false, while a malformed one fails the note.
          std::string unid = Attribute("unid");
          if (!unid.empty()) {
            if (ParseDxlUnid(unid, &Note_->Unid))
              Note_->HasUnid = true;
            else
              Error(at, "the universal ID '%s' is not 32 hexadecimal digits", unid.c_str());
          }
          Push(Role::NoteInfo, name, at);
        } else if (name == "item") {
          BeginItem(at);
        } else if (name == "schedule" && Note_->Element == "agent") {
          // The schedule's attributes are all that is used; the Ignore frame skips whatever stands
          // inside it.
          ReadSchedule(at);
          Push(Role::Ignore, name, at);
        } else {
          // Other content of the note is kept as an item of its own.
          Item_ = store::StoredItem{};
          // An unknown <code> becomes the item "$DXL_code". There is no Item frame for it, so the
          // item's state is set up here without BeginItem, and FinishKept adds the item to the
          // note.
          Item_.Name = "$DXL_" + std::string(name);
          ItemFailed_ = false;
          ItemHasValue_ = false;
          KeepStart(name, at, empty);
        }
        break;
      case Role::Item:
        if (ItemHasValue_) {
          Error(at, "item '%s' holds more than one value", Item_.Name.c_str());
          ItemFailed_ = true;
          Push(Role::Ignore, name, at);
        } else if (name == "text") {
          Push(Role::Text, name, at);
        } else if (name == "number") {
          Push(Role::Number, name, at);
        } else if (name == "datetime") {
          Push(Role::DateTime, name, at);
        } else if (name == "rawitemdata") {
          bool present = false;
          std::string type = Attribute("type", &present);
          // After a bad type the element is still followed as Raw; FinishLeaf returns early for a
          // failed item, so RawType_ is not used.
          if (!present || !ParseHex16(type, &RawType_)) {
            Error(at, "rawitemdata of item '%s' needs a hexadecimal type, not '%s'", Item_.Name.c_str(),
                  type.c_str());
            ItemFailed_ = true;
          }
          Push(Role::Raw, name, at);
        } else if (name == "formula") {
          FormulaCompiled_ = Attribute("compiled") == "true";
          Push(Role::Formula, name, at);
        } else if (name == "textlist" || name == "numberlist" || name == "datetimelist") {
          // The three kinds of list share these fields, so all are cleared whichever kind begins.
          TextEntries_.clear();
          ListEntries_.clear();
          ListCount_ = 0;
          RangeEntries_.clear();
          RangeCount_ = 0;
          Push(name == "textlist" ? Role::TextList : name == "numberlist" ? Role::NumberList : Role::DateTimeList,
               name, at);
        } else {
          KeepStart(name, at, empty);
          // This has to follow KeepStart, which clears ReadingObject_ for an outermost kept
          // element. The <object> start itself is therefore announced by Begin, and only its
          // descendants go through Start.
          if (name == "object") {
            Object_.Begin();
            ReadingObject_ = true;
          }
        }
        // For kept content Buffer_ already holds the start tag that KeepStart wrote, and clearing
        // it would lose that tag.
        if (Top() != Role::Keep) Buffer_.clear();
        TextValue_.clear();
        break;
      case Role::TextList:
      case Role::NumberList:
      case Role::DateTimeList: {
        Role want = Top() == Role::TextList ? Role::Text : Top() == Role::NumberList ? Role::Number : Role::DateTime;
        const char* wantName = want == Role::Text ? "text" : want == Role::Number ? "number" : "datetime";
        // Pairs are ranges, which number and time lists can hold and text lists cannot.
        if ((name == "numberpair" && Top() == Role::NumberList) ||
            (name == "datetimepair" && Top() == Role::DateTimeList)) {
          PairValues_ = 0;
          Push(Top() == Role::NumberList ? Role::NumberPair : Role::DateTimePair, name, at);
        } else if (name != wantName) {
          Error(at, "<%s> does not belong in a <%s>", std::string(name).c_str(), Stack_.back().Name.c_str());
          ItemFailed_ = true;
          Push(Role::Ignore, name, at);
        } else {
          Buffer_.clear();
          Push(want, name, at);
        }
        break;
      }
      case Role::NumberPair:
      case Role::DateTimePair: {
        const bool numbers = Top() == Role::NumberPair;
        if (name != (numbers ? "number" : "datetime")) {
          Error(at, "<%s> does not belong in a <%s>", std::string(name).c_str(), Stack_.back().Name.c_str());
          ItemFailed_ = true;
          Push(Role::Ignore, name, at);
        } else {
          Buffer_.clear();
          Push(numbers ? Role::Number : Role::DateTime, name, at);
        }
        break;
      }
      case Role::Text:
      case Role::Formula:
        // A line break, or a character that XML cannot carry, within the value.
        if (name == "break") {
          // The line break joins the text already gathered, so "a<break/>b" yields "a", a newline
          // and "b".
          AppendValueText("\n");
          // The Break frame makes any element or non-blank text inside it an error.
          Push(Role::Break, name, at);
          break;
        }
        if (name == "nonxmlchar") {
          std::string code = Attribute("value");
          std::string character;
          if (!AppendCharacterCode(&character, code)) {
            Error(at, "the nonxmlchar value '%.40s' of item '%s' is no character code", code.c_str(),
                  Item_.Name.c_str());
            ItemFailed_ = true;
          }
          AppendValueText(character);
          Push(Role::Break, name, at);
          break;
        }
        [[fallthrough]];
      case Role::Number:
      case Role::DateTime:
      case Role::Raw:
      case Role::Break:
        Error(at, "<%s> does not belong in a <%s>", std::string(name).c_str(), Stack_.back().Name.c_str());
        ItemFailed_ = true;
        Push(Role::Ignore, name, at);
        break;
      case Role::Keep:
        KeepStart(name, at, empty);
        break;
      case Role::NoteInfo:
      case Role::Ignore:
        Push(Role::Ignore, name, at);
        break;
    }
  }
  // This runs after the push because it looks at the new element's own role. An element refused
  // above has the role Ignore and is not recorded.
  if (!Stack_.empty() && IsTimeRole(Top())) RecordTimeStart(name, at, empty);
  // The reader reports no end for an empty element, so its end is carried out here; without this
  // its frame would stay on the stack.
  if (empty && !Stack_.empty() && !Stopping()) EndElement();
}

void Parser::RecordTimeStart(std::string_view name, DxlPosition at, bool empty) {
  // A time element directly below the item begins a new record. Entries and pairs inside a list
  // are appended to the list's record.
  if (Stack_.size() >= 2 && Stack_[Stack_.size() - 2].Kind == Role::Item) {
    TimeMarkup_.clear();
    TimeElement_ = std::string(name);
    TimeAt_ = at;
  }
  if (ItemFailed_) return;
  TimeMarkup_ += '<';
  TimeMarkup_ += name;
  // The tag is rebuilt from the parsed attributes: <datetime dst='true'> is recorded as <datetime
  // dst="true">.
  for (const auto& [key, value] : Attributes()) {
    TimeMarkup_ += ' ' + key + "=\"";
    AppendMarkupText(&TimeMarkup_, value, true);
    TimeMarkup_ += '"';
  }
  TimeMarkup_ += empty ? "/>" : ">";
  Stack_.back().Empty = empty;
}

// Writes a kept element's start tag to Buffer_. The outermost kept element starts the buffer
// afresh, and nested ones append to it.
void Parser::KeepStart(std::string_view name, DxlPosition at, bool empty) {
  if (Stack_.empty() || Top() != Role::Keep) {
    // The depth the stack will have after the push below. Below database, note and item it is 4;
    // EndElement recognises the end of this element when 3 frames are left, while a nested child
    // leaves 4 and does not match.
    KeepDepth_ = Stack_.size() + 1;
    Buffer_.clear();
    ReadingObject_ = false;
  }
  if (ReadingObject_) Object_.Start(name, Attributes());
  Buffer_ += '<';
  // The name is written with its prefix, unlike the local names used for choosing roles, so that
  // the kept text keeps its namespaces.
  Buffer_ += Cv(xmlTextReaderConstName(Reader_.get()));
  while (xmlTextReaderMoveToNextAttribute(Reader_.get()) == 1) {
    Buffer_ += ' ';
    Buffer_ += Cv(xmlTextReaderConstName(Reader_.get()));
    Buffer_ += "=\"";
    AppendMarkupText(&Buffer_, Cv(xmlTextReaderConstValue(Reader_.get())), true);
    Buffer_ += '"';
  }
  xmlTextReaderMoveToElement(Reader_.get());
  Buffer_ += empty ? "/>" : ">";
  Push(Role::Keep, name, at);
  Stack_.back().Empty = empty;
}

void Parser::AppendValueText(std::string_view text) {
  // An item's text goes straight into its value: a text near the limit is
  // held once, besides the parser's own copy. A list's entry and a formula's
  // source are gathered first.
  const bool itemText = Stack_.back().Kind == Role::Text &&
                        (Stack_.size() < 2 || Stack_[Stack_.size() - 2].Kind != Role::TextList);
  // Whichever buffer is filled here must be the one FinishLeaf or FinishFormula reads: TextValue_
  // for an item's own text, Buffer_ for a list entry or a formula.
  if (itemText)
    TextValue_.insert(TextValue_.end(), text.begin(), text.end());
  else
    Buffer_ += text;
}

// May be called several times for one value, for example when a comment divides its text, so each
// call appends.
void Parser::Characters(std::string_view text, bool cdata) {
  if (Stack_.empty()) return;
  Frame& top = Stack_.back();
  switch (top.Kind) {
    case Role::Text:
      AppendValueText(text);
      break;
    case Role::Number:
    case Role::DateTime:
    case Role::Raw:
    case Role::Formula:
      Buffer_ += text;
      // The same text is recorded escaped, since whether the time can be represented is known only
      // when the element ends.
      if (top.Kind == Role::DateTime && !ItemFailed_) AppendMarkupText(&TimeMarkup_, text, false);
      break;
    case Role::Keep:
      if (ReadingObject_) Object_.Text(text);
      // A CDATA section is written back as one, without escaping, because entities are not read
      // inside it.
      if (cdata) {
        Buffer_ += "<![CDATA[";
        Buffer_ += text;
        Buffer_ += "]]>";
      } else {
        AppendMarkupText(&Buffer_, text, false);
      }
      break;
    case Role::Ignore:
    case Role::NoteInfo:
      return;
    default:
      // Containers such as items, lists and pairs may hold white space between their children, but
      // no other text.
      if (!IsBlank(text)) {
        Error(top.At, "text does not belong in <%s>", top.Name.c_str());
        // Directly in a note or database no item is open, so only the note is marked as failed.
        if (top.Kind != Role::Note && top.Kind != Role::Database) ItemFailed_ = true;
      }
      return;
  }
  // Tested after the append: a value of exactly DxlMaxValueBytes passes, and one byte more fails.
  if (Buffer_.size() + TextValue_.size() > DxlMaxValueBytes) {
    Error(top.At, "the value of <%s> is larger than %zu bytes", top.Name.c_str(), DxlMaxValueBytes);
    ItemFailed_ = true;
    // As Ignore the element swallows the rest of its text, and its end no longer tries to finish a
    // value.
    top.Kind = Role::Ignore;
    Buffer_.clear();
    TextValue_.clear();
  }
}

void Parser::DocumentType() {
  const xmlNode* type = xmlTextReaderCurrentNode(Reader_.get());
  // A document type without declarations has no children and is accepted.
  if (type != nullptr && type->children != nullptr) RefuseDocumentType(ParserPosition());
}

void Parser::RefuseDocumentType(DxlPosition at) {
  if (TypeRefused_) return;
  TypeRefused_ = true;
  Stop_ = true;
  Log_.Error(at, "%s", InternalSubsetRefused);
}

void Parser::OtherNode(int type) {
  // libxml2 delivers character references and the predefined entities such as &amp; as text, so a
  // reference that arrives here is to some other entity.
  if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
    DxlPosition at = Stack_.empty() ? ParserPosition() : Stack_.back().At;
    Error(at, "the entity reference &%s; is not accepted",
          reinterpret_cast<const char*>(xmlTextReaderConstName(Reader_.get())));
    ItemFailed_ = true;
    return;
  }
  // Comments and processing instructions survive only inside kept content; elsewhere they are
  // dropped.
  if (Stack_.empty() || Top() != Role::Keep) return;
  if (type == XML_READER_TYPE_COMMENT) {
    Buffer_ += "<!--";
    Buffer_ += Cv(xmlTextReaderConstValue(Reader_.get()));
    Buffer_ += "-->";
  } else if (type == XML_READER_TYPE_PROCESSING_INSTRUCTION) {
    Buffer_ += "<?";
    Buffer_ += Cv(xmlTextReaderConstName(Reader_.get()));
    Buffer_ += ' ';
    Buffer_ += Cv(xmlTextReaderConstValue(Reader_.get()));
    Buffer_ += "?>";
  }
}

void Parser::EndElement() {
  if (Stack_.empty()) return;
  // The frame is popped before the work is done, so that in the Finish methods Top is the parent,
  // which tells them where the value belongs.
  Frame frame = std::move(Stack_.back());
  Stack_.pop_back();
  if (IsTimeRole(frame.Kind) && !frame.Empty && !ItemFailed_) TimeMarkup_ += "</" + frame.Name + ">";
  switch (frame.Kind) {
    case Role::Keep:
      if (!frame.Empty) {
        Buffer_ += "</";
        Buffer_ += Cv(xmlTextReaderConstName(Reader_.get()));
        Buffer_ += '>';
      }
      if (ReadingObject_) Object_.End();
      // Object_ has by now been told of the end of the <object> too, which Take requires.
      if (Stack_.size() + 1 == KeepDepth_) FinishKept(frame);
      break;
    case Role::Text:
    case Role::Number:
    case Role::DateTime:
    case Role::Raw:
      FinishLeaf(frame);
      break;
    case Role::Formula:
      FinishFormula(frame);
      break;
    case Role::NumberPair:
    case Role::DateTimePair:
      if (PairValues_ != 2 && !ItemFailed_) {
        Error(frame.At, "a <%s> of item '%s' holds two values, not %d", frame.Name.c_str(), Item_.Name.c_str(),
              PairValues_);
        ItemFailed_ = true;
      } else if (++RangeCount_ > 0xFFFF) {
        // The header holds the number of ranges in 16 bits, so the 65536th pair fails the item.
        Error(frame.At, "list item '%s' has more than 65535 ranges", Item_.Name.c_str());
        ItemFailed_ = true;
      }
      break;
    case Role::TextList:
      // A failed list sets no value; AddItem drops the item later.
      if (!ItemFailed_) {
        SetItemValue(ItemType::TextList, store::EncodeTextList(TextEntries_));
      }
      break;
    case Role::NumberList:
    case Role::DateTimeList:
      if (!ItemFailed_) {
        // The casts lose nothing, because a count above 65535 has already failed the item.
        std::vector<unsigned char> value =
            ListHeader(static_cast<uint16_t>(ListCount_), static_cast<uint16_t>(RangeCount_));
        // Single values come first and ranges after them, whatever their order in the document.
        // The list 1, (2 to 3), 4 gives a header with 2 entries and 1 range, then 1, 4, and then
        // 2, 3.
        value.insert(value.end(), ListEntries_.begin(), ListEntries_.end());
        value.insert(value.end(), RangeEntries_.begin(), RangeEntries_.end());
        SetItemValue(frame.Kind == Role::NumberList ? ItemType::NumberRange : ItemType::TimeRange, std::move(value));
      }
      break;
    case Role::Item:
      // The unrepresented entries were left out of any list encoded above, so the whole value is
      // replaced by the recorded text.
      if (TimeUnrepresented_ && !ItemFailed_) {
        SetItemValue(ItemType::Text, Bytes(TimeMarkup_));
        Log_.Warning(TimeAt_,
                     "the <%s> of item '%s' is kept as its DXL text: a date without a time, or a time without a "
                     "date, is not represented",
                     TimeElement_.c_str(), Item_.Name.c_str());
      }
      // An item without any value element is stored as an empty text.
      if (!ItemHasValue_) SetItemValue(ItemType::Text, {});
      AddItem(std::move(Item_));
      break;
    case Role::Note:
      FinishNote();
      break;
    case Role::Database:
    case Role::NoteInfo:
    case Role::Ignore:
    case Role::Break:
      break;
  }
}

void Parser::FinishKept(const Frame& frame) {
  // The kept element is complete: the item's value, or an item of the note.
  const bool ofNote = !Stack_.empty() && Top() == Role::Note;
  std::vector<unsigned char> file;
  std::string problem;
  // If the object is no plain attached file, the complete DXL text in Buffer_ takes its place, so
  // its content is not lost.
  if (ReadingObject_ && Object_.Take(&file, &problem)) {
    SetItemValue(ItemType::Object, std::move(file));
  } else {
    SetItemValue(ItemType::Text, Bytes(Buffer_));
    if (ofNote)
      Log_.Warning(frame.At, "<%s> is kept as its DXL text in the item '%s'", frame.Name.c_str(), Item_.Name.c_str());
    else if (ReadingObject_)
      Log_.Warning(frame.At, "the <object> of item '%s' is kept as its DXL text: %s is not represented",
                   Item_.Name.c_str(), problem.c_str());
    else
      Log_.Warning(frame.At, "the <%s> of item '%s' is kept as its DXL text", frame.Name.c_str(), Item_.Name.c_str());
  }
  ReadingObject_ = false;
  Buffer_.clear();
  // A note's own kept element is added here. One inside an <item> is added when that item ends.
  if (ofNote) AddItem(std::move(Item_));
}

// Stores a compiled formula as its decoded bytes, and passes one given as source through
// DxlFormulaFromSource.
void Parser::FinishFormula(const Frame& frame) {
  std::vector<unsigned char> value;
  if (FormulaCompiled_) {
    if (!DecodeBase64(Buffer_, &value)) {
      Error(frame.At, "the compiled formula of item '%s' is not valid base64", Item_.Name.c_str());
      ItemFailed_ = true;
      return;
    }
  } else {
    std::string problem;
    // Source that cannot be compiled gives a warning and not an error: the note is not failed, and
    // the value filled in is stored below.
    if (!DxlFormulaFromSource(Buffer_, &value, &problem))
      Log_.Warning(frame.At, "the formula of item '%s' is kept as its source, which the engine does not compile: %s",
                   Item_.Name.c_str(), problem.c_str());
  }
  SetItemValue(ItemType::Formula, std::move(value));
}

// Finishes one text, number, time or raw value. Depending on the parent it becomes the item's
// whole value, a list entry or half of a pair.
void Parser::FinishLeaf(const Frame& frame) {
  const Role parent = Stack_.empty() ? Role::Ignore : Top();
  const bool inPair = parent == Role::NumberPair || parent == Role::DateTimePair;
  const bool inList =
      inPair || parent == Role::TextList || parent == Role::NumberList || parent == Role::DateTimeList;
  // Both halves of a pair go to RangeEntries_, one after the other. Text entries do not use this;
  // they stay strings until the list ends.
  std::vector<unsigned char>* entries = inPair ? &RangeEntries_ : &ListEntries_;
  std::vector<unsigned char> value;
  uint16_t type = 0;
  switch (frame.Kind) {
    case Role::Text:
      if (inList) {
        // An entry of 65535 bytes passes, as does the 65535th entry; one more of either fails the
        // item.
        if (Buffer_.size() > 0xFFFF || TextEntries_.size() >= 0xFFFF) {
          Error(frame.At, "an entry of text list '%s' is longer than 65535 bytes, or there are too many",
                Item_.Name.c_str());
          ItemFailed_ = true;
        }
        TextEntries_.push_back(Buffer_);
        return;
      }
      type = ItemType::Text;
      value = std::move(TextValue_);
      // A moved-from vector has no specified content, so it is emptied explicitly before the next
      // text.
      TextValue_.clear();
      break;
    case Role::Number: {
      double number = 0;
      if (!ParseDxlNumber(Buffer_, &number)) {
        Error(frame.At, "'%.60s' of item '%s' is not a number", Buffer_.c_str(), Item_.Name.c_str());
        ItemFailed_ = true;
        return;
      }
      AppendNumber(inList ? entries : &value, number);
      type = ItemType::Number;
      break;
    }
    case Role::DateTime: {
      TimeDate time{};
      if (!ParseDxlDateTime(Buffer_, &time)) {
        // A date or a time alone is no error. It still counts towards its pair, or the end of the
        // pair would report a missing value.
        if (IsDxlDateOrTimeOnly(Buffer_)) {
          TimeUnrepresented_ = true;
          if (inPair) ++PairValues_;
          return;
        }
        Error(frame.At, "'%.60s' of item '%s' is not a date and time", Buffer_.c_str(), Item_.Name.c_str());
        ItemFailed_ = true;
        return;
      }
      AppendTime(inList ? entries : &value, time);
      type = ItemType::Time;
      break;
    }
    case Role::Raw:
      // The type attribute may have been refused, in which case RawType_ does not belong to this
      // item.
      if (ItemFailed_) return;
      if (!DecodeBase64(Buffer_, &value)) {
        Error(frame.At, "the rawitemdata of item '%s' is not valid base64", Item_.Name.c_str());
        ItemFailed_ = true;
        return;
      }
      type = RawType_;
      break;
    default:
      return;
  }
  if (inPair) {
    // Only the values are counted here; the range itself is counted when the pair ends.
    ++PairValues_;
    return;
  }
  if (inList) {
    if (++ListCount_ > 0xFFFF) {
      Error(frame.At, "list item '%s' has more than 65535 entries", Item_.Name.c_str());
      ItemFailed_ = true;
    }
    return;
  }
  SetItemValue(type, std::move(value));
}

// Replaces type and value together, so a later call, such as the one for an unrepresented time,
// overrides an earlier one.
void Parser::SetItemValue(uint16_t type, std::vector<unsigned char> value) {
  Item_.Type = type;
  Item_.Value = std::move(value);
  ItemHasValue_ = true;
}

// Puts a finished item into the note and, once the note holds too much, passes its items on to the
// sink early. Items failed or outside a wanted note are dropped.
void Parser::AddItem(store::StoredItem item) {
  if (ItemFailed_ || Note_ == nullptr) return;
  // An item of the document replaces the one made from the element's attributes.
  auto& items = Note_->Items;
  // The generated items stand first in the list. With "$TITLE" and "$Flags" generated, a document
  // item "$Title" removes the first, lowers the count to 1 and is itself appended at the end.
  for (size_t i = 0; i < GeneratedItems_; ++i) {
    if (EqualNoCase(items[i].Name, item.Name)) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      --GeneratedItems_;
      break;
    }
  }
  HeldBytes_ += item.Value.size();
  items.push_back(std::move(item));
  // Nothing is spilled once the note has failed or the log has any error, since such a note will
  // not be accepted. HeldBytes_ leaves out the generated items.
  if (HeldBytes_ > DxlSpillBytes && !NoteFailed_ && Log_.Errors() == 0 && items.size() > GeneratedItems_) {
    Note_->AttributeItems = GeneratedItems_;
    NotesStatus status = Sink_.Spill(*Note_);
    if (status != 0) {
      SinkStatus_ = status;
      Stop_ = true;
      return;
    }
    Note_->Spilled = true;
    // The generated items stay behind, so that a later item of the document can still replace
    // them.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(GeneratedItems_), items.end());
    HeldBytes_ = 0;
  }
}

void Parser::BeginItem(DxlPosition at) {
  Item_ = store::StoredItem{};
  ItemHasValue_ = false;
  ItemFailed_ = false;
  TimeUnrepresented_ = false;
  Item_.Name = Attribute("name");
  if (Item_.Name.empty()) {
    Error(at, "an item needs a name");
    ItemFailed_ = true;
  } else if (Item_.Name.size() > 255) {
    Error(at, "the item name '%.40s...' is longer than 255 bytes", Item_.Name.c_str());
    ItemFailed_ = true;
  }
  // Maps attributes to item flags; seal and sealed set the same one.
  static const struct {
    const char* Attribute;
    uint16_t Flag;
  } Flags[] = {{"summary", ItemFlagSummary}, {"sign", ItemFlagSign},     {"seal", ItemFlagSeal},
               {"names", ItemFlagNames},     {"readers", ItemFlagReaders}, {"authors", ItemFlagReadWriters},
               {"protected", ItemFlagProtected}, {"sealed", ItemFlagSeal},  {"placeholder", ItemFlagPlaceholder}};
  // Only the exact value "true" sets a flag; an absent attribute or any other value leaves it
  // clear.
  for (const auto& flag : Flags)
    if (Attribute(flag.Attribute) == "true") Item_.Flags |= flag.Flag;
  Push(Role::Item, "item", at);
}

// Fills the agent's generated $AssistInfo from the schedule's attributes. One bad attribute fails
// the note and leaves that item unchanged.
void Parser::ReadSchedule(DxlPosition at) {
  static const struct {
    const char* Attribute;
    int Width;
  } Fields[] = {{"trigger", 16}, {"search", 16}, {"intervaltype", 16}, {"interval", 16}, {"first", 32}, {"second", 32}};
  uint32_t values[6] = {};
  for (int i = 0; i < 6; ++i) {
    std::string text = Attribute(Fields[i].Attribute);
    // An absent attribute leaves its field 0.
    if (text.empty()) continue;
    double number = 0;
    double limit = Fields[i].Width == 16 ? 65535.0 : 4294967295.0;
    // The range is tested before the cast, because converting a negative or too large double to an
    // unsigned integer is undefined. 1.5 is refused because it casts to 1 and differs; in a 16-bit
    // field 65535 passes and 65536 does not.
    if (!ParseDxlNumber(text, &number) || number < 0 || number > limit || number != static_cast<uint64_t>(number)) {
      Error(at, "the schedule's %s '%s' is not a whole number from 0 to %.0f", Fields[i].Attribute, text.c_str(),
            limit);
      return;
    }
    values[i] = static_cast<uint32_t>(number);
  }
  DxlSchedule schedule{static_cast<uint16_t>(values[0]), static_cast<uint16_t>(values[1]),
                       static_cast<uint16_t>(values[2]), static_cast<uint16_t>(values[3]), values[4], values[5]};
  // Only generated items are searched: an $AssistInfo that the document gave as an item before the
  // schedule keeps its own value.
  for (size_t i = 0; i < GeneratedItems_; ++i)
    if (Note_->Items[i].Name == "$AssistInfo") Note_->Items[i].Value = EncodeAssistInfo(schedule);
}

// Starts a note, or pushes an Ignore frame for one that is unknown or not wanted. Note_ then stays
// null and the whole content of the element is skipped.
void Parser::BeginNote(const DxlElementKind* kind, std::string_view name, DxlPosition at) {
  NoteFailed_ = false;
  GeneratedItems_ = 0;
  HeldBytes_ = 0;
  if (kind == nullptr) {
    std::string noteClass = Attribute("class");
    kind = FindNoteClass(noteClass);
    if (kind == nullptr) {
      Error(at, "<note> has the unknown class '%s'", noteClass.c_str());
      Push(Role::Ignore, name, at);
      return;
    }
  }
  const DxlNoteKind what = kind->Kind;
  // Any kind other than documents and design elements is left out whatever the options say.
  bool wanted = what == DxlNoteKind::Document ? Options_.ImportDocuments
                : what == DxlNoteKind::Design ? Options_.ImportDesign
                                               : false;
  if (what == DxlNoteKind::DesignCollection) {
    Log_.Warning(at, "<%.*s> is not imported: the design collection is the database's own",
                 static_cast<int>(name.size()), name.data());
    Push(Role::Ignore, name, at);
    return;
  }
  if (!wanted) {
    Log_.Warning(at, "<%.*s> is not imported: the import options leave %s out", static_cast<int>(name.size()),
                 name.data(),
                 what == DxlNoteKind::Document ? "documents" : what == DxlNoteKind::Design ? "design elements" : "ACLs");
    Push(Role::Ignore, name, at);
    return;
  }
  Note_ = std::make_unique<DxlNote>();
  Note_->Kind = kind;
  Note_->Element = std::string(name);
  Note_->At = at;
  std::string title = Attribute("name");
  std::string alias = Attribute("alias");
  // The name "Main" with the alias "m" gives the title "Main|m". An alias without a name is not
  // stored.
  if (!title.empty()) {
    if (!alias.empty()) title += "|" + alias;
    Note_->Items.push_back({"$TITLE", ItemType::Text, ItemFlagSummary, Bytes(title)});
  }
  if (kind->Flags != nullptr) Note_->Items.push_back({"$Flags", ItemType::Text, ItemFlagSummary, Bytes(kind->Flags)});
  if (Note_->Element == "agent")
    Note_->Items.push_back({"$AssistInfo", ItemType::AssistantInfo, ItemFlagSummary, EncodeAssistInfo({})});
  // Taken after the last generated item is added; AddItem and ReadSchedule rely on it as the
  // boundary to the document's own items.
  GeneratedItems_ = Note_->Items.size();
  Push(Role::Note, name, at);
}

void Parser::FinishNote() {
  std::unique_ptr<DxlNote> note = std::move(Note_);
  // One error anywhere in the log keeps this note and all later ones from the sink; parsing goes
  // on only to report more problems.
  if (note == nullptr || NoteFailed_ || Log_.Errors() > 0) return;
  // Set again here because document items may have replaced generated ones since the note began or
  // was last spilled.
  note->AttributeItems = GeneratedItems_;
  NotesStatus status = Sink_.Accept(*note);
  if (status != 0) {
    SinkStatus_ = status;
    Stop_ = true;
  }
}

}  // namespace

// The parser keeps references to the arguments and lives only for this call, so no state passes
// from one document to the next except through them.
DxlParseResult ParseDxl(DxlInput& input, const DxlParseOptions& options, DxlLog& log, DxlNoteSink& sink,
                        NotesStatus* sinkStatus) {
  Parser parser(input, options, log, sink);
  return parser.Run(sinkStatus);
}

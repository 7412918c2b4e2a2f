// Parsing a design manifest: the text is cut into lines at its line ends,
// control bytes dropped, each line is classified on its own (ManifestLine),
// and a five-state machine builds the manifest from the lines and checks
// their order.
#include <cstdint>
#include <cstring>
#include <memory>

#include "design/DesignManager.h"
#include "design/ManifestLine.h"
#include "resource/SourceText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

namespace ParseState {
constexpr int32_t BeforeManifest = 1;
constexpr int32_t InManifest = 2;
constexpr int32_t InSet = 3;
constexpr int32_t ElementOpened = 4;
constexpr int32_t UrlRead = 5;
}  // namespace ParseState


enum class LineResult { Continue, Succeeded, Failed };

// The text is scanned in windows found to hold no zero byte, so that it is
// read in blocks and never past its end.
constexpr size_t ScanWindow = 64 * 1024;

// Sixteen bytes compared at once: each lane of a comparison is 0 or 0xFF.
using ByteBlock = unsigned char __attribute__((vector_size(16)));

// The first byte below 32 in [p, end), or end.
const unsigned char* FirstControlByte(const unsigned char* p, const unsigned char* end) {
  while (static_cast<size_t>(end - p) >= sizeof(ByteBlock)) {
    ByteBlock bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    ByteBlock control = bytes < 32;
    uint64_t halves[2];
    std::memcpy(halves, &control, sizeof halves);
    if (halves[0] != 0) return p + __builtin_ctzll(halves[0]) / 8;
    if (halves[1] != 0) return p + 8 + __builtin_ctzll(halves[1]) / 8;
    p += sizeof(ByteBlock);
  }
  while (p < end && *p >= 32) ++p;
  return p;
}

class ManifestParse {
 public:
  ManifestParse(ExecEnvironment* environment, std::unique_ptr<DesignManifest>& manifest)
      : Environment_(environment), Manifest_(manifest) {}

  // One line as cut from the text; overlong when bytes beyond the limit were left out.
  LineResult HandleLine(const char* text, bool overlong);
  // The text ended before a closing DESIGNMANIFEST line.
  bool Finish();

 private:
  LineResult Act(const ManifestLine& line);
  LineResult OpenManifest(const ManifestLine& line);
  LineResult OpenSet(const ManifestLine& line);
  LineResult OpenElement(const ManifestLine& line);
  void KeepElement();
  // Whether a trace line can be written at all: the calls made for every
  // line are skipped below the trace level, where LogTraceF would drop them.
  bool Tracing() const { return Environment_->Settings->LogLevel >= LogLevel::Trace; }
  // Most elements give no UNID or SHA256: their empty texts need no length.
  const char* Keep(const char* text) { return *text == '\0' ? "" : Manifest_->Texts.Keep(text, std::strlen(text)); }

  ExecEnvironment* Environment_;
  std::unique_ptr<DesignManifest>& Manifest_;
  int32_t State_ = ParseState::BeforeManifest;
  int32_t SetsRead_ = 0;
  int32_t ElementsRead_ = 0;
  // The set being read; nullptr for one read when all 256 are taken, which
  // is read to its end and dropped.
  DesignSet* CurrentSet_ = nullptr;
  DesignElement CurrentElement_;
  // Whether the element being read goes into its set: a set already
  // holding 256 elements keeps no more, and its texts are not kept either.
  bool ElementKept_ = false;
  bool SetStillEmpty_ = false;
};

LineResult ManifestParse::HandleLine(const char* text, bool overlong) {
  if (Environment_->Settings->LogLevel >= LogLevel::Verbose) {
    // An element's URL line may carry a password: it is shown masked.
    char shown[MaxManifestLineBytes + 8];
    MaskSourcePassword(text, shown, sizeof shown);
    LogVerboseF(Environment_, 0, "KVR5505T: Parsing '%s' at state: %i.", shown, State_);
  }
  if (overlong) {
    LogMessageF(Environment_, 0, "KVR5527E: A Design Manifest line is longer than %i bytes.", MaxManifestLineBytes);
    LogMessageF(Environment_, 0, "KVR5508E: The Design Manifest line parser has returned a permanent error.");
    return LineResult::Failed;
  }
  ManifestLine line(text);
  if (Tracing()) {
    LogTraceF(Environment_, TraceNumber::Design, "KVR5518T: Element: %s of type: %i has been parsed.", line.Name,
              line.Kind);
  }
  switch (line.Kind) {
    case LineKind::PermanentError:
      if (line.OverlongValue != nullptr) {
        LogMessageF(Environment_, 0, "KVR5528E: A Design Manifest line holds a %s longer than %i characters.",
                    line.OverlongValue, line.OverlongLimit);
      }
      if (line.DigestMalformed) {
        LogMessageF(Environment_, 0,
                    "KVR5625E: A Design Manifest line holds a SHA256 value that is not %i hexadecimal digits.",
                    ElementDigestLength);
      }
      LogMessageF(Environment_, 0, "KVR5508E: The Design Manifest line parser has returned a permanent error.");
      return LineResult::Failed;
    case LineKind::Unrecognised:
      LogMessageF(Environment_, 0, "KVR5509E: The Design Manifest line parser could not recognise an XML line.");
      return LineResult::Failed;
    case LineKind::Declaration:
    case LineKind::Comment:
      return LineResult::Continue;
    default:
      return Act(line);
  }
}

LineResult ManifestParse::Act(const ManifestLine& line) {
  switch (State_) {
    case ParseState::BeforeManifest:
      if (line.Kind == LineKind::ManifestOpen) return OpenManifest(line);
      LogMessageF(Environment_, 0, "KVR5510E: The Manifest definition is missing from the design manifest.");
      return LineResult::Failed;

    case ParseState::InManifest:
      if (line.Kind == LineKind::SetOpen) return OpenSet(line);
      if (line.Kind == LineKind::ManifestClose) {
        if (SetsRead_ == 0) {
          LogMessageF(Environment_, 0, "KVR5516E: A Design Manifest cannot be defined without any Design Sets.");
          return LineResult::Failed;
        }
        LogMessageF(Environment_, 0, "KVR5517I: The Design Manifest has been loaded with %i sets and %i elements.",
                    SetsRead_, ElementsRead_);
        return LineResult::Succeeded;
      }
      LogMessageF(Environment_, 0, "KVR5511E: A DesignSet definition is missing from the design manifest.");
      return LineResult::Failed;

    case ParseState::InSet:
      if (line.Kind == LineKind::ElementOpen) return OpenElement(line);
      if (line.Kind == LineKind::SetClose) {
        if (SetStillEmpty_) {
          LogMessageF(Environment_, 0, "KVR5513E: An empty DesignSet (containing no elements) is invalid.");
          return LineResult::Failed;
        }
        CurrentSet_ = nullptr;
        State_ = ParseState::InManifest;
        return LineResult::Continue;
      }
      LogMessageF(Environment_, 0, "KVR5512E: A DesignSet close definition is missing from the design manifest.");
      return LineResult::Failed;

    case ParseState::ElementOpened:
      if (line.Kind == LineKind::Text) {
        if (ElementKept_) CurrentElement_.Url = Keep(line.Text);
        State_ = ParseState::UrlRead;
        return LineResult::Continue;
      }
      LogMessageF(Environment_, 0, "KVR5514E: A DesignElement is missing the URL definition.");
      return LineResult::Failed;

    default:  // ParseState::UrlRead
      if (line.Kind == LineKind::ElementClose) {
        KeepElement();
        State_ = ParseState::InSet;
        return LineResult::Continue;
      }
      LogMessageF(Environment_, 0, "KVR5515E: A DesignElement close is missing from the design manifest.");
      return LineResult::Failed;
  }
}

LineResult ManifestParse::OpenManifest(const ManifestLine& line) {
  Manifest_ = std::make_unique<DesignManifest>();
  Manifest_->Name = Keep(line.Name);
  Manifest_->Version = Keep(line.Version);
  State_ = ParseState::InManifest;
  return LineResult::Continue;
}

LineResult ManifestParse::OpenSet(const ManifestLine& line) {
  CurrentSet_ = nullptr;
  if (Manifest_->Sets.size() < static_cast<size_t>(MaxDesignSets)) {
    CurrentSet_ = &Manifest_->Sets.emplace_back();
    CurrentSet_->Name = Keep(line.Name);
  }
  ++SetsRead_;
  SetStillEmpty_ = true;
  State_ = ParseState::InSet;
  return LineResult::Continue;
}

LineResult ManifestParse::OpenElement(const ManifestLine& line) {
  SetStillEmpty_ = false;
  ElementKept_ = CurrentSet_ != nullptr && CurrentSet_->Elements.size() < static_cast<size_t>(MaxDesignElements);
  CurrentElement_ = DesignElement();
  DesignElement& element = CurrentElement_;
  if (ElementKept_) {
    element.Name = Keep(line.Name);
    element.Unid = Keep(line.Unid);
    element.Sha256 = Keep(line.Sha256);
  }
  element.Type = line.Type;
  if (line.Sign) element.Options |= ElementOptionSign;
  if (line.UnidMatchRequired) element.Options |= ElementOptionRequireUnidMatch;
  if (Tracing()) {
    LogTraceF(Environment_, TraceNumber::Design,
              "KVR5621T: Manifest Line: Name '%s', Type %d, UNID '%s', Options %.4X.", line.Name, line.Type,
              line.Unid, element.Options);
  }
  State_ = ParseState::ElementOpened;
  return LineResult::Continue;
}

void ManifestParse::KeepElement() {
  if (ElementKept_) CurrentSet_->Elements.push_back(CurrentElement_);
  ++ElementsRead_;
}

bool ManifestParse::Finish() {
  switch (State_) {
    case ParseState::BeforeManifest:
      LogMessageF(Environment_, 0, "KVR5529E: The design manifest has no opening DESIGNMANIFEST line.");
      return false;
    // A text that ends inside a set or an element was cut short (or holds a
    // zero byte): applying the part read would lose the rest without a word.
    case ParseState::InSet:
      LogMessageF(Environment_, 0, "KVR5512E: A DesignSet close definition is missing from the design manifest.");
      return false;
    case ParseState::ElementOpened:
      LogMessageF(Environment_, 0, "KVR5514E: A DesignElement is missing the URL definition.");
      return false;
    case ParseState::UrlRead:
      LogMessageF(Environment_, 0, "KVR5515E: A DesignElement close is missing from the design manifest.");
      return false;
    default:  // ParseState::InManifest: every set read has been closed
      // A manifest of no set would build a database of no design and call it done.
      if (SetsRead_ == 0) {
        LogMessageF(Environment_, 0, "KVR5516E: A Design Manifest cannot be defined without any Design Sets.");
        return false;
      }
      return true;
  }
}

}  // namespace

int DesignManager::ParseManifest(const char* text) {
  ManifestParse parse(Environment_, Manifest_);
  LastParsedLine_ = 0;
  char line[MaxManifestLineBytes + 1];
  size_t length = 0;
  bool overlong = false;
  // The byte after a line end is never a line end itself, nor the end of the text.
  bool afterLineEnd = false;
  bool afterCarriageReturn = false;
  // Counted as an editor counts lines, so that messages can point at one.
  int32_t lineNumber = 1;

  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* window = p;  // the end of the bytes known to hold no zero byte
  for (;;) {
    if (afterLineEnd) {
      afterLineEnd = false;
      if (*p < 32) {
        if (*p == '\r' || (*p == '\n' && !afterCarriageReturn)) ++lineNumber;
        ++p;
        continue;
      }
    }
    // The bytes up to the next control byte go into the line whole, as far
    // as it has room; any past that make it overlong.
    const unsigned char* run = p;
    for (;;) {
      if (p >= window) {
        window = p + strnlen(reinterpret_cast<const char*>(p), ScanWindow);
        if (p == window) break;  // at a zero byte
      }
      p = FirstControlByte(p, window);
      if (p != window) break;
    }
    size_t taken = static_cast<size_t>(p - run);
    if (taken > MaxManifestLineBytes - length) {
      taken = MaxManifestLineBytes - length;
      overlong = true;
    }
    std::memcpy(line + length, run, taken);
    length += taken;

    const unsigned char byte = *p++;
    if (byte == '\0') break;
    if (byte != '\r' && byte != '\n') continue;  // any other control byte is dropped
    line[length] = '\0';
    LastParsedLine_ = lineNumber;
    LineResult result = parse.HandleLine(line, overlong);
    if (result != LineResult::Continue) return result == LineResult::Succeeded ? 1 : 0;
    length = 0;
    overlong = false;
    afterLineEnd = true;
    afterCarriageReturn = byte == '\r';
    ++lineNumber;
  }
  return parse.Finish() ? 1 : 0;
}

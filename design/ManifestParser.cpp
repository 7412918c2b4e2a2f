// Parsing a design manifest: the text is cut into lines byte by byte, each
// line is classified on its own (ManifestLine), and a five-state machine
// builds the manifest from the lines and checks their order.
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

// Copies text into a field of size bytes, cut to fit and always terminated.
void CopyText(char* field, const char* text, size_t size) {
  size_t length = strnlen(text, size - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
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

  ExecEnvironment* Environment_;
  std::unique_ptr<DesignManifest>& Manifest_;
  int32_t State_ = ParseState::BeforeManifest;
  int32_t SetsRead_ = 0;
  int32_t ElementsRead_ = 0;
  DesignSet* CurrentSet_ = nullptr;
  int32_t CurrentSetKept_ = 0;  // elements kept in CurrentSet_, in its first slots
  // A set read when all slots are taken: it is read to its end, then dropped.
  std::unique_ptr<DesignSet> UnkeptSet_;
  std::unique_ptr<DesignElement> CurrentElement_;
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
  LogTraceF(Environment_, TraceNumber::Design,
            "KVR5518T: Element: %s of type: %i has been parsed.", line.Name, line.Kind);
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
        UnkeptSet_.reset();
        State_ = ParseState::InManifest;
        return LineResult::Continue;
      }
      LogMessageF(Environment_, 0, "KVR5512E: A DesignSet close definition is missing from the design manifest.");
      return LineResult::Failed;

    case ParseState::ElementOpened:
      if (line.Kind == LineKind::Text) {
        CopyText(CurrentElement_->Url, line.Text, sizeof(CurrentElement_->Url));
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
  CopyText(Manifest_->Name, line.Name, sizeof(Manifest_->Name));
  CopyText(Manifest_->Version, line.Version, sizeof(Manifest_->Version));
  State_ = ParseState::InManifest;
  return LineResult::Continue;
}

LineResult ManifestParse::OpenSet(const ManifestLine& line) {
  auto set = std::make_unique<DesignSet>();
  CopyText(set->Name, line.Name, sizeof(set->Name));
  CurrentSet_ = set.get();
  CurrentSetKept_ = 0;
  std::unique_ptr<DesignSet>* slot = nullptr;
  for (auto& candidate : Manifest_->Sets) {
    if (!candidate) {
      slot = &candidate;
      break;
    }
  }
  if (slot != nullptr) {
    *slot = std::move(set);
  } else {
    UnkeptSet_ = std::move(set);
  }
  ++SetsRead_;
  SetStillEmpty_ = true;
  State_ = ParseState::InSet;
  return LineResult::Continue;
}

LineResult ManifestParse::OpenElement(const ManifestLine& line) {
  SetStillEmpty_ = false;
  CurrentElement_ = std::make_unique<DesignElement>();
  DesignElement& element = *CurrentElement_;
  CopyText(element.Name, line.Name, sizeof(element.Name));
  element.Type = line.Type;
  if (line.Sign) element.Options |= ElementOptionSign;
  if (line.UnidMatchRequired) element.Options |= ElementOptionRequireUnidMatch;
  if (line.Unid[0] != '\0') CopyText(element.Unid, line.Unid, sizeof(element.Unid));
  CopyText(element.Sha256, line.Sha256, sizeof(element.Sha256));
  LogTraceF(Environment_, TraceNumber::Design, "KVR5621T: Manifest Line: Name '%s', Type %d, UNID '%s', Options %.4X.",
            line.Name, line.Type, line.Unid, element.Options);
  State_ = ParseState::ElementOpened;
  return LineResult::Continue;
}

void ManifestParse::KeepElement() {
  // A set already holding 256 elements keeps no more.
  if (CurrentSetKept_ < MaxDesignElements) CurrentSet_->Elements[CurrentSetKept_++] = std::move(CurrentElement_);
  CurrentElement_.reset();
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
  int length = 0;
  bool overlong = false;
  // The byte after a line end is never a line end itself, nor the end of the text.
  bool afterLineEnd = false;
  bool afterCarriageReturn = false;
  // Counted as an editor counts lines, so that messages can point at one.
  int32_t lineNumber = 1;

  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
    unsigned char byte = *p;
    if (afterLineEnd) {
      afterLineEnd = false;
      if (byte < 32) {
        if (byte == '\r' || (byte == '\n' && !afterCarriageReturn)) ++lineNumber;
        continue;
      }
    } else if (byte == '\0') {
      break;
    } else if (byte == '\r' || byte == '\n') {
      line[length] = '\0';
      LastParsedLine_ = lineNumber;
      LineResult result = parse.HandleLine(line, overlong);
      if (result != LineResult::Continue) return result == LineResult::Succeeded ? 1 : 0;
      length = 0;
      overlong = false;
      afterLineEnd = true;
      afterCarriageReturn = byte == '\r';
      ++lineNumber;
      continue;
    } else if (byte < 32) {
      continue;
    }
    if (length < MaxManifestLineBytes) {
      line[length++] = static_cast<char>(byte);
    } else {
      overlong = true;
    }
  }
  return parse.Finish() ? 1 : 0;
}

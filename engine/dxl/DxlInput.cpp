#include "engine/dxl/DxlInput.h"

#include <cstring>

namespace {

constexpr int ReaderPiece = 512;
// What the callback is asked for at a time.
constexpr uint32_t InputPiece = 64 * 1024;

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// True while text is the start of one of the markup declarations that begin
// with "<!" and that the scan must tell apart.
bool IsBangPrefix(const char* text, unsigned length) {
  static const char* const Kinds[] = {"--", "[CDATA[", "DOCTYPE"};
  for (const char* kind : Kinds)
    if (length <= strlen(kind) && memcmp(kind, text, length) == 0) return true;
  return false;
}

}  // namespace

int DxlInput::ReadForParser(void* self, char* buffer, int length) {
  return static_cast<DxlInput*>(self)->Fill(buffer, length);
}

int DxlInput::Fill(char* buffer, int length) {
  if (Refused_ || Overrun_ || length <= 0) return Refused_ || Overrun_ ? -1 : 0;
  // The parser's reader hands what it reads on in pieces of 512 bytes, and
  // drops what it has handed on only when less than a piece is left over:
  // given more at a time it kept the whole document once a text node ran
  // long (a manifest of items near the text limit held 67 MB).
  if (length > ReaderPiece) length = ReaderPiece;
  // The parser's buffer is filled whole (short of the end): its pieces, and
  // so the column of some of its errors, must not depend on the pieces the
  // callback happens to return. The callback is not asked again once it has
  // returned 0; an overrun counts from the read after the bytes before it,
  // as if they had come alone.
  const uint32_t want = static_cast<uint32_t>(length);
  while (Held_ - Taken_ < want && !Ended_ && !OverrunNext_ && !RefusalFound_) ReadPiece();
  const uint32_t available = Held_ - Taken_;
  const uint32_t got = available < want ? available : want;
  const uint64_t offset = PieceOffset_ + Taken_;
  if (RefusalFound_ && RefusalOffset_ < offset + want) {
    Refused_ = true;
    return -1;
  }
  if (got == 0 && OverrunNext_) {
    Overrun_ = true;
    return -1;
  }
  memcpy(buffer, Piece_.get() + Taken_, got);
  Taken_ += got;
  BytesRead_ += got;
  return static_cast<int>(got);
}

void DxlInput::ReadPiece() {
  if (!Piece_) Piece_ = std::make_unique<unsigned char[]>(InputPiece);
  // What is left of the piece is less than one of the parser's reads.
  if (Taken_ > 0) {
    memmove(Piece_.get(), Piece_.get() + Taken_, Held_ - Taken_);
    PieceOffset_ += Taken_;
    Held_ -= Taken_;
    Taken_ = 0;
  }
  const uint32_t asked = InputPiece - Held_;
  const uint32_t piece = Read_(Piece_.get() + Held_, asked, Context_);
  if (piece > asked) {
    OverrunNext_ = true;
  } else if (piece == 0) {
    Ended_ = true;
  } else {
    Digest_.Add(Piece_.get() + Held_, piece);
    ScanPiece(Piece_.get() + Held_, Piece_.get() + Held_ + piece);
    Held_ += piece;
  }
}

void DxlInput::ScanPiece(const unsigned char* next, const unsigned char* end) {
  while (next < end) {
    // Text between tags is most of a document: only its position matters.
    if (State_ == State::Text && BomBytes_ >= 3) {
      const void* open = memchr(next, '<', static_cast<size_t>(end - next));
      const unsigned char* stop = open ? static_cast<const unsigned char*>(open) : end;
      Advance(next, stop);
      next = stop;
      if (next == end) break;
    }
    if (!Scan(*next)) {
      RefusalOffset_ = PieceOffset_ + static_cast<uint64_t>(next - Piece_.get());
      return;
    }
    ++next;
  }
}

const char* DxlInput::RefusedBecause() const { return RefusedBecause_; }

bool DxlInput::Refuse(const char* because, DxlPosition at) {
  RefusalFound_ = true;
  RefusedAt_ = at;
  RefusedBecause_ = because;
  return false;
}

bool DxlInput::ScanTag(unsigned char c, DxlPosition at) {
  // The element's name is read as an attribute name that never meets "=".
  if (c == '=') {
    if (!InAttributeName_ && AttributeNameLength_ == 0) return true;
    InAttributeName_ = false;
    bool declaration = (AttributeNameLength_ == 5 && memcmp(AttributeName_, "xmlns", 5) == 0) ||
                       (AttributeNameLength_ == 6 && memcmp(AttributeName_, "xmlns:", 6) == 0);
    AttributeNameLength_ = 0;
    if (++Attributes_ > DxlMaxAttributes)
      return Refuse("a start tag with more than 256 attributes is not accepted", at);
    if (declaration && ++Namespaces_ > DxlMaxNamespaces)
      return Refuse("a start tag with more than 16 namespace declarations is not accepted", at);
    return true;
  }
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/') {
    InAttributeName_ = false;
  } else if (!InAttributeName_) {
    InAttributeName_ = true;
    AttributeNameLength_ = 0;
    AttributeName_[AttributeNameLength_++] = static_cast<char>(c);
  } else if (AttributeNameLength_ < sizeof(AttributeName_)) {
    AttributeName_[AttributeNameLength_++] = static_cast<char>(c);
  }
  return true;
}

bool DxlInput::TakeElementStart(DxlPosition* out) {
  if (Starts_.empty()) return false;
  *out = Starts_.front();
  Starts_.pop_front();
  return true;
}

void DxlInput::Advance(const unsigned char* begin, const unsigned char* end) {
  if (begin == end) return;
  const size_t length = static_cast<size_t>(end - begin);
  // Counted the way Scan counts byte by byte, in loops the compiler vectorises;
  // blocks of 255 bytes keep the sums in byte lanes, which cannot overflow.
  size_t breaks = 0;
  size_t joined = AfterCr_ && begin[0] == '\n' ? 1 : 0;
  size_t characters = 0;
  for (size_t at = 0; at < length; at += 255) {
    const unsigned char* block = begin + at;
    const size_t n = length - at < 255 ? length - at : 255;
    uint8_t blockBreaks = 0;
    uint8_t blockCharacters = 0;
    for (size_t i = 0; i < n; ++i) {
      blockBreaks = static_cast<uint8_t>(blockBreaks + (block[i] == '\n') + (block[i] == '\r'));
      blockCharacters = static_cast<uint8_t>(blockCharacters + ((block[i] & 0xC0) != 0x80));
    }
    breaks += blockBreaks;
    characters += blockCharacters;
  }
  if (breaks == 0) {
    Here_.Column += static_cast<uint32_t>(characters);
    AfterCr_ = false;
    return;
  }
  for (size_t i = 1; i < length; ++i) joined += (begin[i] == '\n') & (begin[i - 1] == '\r');
  Here_.Line += static_cast<uint32_t>(breaks - joined);
  uint32_t column = 1;
  for (const unsigned char* at = end; at[-1] != '\n' && at[-1] != '\r'; --at) column += (at[-1] & 0xC0) != 0x80;
  Here_.Column = column;
  AfterCr_ = end[-1] == '\r';
}

bool DxlInput::Scan(unsigned char c) {
  // A byte order mark takes no column.
  static const unsigned char Bom[] = {0xEF, 0xBB, 0xBF};
  if (BomBytes_ < sizeof(Bom)) {
    if (c == Bom[BomBytes_]) {
      ++BomBytes_;
      return true;
    }
    BomBytes_ = sizeof(Bom);
  }
  DxlPosition at = Here_;
  // Lines end at LF, CR or CR LF, as the parser counts them; a column is a
  // character, so UTF-8 continuation bytes do not move it.
  if (c == '\n') {
    if (!AfterCr_) {
      ++Here_.Line;
      Here_.Column = 1;
    }
  } else if (c == '\r') {
    ++Here_.Line;
    Here_.Column = 1;
  } else if ((c & 0xC0) != 0x80) {
    ++Here_.Column;
  }
  AfterCr_ = c == '\r';

  switch (State_) {
    case State::Text:
      if (c == '<') {
        Open_ = at;
        State_ = State::Open;
      }
      break;
    case State::Open:
      if (c == '!') {
        BangLength_ = 0;
        State_ = State::Bang;
      } else if (c == '?') {
        Run_ = 0;
        State_ = State::Instruction;
      } else if (IsNameStart(c)) {
        Starts_.push_back(Open_);
        Quote_ = 0;
        Attributes_ = 0;
        Namespaces_ = 0;
        InAttributeName_ = false;
        State_ = State::Tag;
      } else {
        State_ = c == '>' ? State::Text : State::Skip;
      }
      break;
    case State::Bang:
      Bang_[BangLength_++] = static_cast<char>(c);
      if (!IsBangPrefix(Bang_, BangLength_)) {
        State_ = c == '>' ? State::Text : State::Skip;
      } else if (BangLength_ == 2 && memcmp(Bang_, "--", 2) == 0) {
        Run_ = 0;
        State_ = State::Comment;
      } else if (BangLength_ == 7 && memcmp(Bang_, "[CDATA[", 7) == 0) {
        Run_ = 0;
        State_ = State::CData;
      } else if (BangLength_ == 7 && memcmp(Bang_, "DOCTYPE", 7) == 0) {
        Quote_ = 0;
        State_ = State::Doctype;
      }
      break;
    case State::Comment:
      if (c == '>' && Run_ >= 2) State_ = State::Text;
      Run_ = c == '-' ? Run_ + 1 : 0;
      break;
    case State::CData:
      if (c == '>' && Run_ >= 2) State_ = State::Text;
      Run_ = c == ']' ? Run_ + 1 : 0;
      break;
    case State::Instruction:
      if (c == '>' && Run_ == 1) State_ = State::Text;
      Run_ = c == '?' ? 1 : 0;
      break;
    case State::Doctype:
      if (Quote_ != 0) {
        if (c == Quote_) Quote_ = 0;
      } else if (c == '"' || c == '\'') {
        Quote_ = c;
      } else if (c == '[') {
        // An internal subset is where entities are declared: refused whole.
        return Refuse(InternalSubsetRefused, at);
      } else if (c == '>') {
        State_ = State::Text;
      }
      break;
    case State::Tag:
      if (Quote_ != 0) {
        if (c == Quote_) Quote_ = 0;
      } else if (c == '"' || c == '\'') {
        Quote_ = c;
      } else if (c == '>') {
        State_ = State::Text;
      } else {
        return ScanTag(c, at);
      }
      break;
    case State::Skip:
      if (c == '>') State_ = State::Text;
      break;
  }
  return true;
}

void DxlInput::Drain() {
  unsigned char rest[16384];
  while (!Ended_ && !OverrunNext_ && !Refused_) {
    const uint32_t piece = Read_(rest, sizeof rest, Context_);
    if (piece > sizeof rest)
      OverrunNext_ = true;
    else if (piece == 0)
      Ended_ = true;
    else
      Digest_.Add(rest, piece);
  }
}

// The importer's input: pulls the document through the caller's read
// callback in large pieces, whatever pieces it returns, and hands it on to
// the XML parser in the small reads the parser's reader needs.
// On the way it follows the markup just far enough to know where every
// element's start tag begins (the parser's reader does not say), and it
// refuses before the parser sees them a document type declaration with an
// internal subset of a UTF-8 document, so that no entity is ever declared,
// and a start tag with more attributes or namespace declarations than DXL
// ever needs (the parser's cost grows with the square of their number). It
// reads bytes: other encodings are left to the parser's own refusal.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/dxl/DxlLog.h"
#include "engine/sign/ContentDigest.h"
#include "platform/NotesTypes.h"

// The most attributes (namespace declarations included) and the most
// namespace declarations one start tag may have.
constexpr unsigned DxlMaxAttributes = 256;
constexpr unsigned DxlMaxNamespaces = 16;

// The refusal of a document type declaration with an internal subset, in
// whichever encoding it is found.
constexpr const char* InternalSubsetRefused = "a document type declaration with an internal subset is not accepted";

class DxlInput {
 public:
  DxlInput(DxlReadCallback read, void* context) : Read_(read), Context_(context) {}

  // The parser's read function: fills at most length bytes, 0 at the end,
  // -1 once the input has been refused.
  static int ReadForParser(void* self, char* buffer, int length);

  // The position of the next element start tag not yet taken, in document
  // order; false when the input has shown no further one.
  bool TakeElementStart(DxlPosition* out);

  // True once the parser has asked for the read that holds a refused byte.
  bool Refused() const { return Refused_; }
  DxlPosition RefusedAt() const { return RefusedAt_; }
  // Why the input was refused, for the importer's log.
  const char* RefusedBecause() const;
  // True when the callback returned more than it was asked for.
  bool Overrun() const { return Overrun_; }
  // The bytes handed to the parser.
  uint64_t BytesRead() const { return BytesRead_; }
  // Reads what the parser left of the input, so that the digest covers
  // every byte the callback gives up to its end.
  void Drain();
  // The SHA-256 digest of every byte read (ContentDigest::Hex).
  std::string DigestHex() { return Digest_.Hex(); }

 private:
  enum class State { Text, Open, Bang, Comment, CData, Instruction, Doctype, Tag, Skip };
  int Fill(char* buffer, int length);
  // Reads the callback once into the free end of the piece, then scans and
  // digests what it gave.
  void ReadPiece();
  // Scans bytes just read; stops at a refusal, which waits to be reached.
  void ScanPiece(const unsigned char* begin, const unsigned char* end);
  // Moves the position over text that holds no markup.
  void Advance(const unsigned char* begin, const unsigned char* end);
  // Follows one byte of the markup; false when the document is refused.
  bool Scan(unsigned char byte);
  // Follows one byte of a start tag outside its quoted values, counting
  // its attributes; false when it has too many.
  bool ScanTag(unsigned char byte, DxlPosition at);
  // Records why and where the scan stopped; false.
  bool Refuse(const char* because, DxlPosition at);

  DxlReadCallback Read_;
  void* Context_;
  // What the callback has given and the parser has not yet been handed:
  // bytes [Taken_, Held_) of Piece_. The scan runs ahead of the parser, so a
  // refusal it finds is held until the parser reaches its read.
  std::unique_ptr<unsigned char[]> Piece_;
  uint32_t Taken_ = 0;
  uint32_t Held_ = 0;
  uint64_t PieceOffset_ = 0;  // of Piece_[0] in the document
  bool RefusalFound_ = false;
  uint64_t RefusalOffset_ = 0;  // of the byte refused
  std::deque<DxlPosition> Starts_;
  DxlPosition Here_;
  DxlPosition Open_;
  State State_ = State::Text;
  char Bang_[8] = {};
  unsigned BangLength_ = 0;
  unsigned Run_ = 0;       // '-' or ']' seen in a row, or '?' just seen
  unsigned char Quote_ = 0;
  // The start tag being scanned: its attributes and namespace declarations
  // so far, and the first bytes of the attribute name being read.
  unsigned Attributes_ = 0;
  unsigned Namespaces_ = 0;
  char AttributeName_[6] = {};
  unsigned AttributeNameLength_ = 0;
  bool InAttributeName_ = false;
  const char* RefusedBecause_ = "";
  bool AfterCr_ = false;
  bool Refused_ = false;
  bool Overrun_ = false;
  bool Ended_ = false;        // the callback has returned 0
  bool OverrunNext_ = false;  // it returned too much after bytes still to be given
  DxlPosition RefusedAt_;
  uint64_t BytesRead_ = 0;
  ContentDigest Digest_;
  unsigned BomBytes_ = 0;  // of a byte order mark at the start; 3 once past it
};

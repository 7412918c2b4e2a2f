/*
 * Packs a compiled formula into one block of bytes and unpacks it again. EncodeFormula writes the
 * parts in order and fills in the total length last; DecodeFormula reads them back through Reader
 * in the same order and accepts a block only when its lengths account for every byte. A change to
 * the layout must therefore be made in both.
 */
#include "engine/formula/FormulaImage.h"

#include <strings.h>

namespace {

constexpr char Magic = 'F';
constexpr char Version = 1;
constexpr char VersionWithSource = 2;
constexpr size_t HeaderSize = 10;

void PutU16(std::string& out, size_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}

// Reads forward through the bytes; every read fails once they run out.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : Bytes_(bytes) {}
  bool U16(size_t* v) {
    if (Bytes_.size() - At_ < 2) return false;
    *v = uint8_t(Bytes_[At_]) | size_t(uint8_t(Bytes_[At_ + 1])) << 8;
    At_ += 2;
    return true;
  }
  bool Take(size_t n, std::string* out) {
    if (Bytes_.size() - At_ < n) return false;
    out->assign(Bytes_.substr(At_, n));
    At_ += n;
    return true;
  }
  bool Skip(size_t n) {
    if (Bytes_.size() - At_ < n) return false;
    At_ += n;
    return true;
  }
  size_t At() const { return At_; }

 private:
  std::string_view Bytes_;
  size_t At_ = 0;
};

}  // namespace

std::string EncodeFormula(const FormulaImage& image) {
  std::string out;
  PutU16(out, 0);
  out.push_back(Magic);
  out.push_back(image.Source.empty() ? Version : VersionWithSource);
  PutU16(out, image.Name.size());
  PutU16(out, image.Code.size());
  PutU16(out, image.Columns.size());
  out += image.Name;
  out += image.Code;
  for (const FormulaColumn& column : image.Columns) {
    PutU16(out, column.Name.size());
    PutU16(out, column.Code.size());
    out += column.Name;
    out += column.Code;
  }
  if (!image.Source.empty()) {
    PutU16(out, image.Source.size());
    out += image.Source;
  }
  // PutU16 keeps just the low 16 bits, so a name of 70000 bytes was written with length 4464; the
  // block is then over 65535 bytes too, and this test turns it down.
  if (out.size() > 0xFFFF || image.Name.size() > 0xFFFF || image.Code.size() > 0xFFFF) return std::string();
  out[0] = char(out.size() & 0xFF);
  out[1] = char((out.size() >> 8) & 0xFF);
  return out;
}

bool DecodeFormula(std::string_view bytes, FormulaImage* out) {
  Reader in(bytes);
  size_t total, nameLength, codeLength, columns;
  if (bytes.size() < HeaderSize || !in.U16(&total) || total != bytes.size()) return false;
  if (bytes[2] != Magic || (bytes[3] != Version && bytes[3] != VersionWithSource) || !in.Skip(2)) return false;
  if (!in.U16(&nameLength) || !in.U16(&codeLength) || !in.U16(&columns)) return false;
  // Filled aside, so *out stays as it was when decoding fails.
  FormulaImage image;
  if (!in.Take(nameLength, &image.Name) || !in.Take(codeLength, &image.Code)) return false;
  // Each column takes at least 4 bytes, so a count too high for the block ends in a failed read.
  for (size_t i = 0; i < columns; ++i) {
    FormulaColumn column;
    if (!in.U16(&nameLength) || !in.U16(&codeLength)) return false;
    if (!in.Take(nameLength, &column.Name) || !in.Take(codeLength, &column.Code)) return false;
    image.Columns.push_back(std::move(column));
  }
  if (bytes[3] == VersionWithSource) {
    size_t sourceLength;
    // An empty source is refused, as the encoder would have written version 1 for it.
    if (!in.U16(&sourceLength) || sourceLength == 0 || !in.Take(sourceLength, &image.Source)) return false;
  }
  if (in.At() != bytes.size()) return false;
  *out = std::move(image);
  return true;
}

// The pointer leads into image.Columns and may dangle once columns are added or removed.
FormulaColumn* FindFormulaColumn(FormulaImage& image, std::string_view name) {
  for (FormulaColumn& column : image.Columns)
    if (column.Name.size() == name.size() && strncasecmp(column.Name.data(), name.data(), name.size()) == 0)
      return &column;
  return nullptr;
}

// The view format structures in their on-disk form: fields in order,
// little-endian, without padding, whatever the host's layout of the struct.
#include <cstring>

#include "engine/Engine.h"

namespace {

// Appends fields at a cursor, least significant byte first.
class OdsCursor {
 public:
  // The cursor borrows the buffer and checks no bounds, so the caller must provide room for
  // everything that will be written.
  explicit OdsCursor(unsigned char* at) : At_(at) {}
  void U8(uint8_t v) { *At_++ = v; }
  // 0x1234 goes out as 34 12; the shift fixes the byte order, whatever the host's own is.
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  // The low half goes first, so 0x11223344 becomes 44 33 22 11.
  void U32(uint32_t v) {
    U16(uint16_t(v));
    U16(uint16_t(v >> 16));
  }
  void Bytes(const uint8_t* bytes, size_t n) {
    memcpy(At_, bytes, n);
    At_ += n;
  }
  unsigned char* At() const { return At_; }

 private:
  unsigned char* At_;
};

// The order of the calls is the format. Two single bytes and four 16-bit fields make the 10 bytes
// OdsLength reports, so a change here must be matched there.
void WriteTableFormat(OdsCursor& out, const ViewTableFormat& s) {
  out.U8(s.FormatVersion);
  out.U8(s.HeaderFlags);
  out.U16(s.ColumnCount);
  out.U16(s.ItemSequenceNumber);
  out.U16(s.ViewFlags);
  out.U16(s.ViewFlags2);
}

void WriteColumnFormat(OdsCursor& out, const ViewColumnFormat& s) {
  out.U16(s.Signature);
  out.U16(s.Flags1);
  out.U16(s.ItemNameSize);
  out.U16(s.TitleSize);
  out.U16(s.FormulaSize);
  out.U16(s.ConstantValueSize);
  out.U16(s.DisplayWidth);
  // Seven 16-bit fields come first, so this 32-bit one starts at offset 14, where a host struct
  // may have padding; copying the struct whole could shift it.
  out.U32(s.Font);
  out.U16(s.Flags2);
  out.Bytes(s.NumberFormat, sizeof s.NumberFormat);
  out.Bytes(s.TimeFormat, sizeof s.TimeFormat);
  out.U16(s.FormatDataType);
  out.U16(s.ListSeparator);
}

void WriteTableFormat2(OdsCursor& out, const ViewTableFormat2& s) {
  out.U16(s.Length);
  out.U16(s.BackgroundColor);
  out.U16(s.BorderColor);
  out.U32(s.TitleFont);
  out.U32(s.UnreadFont);
  out.U32(s.TotalsFont);
  out.U16(s.AutoUpdateSeconds);
  out.U16(s.AlternateBackgroundColor);
  out.U16(s.Signature);
  out.Bytes(s.Rest, sizeof s.Rest);
}

void WriteColumnFormat2(OdsCursor& out, const ViewColumnFormat2& s) {
  out.U16(s.Signature);
  out.U32(s.HeaderFont);
  out.Bytes(s.Bytes30, sizeof s.Bytes30);
  out.U16(s.ColumnColorFlags);
  out.Bytes(s.Bytes36, sizeof s.Bytes36);
  out.U16(s.HeaderFontColorFlags);
  out.Bytes(s.Bytes42, sizeof s.Bytes42);
}

void WriteTableFormat3(OdsCursor& out, const ViewTableFormat3& s) {
  out.U16(s.Length);
  out.Bytes(s.Rest, sizeof s.Rest);
}

// Writes count structures of one kind, each of its in-memory type.
template <typename T>
void WriteAll(OdsCursor& out, const void* structure, uint16_t count, void (*write)(OdsCursor&, const T&)) {
  // The index steps by the in-memory size of T while the cursor advances by the on-disk length, so
  // structure must point to at least count structs of exactly this type.
  const T* items = static_cast<const T*>(structure);
  for (uint16_t i = 0; i < count; ++i) write(out, items[i]);
}

}  // namespace

// Bytes one structure takes on disk, or 0 for an unknown type. Three column formats thus need 3 *
// 32 = 96 bytes of room.
uint16_t Engine::OdsLength(uint16_t odsType) {
  switch (odsType) {
    case OdsType::ViewTableFormat: return 10;
    case OdsType::ViewColumnFormat: return 32;
    case OdsType::ViewTableFormat2: return 38;
    case OdsType::ViewColumnFormat2: return 46;
    case OdsType::ViewTableFormat3: return 66;
    default: return 0;
  }
}

// An unknown type writes nothing and leaves the cursor where it was.
void Engine::OdsWrite(void** dest, uint16_t odsType, const void* structure, uint16_t count) {
  // A null argument is dropped without an error, and *dest stays where it was.
  if (dest == nullptr || *dest == nullptr || structure == nullptr) return;
  OdsCursor out(static_cast<unsigned char*>(*dest));
  switch (odsType) {
    // T is deduced from the writer, so each case must name the writer of its own type.
    case OdsType::ViewTableFormat: WriteAll(out, structure, count, WriteTableFormat); break;
    case OdsType::ViewColumnFormat: WriteAll(out, structure, count, WriteColumnFormat); break;
    case OdsType::ViewTableFormat2: WriteAll(out, structure, count, WriteTableFormat2); break;
    case OdsType::ViewColumnFormat2: WriteAll(out, structure, count, WriteColumnFormat2); break;
    case OdsType::ViewTableFormat3: WriteAll(out, structure, count, WriteTableFormat3); break;
    default: return;
  }
  *dest = out.At();
}

// The view format structures in their on-disk form: lengths, field offsets,
// byte order, and the cursor moving by exactly what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/Engine.h"

namespace {

// Builds the number from single bytes, low byte first, so the checks do not depend on the byte
// order or alignment rules of the machine running them.
uint16_t U16At(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32At(const std::vector<unsigned char>& b, size_t at) { return U16At(b, at) | uint32_t(U16At(b, at + 2)) << 16; }

// Writes one structure into a buffer with a guard byte pattern after it and
// checks that the cursor advanced by the on-disk length.
template <typename T>
std::vector<unsigned char> Write(Engine& engine, uint16_t type, const T& s) {
  // 200 bytes leave ample room after the longest structure, which takes 66. The 0xEE fill makes a
  // write past the end visible.
  std::vector<unsigned char> buffer(200, 0xEE);
  void* cursor = buffer.data();
  engine.OdsWrite(&cursor, type, &s, 1);
  size_t written = static_cast<unsigned char*>(cursor) - buffer.data();
  // OdsLength and OdsWrite must agree, because callers use the first to size the buffer that the
  // second fills.
  EXPECT_EQ(written, engine.OdsLength(type));
  EXPECT_EQ(buffer[written], 0xEE) << "wrote past its length";
  // Cuts off the guard bytes so that callers can compare the whole result with an expected vector.
  buffer.resize(written);
  return buffer;
}

TEST(OdsLength, GivesTheOnDiskLengthOfEachViewStructure) {
  Engine engine;
  struct Row {
    uint16_t Type;
    // The last row is a type the engine does not know, for which the length must be 0.
    uint16_t Length;
  } rows[] = {{OdsType::ViewTableFormat, 10}, {OdsType::ViewColumnFormat, 32}, {OdsType::ViewTableFormat2, 38},
              {OdsType::ViewColumnFormat2, 46}, {OdsType::ViewTableFormat3, 66}, {12345, 0}};
  for (const Row& row : rows) EXPECT_EQ(engine.OdsLength(row.Type), row.Length) << "type " << row.Type;
}

TEST(OdsWrite, TableFormatFieldsAreLittleEndianAtTheirOffsets) {
  Engine engine;
  ViewTableFormat t{};
  t.FormatVersion = 1;
  t.HeaderFlags = 0x22;
  t.ColumnCount = 0x0102;
  t.ItemSequenceNumber = 0x0304;
  t.ViewFlags = 0x0506;
  t.ViewFlags2 = 0x0708;
  std::vector<unsigned char> b = Write(engine, OdsType::ViewTableFormat, t);
  // Each 16-bit value has two different bytes, so a swapped order would show: 0x0102 is stored as
  // 02 01. The fields add up to 1 + 1 + 4 * 2 = 10 bytes.
  EXPECT_EQ(b, (std::vector<unsigned char>{1, 0x22, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07}));
}

// The four-byte font starts at 14, which is not a multiple of 4, so there is no padding before it
// on disk. A structure laid out with the usual alignment would not match if its memory were copied
// as it is.
TEST(OdsWrite, ColumnFormatPlacesFontAtFourteenAndListSeparatorAtThirty) {
  Engine engine;
  ViewColumnFormat c{};
  c.Signature = 0x4356;
  c.ItemNameSize = 2;
  c.TitleSize = 1;
  c.FormulaSize = 0x1234;
  c.DisplayWidth = 80;
  c.Font = 0x0A000101;
  c.Flags2 = 0xBEEF;
  c.NumberFormat[0] = 0x11;
  c.TimeFormat[3] = 0x44;
  c.FormatDataType = 0x5566;
  c.ListSeparator = 0x7788;
  std::vector<unsigned char> b = Write(engine, OdsType::ViewColumnFormat, c);
  EXPECT_EQ(U16At(b, 0), 0x4356);
  EXPECT_EQ(U16At(b, 4), 2);
  EXPECT_EQ(U16At(b, 6), 1);
  EXPECT_EQ(U16At(b, 8), 0x1234);
  EXPECT_EQ(U16At(b, 12), 80);
  EXPECT_EQ(U32At(b, 14), 0x0A000101u);
  EXPECT_EQ(U16At(b, 18), 0xBEEF);
  EXPECT_EQ(b[20], 0x11);
  // The first byte of NumberFormat at 20 and the last of TimeFormat at 27 pin down both ends of
  // the eight bytes these two fields share.
  EXPECT_EQ(b[27], 0x44);
  EXPECT_EQ(U16At(b, 28), 0x5566);
  EXPECT_EQ(U16At(b, 30), 0x7788);
}

TEST(OdsWrite, SecondTableFormatHasItsSignatureAtTwentyTwo) {
  Engine engine;
  ViewTableFormat2 t{};
  t.Length = engine.OdsLength(OdsType::ViewTableFormat2);
  t.BackgroundColor = 1;
  t.TitleFont = 0x0A000101;
  t.UnreadFont = 0x0A000001;
  t.TotalsFont = 0x0A000002;
  t.AlternateBackgroundColor = 0x0909;
  t.Signature = 0x2BAD;
  t.Rest[13] = 0x5A;
  std::vector<unsigned char> b = Write(engine, OdsType::ViewTableFormat2, t);
  EXPECT_EQ(U16At(b, 0), 38);
  EXPECT_EQ(U16At(b, 2), 1);
  EXPECT_EQ(U32At(b, 6), 0x0A000101u);
  EXPECT_EQ(U32At(b, 10), 0x0A000001u);
  EXPECT_EQ(U32At(b, 14), 0x0A000002u);
  EXPECT_EQ(U16At(b, 20), 0x0909);
  EXPECT_EQ(U16At(b, 22), 0x2BAD);
  // The rest starts at 24, after the signature, so its element 13 is byte 37, the last of the 38.
  EXPECT_EQ(b[37], 0x5A);
}

TEST(OdsWrite, SecondColumnFormatHasItsColourFlagsAtThirtyFourAndForty) {
  Engine engine;
  ViewColumnFormat2 c{};
  c.Signature = 0x4357;
  c.HeaderFont = 0x0A000001;
  c.ColumnColorFlags = 8;
  c.HeaderFontColorFlags = 8;
  std::vector<unsigned char> b = Write(engine, OdsType::ViewColumnFormat2, c);
  // Comparing all 46 bytes also proves that the fields left unset are written as zeros.
  std::vector<unsigned char> expected(46, 0);
  expected[0] = 0x57, expected[1] = 0x43;
  // The font 0x0A000001 begins at offset 2 with its low byte, which puts 0x01 at 2 and 0x0A at 5;
  // the two bytes between are zero.
  expected[2] = 0x01, expected[5] = 0x0A;
  expected[34] = 8;
  expected[40] = 8;
  EXPECT_EQ(b, expected);
}

TEST(OdsWrite, ThirdTableFormatIsItsLengthThenZeros) {
  Engine engine;
  ViewTableFormat3 t{};
  t.Length = engine.OdsLength(OdsType::ViewTableFormat3);
  std::vector<unsigned char> b = Write(engine, OdsType::ViewTableFormat3, t);
  std::vector<unsigned char> expected(66, 0);
  // The length 66 fits in the low byte, so the byte after it stays zero like the rest.
  expected[0] = 66;
  EXPECT_EQ(b, expected);
}

TEST(OdsWrite, WritesCountStructuresBackToBackAndIgnoresUnknownTypes) {
  Engine engine;
  ViewTableFormat tables[2] = {};
  tables[0].ColumnCount = 1;
  tables[1].ColumnCount = 2;
  std::vector<unsigned char> buffer(40, 0xEE);
  void* cursor = buffer.data();
  engine.OdsWrite(&cursor, OdsType::ViewTableFormat, tables, 2);
  // Two tables of 10 bytes move the cursor by 20. The column count is at offset 2 of each, so the
  // second one is found at 10 + 2 = 12.
  EXPECT_EQ(static_cast<unsigned char*>(cursor) - buffer.data(), 20);
  EXPECT_EQ(U16At(buffer, 2), 1);
  EXPECT_EQ(U16At(buffer, 12), 2);

  void* unchanged = buffer.data();
  // With an unknown type the cursor must stay where it is, which fits the length of 0 that
  // OdsLength gives for such a type.
  engine.OdsWrite(&unchanged, 999, tables, 1);
  EXPECT_EQ(unchanged, buffer.data());
}

}  // namespace

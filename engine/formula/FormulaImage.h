// A compiled formula as the bytes of its memory block and of a "$Formula"
// item, little-endian:
//
//   u16 total length   u8 'F'   u8 version 1
//   u16 name length    u16 code length    u16 column count
//   name, code
//   per column: u16 name length, u16 code length, name, code
//   version 2 only: u16 source length, source
//
// The name is a column formula's item name ("" for a selection formula).
// Columns are the summary items a view computes for each entry; a column
// without code shows the note's own item of its name. The source is the
// text the formula was compiled from, kept when it came with one (an
// imported formula); an image with a source is of version 2.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FormulaColumn {
  std::string Name;
  std::string Code;
};

struct FormulaImage {
  std::string Name;
  std::string Code;
  std::vector<FormulaColumn> Columns;
  std::string Source;
};

// The encoded bytes; empty when the result would exceed 65535 bytes.
std::string EncodeFormula(const FormulaImage& image);
// Decodes bytes written by EncodeFormula; false for anything else.
bool DecodeFormula(std::string_view bytes, FormulaImage* out);
// The column of that name (compared without regard to case), or nullptr.
FormulaColumn* FindFormulaColumn(FormulaImage& image, std::string_view name);

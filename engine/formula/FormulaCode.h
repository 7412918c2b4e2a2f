// The engine's formula bytecode: a stack machine the compiler writes and the
// evaluator runs. Operands are little-endian.
//
//   Text    u16 length, bytes      push a text
//   Number  8 bytes (IEEE double)  push a number
//   Field   u16 length, name       push the note's item of that name ("" if absent)
//   Call    u8 function, u8 argc   pop argc values, push the result
//   Binary  u8 operator            pop right and left, push the result
//   Not / Negate                   replace the top value
//   Select                         the top value becomes the selection result
//   Drop                           pop (ends every statement but the last)
#pragma once

#include <cstdint>
#include <string_view>

namespace FormulaOp {
constexpr uint8_t Text = 0x01;
constexpr uint8_t Number = 0x02;
constexpr uint8_t Field = 0x03;
constexpr uint8_t Call = 0x04;
constexpr uint8_t Binary = 0x05;
constexpr uint8_t Not = 0x06;
constexpr uint8_t Negate = 0x07;
constexpr uint8_t Select = 0x08;
constexpr uint8_t Drop = 0x09;
}  // namespace FormulaOp

// Binary operators, by the character(s) of the formula text.
enum class FormulaBinary : uint8_t {
  Add = 1, Subtract, Multiply, Divide,
  Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
  And, Or,
};

// The @functions of the subset; their numbers are part of the stored code.
enum class FormulaFunction : uint8_t {
  All = 1, True, False, DocNumber, UpperCase, LowerCase, Trim, Text, Length, Contains, Begins, If,
};

struct FormulaFunctionInfo {
  FormulaFunction Id;
  const char* Name;     // without the "@", compared without regard to case
  uint8_t Arguments;
};

// The function of that name (without "@"), or nullptr.
const FormulaFunctionInfo* FindFormulaFunction(std::string_view name);

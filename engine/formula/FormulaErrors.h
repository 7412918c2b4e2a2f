// The status codes of the formula compiler and evaluator, and their texts,
// which the engine's ErrorText looks up here.
#pragma once

#include "platform/NotesTypes.h"

namespace FormulaErr {
constexpr NotesStatus UnexpectedCharacter = 0x1201;
constexpr NotesStatus UnterminatedText = 0x1202;
constexpr NotesStatus UnknownFunction = 0x1203;
constexpr NotesStatus ArgumentCount = 0x1204;
constexpr NotesStatus MissingOperand = 0x1205;
constexpr NotesStatus UnbalancedParentheses = 0x1206;
constexpr NotesStatus Empty = 0x1207;
constexpr NotesStatus TooLong = 0x1208;
constexpr NotesStatus BadNumber = 0x1209;
constexpr NotesStatus NotAFormula = 0x120A;
constexpr NotesStatus NoColumnName = 0x120B;
constexpr NotesStatus BadName = 0x120C;
constexpr NotesStatus TypeMismatch = 0x120D;
constexpr NotesStatus DivideByZero = 0x120E;
constexpr NotesStatus TooDeep = 0x120F;
}  // namespace FormulaErr

// The text of a formula status code, or nullptr when the code is not one.
const char* FormulaErrorText(NotesStatus code);

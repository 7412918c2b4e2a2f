// Compiles the engine's formula subset into bytecode (FormulaCode.h).
//
// The subset:
//   formula    := statement { ";" statement } [ ";" ]
//   statement  := [ "SELECT" ] expression          (SELECT in any case)
//   expression := operands joined by | & = != < > <= >= + - * / with the
//                 usual precedence (| lowest), prefix ! and -, parentheses
//   operand    := "text" (\" and \\ escape) | number (digits, optional
//                 fraction) | field name (letter, _ or $, then letters,
//                 digits, _ and $) | @Function [ "(" arguments ")" ]
// Arguments are separated by ";". The @functions: @All, @True, @False,
// @DocNumber, @UpperCase(x), @LowerCase(x), @Trim(x), @Text(x), @Length(x),
// @Contains(x; y), @Begins(x; y), @If(condition; then; else).
#pragma once

#include <string>
#include <string_view>

#include "platform/NotesTypes.h"

// Compiles text into code. On failure returns false and fills error with a
// FormulaErr code and the position: line and column from 1, the byte offset
// from 0, and the length of the offending text (0 at the end of the text).
bool CompileFormula(std::string_view text, std::string* code, FormulaError* error);

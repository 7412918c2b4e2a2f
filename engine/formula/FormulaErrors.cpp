/*
 * Turns a formula status code into its fixed English message by a linear search of one table. The
 * table covers compile errors, evaluation errors and errors about handles and column names.
 */
#include "engine/formula/FormulaErrors.h"

namespace {

struct FormulaErrorRow {
  NotesStatus Code;
  const char* Text;
};

constexpr FormulaErrorRow Rows[] = {
    {FormulaErr::UnexpectedCharacter, "Formula error: unexpected character or word"},
    {FormulaErr::UnterminatedText, "Formula error: a text constant has no closing quote"},
    {FormulaErr::UnknownFunction, "Formula error: unknown @function"},
    {FormulaErr::ArgumentCount, "Formula error: wrong number of arguments for the @function"},
    {FormulaErr::MissingOperand, "Formula error: an operand is missing"},
    {FormulaErr::UnbalancedParentheses, "Formula error: parentheses do not match"},
    {FormulaErr::Empty, "Formula error: the formula is empty"},
    {FormulaErr::TooLong, "Formula error: the compiled formula exceeds 65535 bytes"},
    {FormulaErr::BadNumber, "Formula error: a number constant is not valid"},
    {FormulaErr::NotAFormula, "The handle is not a compiled formula"},
    {FormulaErr::NoColumnName, "A column formula to merge has no name"},
    {FormulaErr::BadName, "The summary item name is empty or too long"},
    {FormulaErr::TypeMismatch, "Formula evaluation: the operands are of the wrong type"},
    {FormulaErr::DivideByZero, "Formula evaluation: division by zero"},
    {FormulaErr::TooDeep, "Formula error: expressions are nested too deeply"},
};

}  // namespace

// The code goes through StatusCode() before the comparison, while the table's codes are compared
// as they stand. A status without a row gives nullptr, so callers must test the result before
// printing it. The messages are string literals and must not be freed.
const char* FormulaErrorText(NotesStatus code) {
  for (const FormulaErrorRow& row : Rows)
    if (row.Code == StatusCode(code)) return row.Text;
  return nullptr;
}

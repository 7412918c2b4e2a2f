/*
 * Maps the spelling of an @function to its table row, which gives the stored number and the exact
 * argument count.
 */
#include "engine/formula/FormulaCode.h"

#include <strings.h>

namespace {

constexpr FormulaFunctionInfo Functions[] = {
    {FormulaFunction::All, "All", 0},
    {FormulaFunction::True, "True", 0},
    {FormulaFunction::False, "False", 0},
    {FormulaFunction::DocNumber, "DocNumber", 0},
    {FormulaFunction::UpperCase, "UpperCase", 1},
    {FormulaFunction::LowerCase, "LowerCase", 1},
    {FormulaFunction::Trim, "Trim", 1},
    {FormulaFunction::Text, "Text", 1},
    {FormulaFunction::Length, "Length", 1},
    {FormulaFunction::Contains, "Contains", 2},
    {FormulaFunction::Begins, "Begins", 2},
    {FormulaFunction::If, "If", 3},
};

}  // namespace

// The sizes are compared first because strncasecmp stops after name.size() characters and name
// need not be null-terminated: "Tr" matches neither Trim nor True. The result points into the
// static table.
const FormulaFunctionInfo* FindFormulaFunction(std::string_view name) {
  for (const FormulaFunctionInfo& f : Functions) {
    std::string_view fn(f.Name);
    if (fn.size() == name.size() && strncasecmp(fn.data(), name.data(), name.size()) == 0) return &f;
  }
  return nullptr;
}

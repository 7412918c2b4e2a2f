// Runs compiled formula code against one note, as a view does for every
// note it considers: the selection decides whether the note is an entry and
// the columns give the entry's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/NotesTypes.h"

// A formula value: a number or a text. A number other than 0 is true; a text
// is never true.
struct FormulaValue {
  bool IsNumber = false;
  double Number = 0;
  std::string Text;
};

// What a formula reads of the note it runs on.
class FormulaFields {
 public:
  virtual ~FormulaFields() = default;
  // The value of the note's item of that name; an absent item is "".
  virtual FormulaValue Field(std::string_view name) = 0;
};

struct FormulaOutcome {
  FormulaValue Value;  // the value of the last statement
  bool Selected;       // the last SELECT's value, else the last statement's, as a truth
};

// Runs code; docNumber is what @DocNumber gives. Returns 0, or a FormulaErr
// code for code that is not well formed or a value of the wrong type.
NotesStatus EvaluateFormula(std::string_view code, FormulaFields& fields, uint32_t docNumber,
                            FormulaOutcome* out);

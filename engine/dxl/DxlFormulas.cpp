/*
 * Compiles formula source into the bytes of a formula item, or keeps the plain source bytes and
 * gives a reason when that fails.
 */
#include "engine/dxl/DxlFormulas.h"

#include <cstdio>

#include "engine/formula/FormulaCompiler.h"
#include "engine/formula/FormulaErrors.h"
#include "engine/formula/FormulaImage.h"

bool DxlFormulaFromSource(std::string_view source, std::vector<unsigned char>* value, std::string* problem) {
  FormulaImage image;
  FormulaError error{};
  std::string bytes;
  if (!CompileFormula(source, &image.Code, &error)) {
    const char* text = FormulaErrorText(error.Code);
    char why[160];
    snprintf(why, sizeof why, "%s at line %u, column %u", text ? text : "not compiled", error.Line, error.Column);
    *problem = why;
  } else {
    image.Source = std::string(source);
    bytes = EncodeFormula(image);
    if (bytes.empty()) *problem = "the compiled formula with its source is longer than 65535 bytes";
  }
  // Both failures meet here: bytes was never filled when compiling failed, and EncodeFormula
  // returned nothing for an image that is too long.
  if (bytes.empty()) {
    value->assign(source.begin(), source.end());
    return false;
  }
  value->assign(bytes.begin(), bytes.end());
  return true;
}

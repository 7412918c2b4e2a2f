// The value of a formula item given as source: the engine's compilation of
// it, with the source kept in the formula image (FormulaImage.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Fills value with the compiled formula and returns true. When the engine
// does not compile the source (its subset is smaller than the language),
// or the image would be too long, value holds the source's bytes, which
// the engine compiles when it uses the formula, and problem says why.
bool DxlFormulaFromSource(std::string_view source, std::vector<unsigned char>* value, std::string* problem);

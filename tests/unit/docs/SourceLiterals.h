// The string literals of a C++ source text, as the compiler would join them.
#pragma once

#include <string>
#include <vector>

struct SourceLiteral {
  std::string Text;  // escapes resolved, adjacent literals joined
  int Line = 0;      // line of the literal's opening quote, from 1
};

// Every string literal outside comments and character literals, in text order.
// Literals separated only by blanks, line ends or comments count as one, since
// a long message is often written as several.
std::vector<SourceLiteral> ReadStringLiterals(const std::string& source);

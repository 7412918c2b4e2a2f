// The string literals of the program's own sources (app/, runtime/, design/,
// resource/), and the messages among them.
#pragma once

#include <string>
#include <vector>

#include "tests/unit/docs/MessageComparison.h"

struct ProgramLiteral {
  std::string Text;
  std::string Where;  // path relative to the root, a colon and the line
};

// Every literal of the .cpp and .h files under the program's folders of root,
// files in path order.
std::vector<ProgramLiteral> ReadProgramLiterals(const std::string& root);

// The literals that begin with a message ID and ": ".
std::vector<CodeMessage> ProgramMessages(const std::vector<ProgramLiteral>& literals);

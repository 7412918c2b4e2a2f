#include "tests/unit/docs/ProgramSources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/unit/docs/MessageReference.h"
#include "tests/unit/docs/SourceLiterals.h"

namespace fs = std::filesystem;

namespace {

const char* const ProgramFolders[] = {"app", "runtime", "design", "resource"};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<ProgramLiteral> ReadProgramLiterals(const std::string& root) {
  std::vector<fs::path> files;
  for (const char* folder : ProgramFolders) {
    fs::path dir = fs::path(root) / folder;
    std::error_code error;
    if (!fs::is_directory(dir, error)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir, error)) {
      std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());

  std::vector<ProgramLiteral> literals;
  for (const fs::path& file : files) {
    std::string relative = fs::relative(file, root).generic_string();
    for (const SourceLiteral& literal : ReadStringLiterals(ReadFile(file))) {
      literals.push_back(ProgramLiteral{literal.Text, relative + ":" + std::to_string(literal.Line)});
    }
  }
  return literals;
}

std::vector<CodeMessage> ProgramMessages(const std::vector<ProgramLiteral>& literals) {
  std::vector<CodeMessage> messages;
  for (const ProgramLiteral& literal : literals) {
    if (BeginsWithMessageId(literal.Text)) {
      messages.push_back(CodeMessage{literal.Text.substr(0, 8), literal.Text, literal.Where});
    }
  }
  return messages;
}

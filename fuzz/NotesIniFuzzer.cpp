// notes.ini over arbitrary files and values: the file as it was found, then
// one setting and one server registration written into it. A write that is
// refused leaves the file's bytes as they were; one that is accepted changes
// the key it names and nothing else, and a registered server reads back as
// the fields it was given. No value ever adds a setting of its own.
//
// Input: a choice byte, then the file, the key, the value (or server name)
// and a directory, separated by zero bytes.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store/NotesIni.h"
#include "engine/store/ServerRegistry.h"
#include "fuzz/FuzzDirectory.h"
#include "fuzz/FuzzInput.h"

namespace {

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The settings without those of one key.
store::IniLines Without(const store::IniLines& lines, const std::string& key) {
  store::IniLines kept;
  for (const auto& line : lines)
    if (strcasecmp(line.first.c_str(), key.c_str()) != 0) kept.push_back(line);
  return kept;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t choice = input.TakeByte();
  std::vector<std::string> fields(4);
  size_t field = 0;
  for (size_t i = 0; i < input.RestSize(); ++i) {
    char c = static_cast<char>(input.Rest()[i]);
    if (c == '\0' && field + 1 < fields.size())
      ++field;
    else
      fields[field] += c;
  }
  const std::string& dir = FuzzDirectory();
  const std::string file = dir + "/notes.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << fields[0];

  store::IniLines before;
  Check(store::LoadIni(dir, &before));
  const std::string& key = fields[1];
  const std::string& value = fields[2];
  const bool remove = (choice & 1) != 0;
  std::string bytes = FileBytes(file);
  if (store::WriteIniValue(dir, key, value, remove)) {
    Check(store::IniLineFits(key, remove ? std::string() : value));
    store::IniLines after;
    Check(store::LoadIni(dir, &after));
    // Every other setting stays as it was; the key holds the value
    // written, once, or is gone.
    Check(Without(after, key) == Without(before, key));
    store::IniLines written;
    for (const auto& line : after)
      if (strcasecmp(line.first.c_str(), key.c_str()) == 0) written.push_back(line);
    Check(remove ? written.empty() : written.size() == 1 && written[0].second == Trim(value));
  } else {
    Check(FileBytes(file) == bytes);
  }

  // A server: the directory given, or the scratch directory itself.
  store::ServerEntry server{fields[2], (choice & 2) != 0 ? dir : fields[3], static_cast<uint16_t>(1 + choice)};
  bytes = FileBytes(file);
  size_t servers = store::ReadServers(dir).size();
  std::string problem;
  if (store::RegisterServer(dir, server, &problem)) {
    Check(problem.empty());
    store::ServerEntry found;
    Check(store::FindServer(dir, server.Name, &found));
    Check(found.Name == server.Name && found.Directory == server.Directory && found.Build == server.Build);
    Check(store::ReadServers(dir).size() <= servers + 1);
  } else {
    Check(FileBytes(file) == bytes);
  }
  return 0;
}

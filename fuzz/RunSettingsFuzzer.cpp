// The command-line parser over arbitrary arguments: the input's bytes cut
// at zero bytes into the argument vector, after the program's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/AppRunSettings.h"
#include "platform/LineSink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"tesseld"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  DroppedLines lines;
  AppRunSettings settings(static_cast<int>(words.size()), argv.data(), lines);
  // Whatever the arguments, the settings hold terminated texts.
  if (settings.TargetServer[sizeof settings.TargetServer - 1] != '\0' ||
      settings.TargetDbName[sizeof settings.TargetDbName - 1] != '\0' ||
      settings.ManifestURL[sizeof settings.ManifestURL - 1] != '\0')
    __builtin_trap();
  return 0;
}

#include "engine/store/NotesIni.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace store {

namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

IniLines ReadIni(const std::string& dataDir) {
  IniLines lines;
  std::ifstream in(dataDir + "/notes.ini");
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    lines.emplace_back(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
  }
  return lines;
}

bool FindIniValue(const IniLines& lines, const std::string& key, std::string* value) {
  for (const auto& [k, v] : lines)
    if (strcasecmp(k.c_str(), key.c_str()) == 0) {
      *value = v;
      return true;
    }
  return false;
}

bool WriteIniValue(const std::string& dataDir, const std::string& key, const std::string& value, bool remove) {
  IniLines lines = ReadIni(dataDir);
  bool replaced = false;
  IniLines out;
  for (auto& [k, v] : lines) {
    if (strcasecmp(k.c_str(), key.c_str()) == 0) {
      if (!remove && !replaced) out.emplace_back(key, value);
      replaced = true;
    } else {
      out.emplace_back(k, v);
    }
  }
  if (!remove && !replaced) out.emplace_back(key, value);
  std::string file = dataDir + "/notes.ini";
  std::string temp = file + ".tmp" + std::to_string(getpid());
  {
    std::ofstream o(temp, std::ios::trunc);
    for (const auto& [k, v] : out) o << k << '=' << v << '\n';
    o.flush();
    if (!o) {
      unlink(temp.c_str());
      return false;
    }
  }
  if (rename(temp.c_str(), file.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace store

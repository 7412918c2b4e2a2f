/*
 * Reads notes.ini into a list of trimmed key and value pairs, and changes one setting by
 * rebuilding the text from that list and replacing the file. LoadIni does the parsing for both
 * reading and writing.
 */
#include "engine/store/NotesIni.h"

#include <strings.h>

#include <cctype>

#include "engine/store/PrivateFiles.h"

namespace store {

namespace {

constexpr const char* IniFile = "/notes.ini";
constexpr const char ByteOrderMark[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The length of 3 is given so that the zero byte joins the set; a plain literal would end before
// it.
bool HoldsLineEnd(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

bool LoadIni(const std::string& dataDir, IniLines* out) {
  out->clear();
  std::string text;
  FileRead read = ReadPrivateFile(dataDir + IniFile, &text);
  if (read == FileRead::Missing) return true;
  if (read == FileRead::Unreadable) return false;
  size_t pos = text.compare(0, 3, ByteOrderMark) == 0 ? 3 : 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string t = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (t.empty() || t[0] == ';' || t[0] == '[') continue;
    // Only the first "=" separates, so "UserName=CN=Jane Doe/O=Acme" keeps "CN=Jane Doe/O=Acme"
    // whole as its value.
    size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    out->emplace_back(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
  }
  return true;
}

IniLines ReadIni(const std::string& dataDir) {
  IniLines lines;
  if (!LoadIni(dataDir, &lines)) lines.clear();
  return lines;
}

// When a key occurs more than once, the first line wins.
bool FindIniValue(const IniLines& lines, const std::string& key, std::string* value) {
  for (const auto& [k, v] : lines)
    if (strcasecmp(k.c_str(), key.c_str()) == 0) {
      *value = v;
      return true;
    }
  return false;
}

bool IniLineFits(const std::string& key, const std::string& value) {
  if (key.empty() || HoldsLineEnd(value)) return false;
  for (unsigned char c : key)
    if (!isalnum(c) && c != '.' && c != '_' && c != '-' && c != '$') return false;
  return true;
}

bool WriteIniValue(const std::string& dataDir, const std::string& key, const std::string& value, bool remove) {
  // A removal writes no value, so only the key is checked then.
  if (!IniLineFits(key, remove ? std::string() : value)) return false;
  IniLines lines;
  // Stopping here matters: going on with an empty list would replace an unreadable file with this
  // one setting.
  if (!LoadIni(dataDir, &lines)) return false;
  bool replaced = false;
  std::string text;
  for (auto& [k, v] : lines) {
    if (strcasecmp(k.c_str(), key.c_str()) == 0) {
      // The new value takes the place of the first match and later duplicates are dropped, so the
      // key ends up on one line. A removal drops every match.
      if (!remove && !replaced) text += key + '=' + value + '\n';
      replaced = true;
    } else {
      text += k + '=' + v + '\n';
    }
  }
  if (!remove && !replaced) text += key + '=' + value + '\n';
  // A first setting whose key begins with the bytes of a byte-order mark (a
  // line of the file it came from that followed others) gets a mark before
  // it: reading skips the one mark at the start, not the key's bytes.
  if (text.compare(0, 3, ByteOrderMark) == 0) text.insert(0, ByteOrderMark);
  return ReplacePrivateFile(dataDir + IniFile, text);
}

}  // namespace store

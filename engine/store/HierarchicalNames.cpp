/*
 * Converts names between the labelled and the short form by splitting them at "/" and trimming the
 * blanks around each part. An "=" anywhere in the name is what tells the two forms apart. The
 * canonical check is built from both conversions: it abbreviates, labels again and compares.
 */
#include "engine/store/HierarchicalNames.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace store {

namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Gives at least one part, so callers may use the first and last unchecked. Empty parts are kept:
// "a//b" gives "a", "" and "b".
std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    parts.push_back(Trim(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// Drops one label at most: "CN=O=x" leaves "O=x", which IsCanonicalHierarchical then refuses for
// its "=".
std::string StripLabel(const std::string& part) {
  static const char* const labels[] = {"CN=", "OU=", "O=", "C="};
  for (const char* label : labels) {
    size_t n = strlen(label);
    if (part.size() >= n && strncasecmp(part.c_str(), label, n) == 0) return Trim(part.substr(n));
  }
  return part;
}
}  // namespace

std::string AbbreviateHierarchical(const std::string& name) {
  if (name.find('=') == std::string::npos) return name;
  std::string out;
  for (const std::string& part : Parts(name)) {
    if (!out.empty()) out += '/';
    out += StripLabel(part);
  }
  return out;
}

std::string CanonicalizeHierarchical(const std::string& name) {
  if (name.find('=') != std::string::npos || name.find('/') == std::string::npos) return name;
  std::vector<std::string> parts = Parts(name);
  size_t n = parts.size();
  const std::string& last = parts.back();
  bool country = n >= 3 && last.size() == 2 && isalpha(static_cast<unsigned char>(last[0])) &&
                 isalpha(static_cast<unsigned char>(last[1]));
  std::string out = "CN=" + parts[0];
  // For "Jane Doe/Sales/Acme/US" n is 4 and the last part is a country, so index 2 becomes O and
  // index 1 OU. "Jane/US" has only two parts, so US becomes O.
  size_t orgIndex = country ? n - 2 : n - 1;
  for (size_t i = 1; i < n; ++i) {
    const char* label = i == orgIndex ? "/O=" : (country && i == n - 1 ? "/C=" : "/OU=");
    out += label + parts[i];
  }
  return out;
}

bool IsCanonicalHierarchical(const std::string& name) {
  if (name.empty() || isspace(static_cast<unsigned char>(name.front())) ||
      isspace(static_cast<unsigned char>(name.back())))
    return false;
  std::string abbreviated = AbbreviateHierarchical(name);
  // The comparison is exact, so "cn=Jane/o=Acme" is not canonical: it comes back with capital
  // labels.
  return abbreviated.find('=') == std::string::npos && CanonicalizeHierarchical(abbreviated) == name;
}

}  // namespace store

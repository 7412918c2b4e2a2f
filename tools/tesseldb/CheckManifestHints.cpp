// The explanations check-manifest gives: the usual mistakes of manifest
// writers, recognised from the message the run logs and the line as written.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "design/ManifestLine.h"
#include "tools/tesseldb/CheckManifest.h"

namespace {

// Changes only the ASCII letters a to z and keeps the length, so a position found in the result is
// also valid in the original text. TypeHint relies on this.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The line as the parser reads it: control bytes dropped, leading spaces skipped.
std::string AsParsed(const std::string& line) {
  std::string kept;
  for (unsigned char c : line) {
    if (c >= 32) kept += static_cast<char>(c);
  }
  // Only leading spaces go; a line of nothing but spaces or control bytes becomes "". Since tabs
  // are dropped rather than replaced, a tab after "<DESIGNSET" joins the name to the attribute:
  // "<DESIGNSETNAME=".
  size_t start = kept.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : kept.substr(start);
}

bool StartsWithByteOrderMark(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0; }

// A hint with numbers in it: the format is a literal, checked at each call.
__attribute__((format(printf, 1, 2))) std::string Formatted(const char* format, ...) {
  // A longer hint is cut at 511 characters, since vsnprintf never writes past the buffer.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Returns "" when there is no TYPE value to judge or when the type is known, which tells TagHint
// to look for another cause.
std::string TypeHint(const std::string& tag) {
  size_t at = Upper(tag).find("TYPE=\"");
  if (at == std::string::npos) return "";
  // Skips the six characters of TYPE=" to reach the value. In <DESIGNELEMENT TYPE="Foo"> the match
  // is at 15, the value starts at 21 and its closing quote is at 24, which gives "Foo". The value
  // is taken from the tag as written, so the hint shows the writer's own letter case.
  size_t start = at + 6;
  size_t end = tag.find('"', start);
  if (end == std::string::npos) return "";
  std::string value = tag.substr(start, end - start);
  if (ElementTypeFromName(Upper(value).c_str()) != ElementType::None) return "";
  std::string types;
  // The loop ends at the first number whose name is empty, so the list is complete only while the
  // types are numbered from 1 without a gap.
  for (int32_t type = 1; ElementTypeName(type)[0] != '\0'; ++type) {
    types += (type == 1 ? "" : ", ") + std::string(ElementTypeName(type));
  }
  return "TYPE \"" + value + "\" is not an element type. The types are " + types +
         " (in any letter case); leave TYPE out to search under any note class.";
}

// The checks run in order and the first match gives the hint, so each one may assume that the
// mistakes above it are absent. The tab is looked for in the raw line because AsParsed drops it.
std::string TagHint(const ManifestCheck& check, const std::string& raw) {
  if (raw.find('\t') != std::string::npos) {
    return Formatted(
        "Line %i holds a tab. Separate the tag name and the attributes with spaces: tabs are dropped, so the tag "
        "name runs into the first attribute.",
        static_cast<int>(check.Line));
  }
  std::string tag = AsParsed(raw);
  if (tag == "<") return "A line holding only \"<\" is not a tag.";
  // Tested before the name is cut out: a closing tag would yield a name such as "/DESIGNSET" and
  // get the hint about opening tags instead.
  if (tag.compare(0, 2, "</") == 0) {
    return "Only DESIGNMANIFEST, DESIGNSET and DESIGNELEMENT tags may be closed, as </DESIGNSET>.";
  }
  // The name runs from after "<" to the first space or ">". In "<DESIGNSET NAME=" the space is at
  // 10, so nine characters are taken. With neither character present, the rest of the line is the
  // name.
  size_t nameEnd = tag.find_first_of(" >", 1);
  std::string name = Upper(tag.substr(1, nameEnd == std::string::npos ? std::string::npos : nameEnd - 1));
  if (name != "DESIGNMANIFEST" && name != "DESIGNSET" && name != "DESIGNELEMENT") {
    return "Only DESIGNMANIFEST, DESIGNSET and DESIGNELEMENT tags may be opened, written right after \"<\".";
  }
  if (tag.find('>') == std::string::npos) {
    return Formatted(
        "The tag on line %i does not end with \">\" on its line. Write each tag on one line: a tag may not run on "
        "to the next line.",
        static_cast<int>(check.Line));
  }
  if (tag.find("='") != std::string::npos) return "Attribute values go in double quotes, not single quotes.";
  if (tag.find(" =") != std::string::npos || tag.find("= ") != std::string::npos) {
    return "No space may stand before or after \"=\": write NAME=\"value\".";
  }
  if (tag.find(" >") != std::string::npos) return "No space may stand before the \">\" that closes a tag.";
  // Comes after the checks of quotes and spaces because TypeHint only recognises a value written
  // directly as TYPE=" with a double quote.
  std::string type = TypeHint(tag);
  if (!type.empty()) return type;
  return "An attribute value holds \">\" or lacks its closing double quote; a value cannot hold \">\" or a double "
         "quote.";
}

}  // namespace

// The outer loop runs over the messages, so the failure logged first wins, whatever its place in
// the list of IDs. An ID counts only at the very start of a message.
std::string ParserFailure(const ManifestCheck& check) {
  static const char* const ids[] = {"KVR5508E", "KVR5509E", "KVR5510E", "KVR5511E", "KVR5512E", "KVR5513E",
                                    "KVR5514E", "KVR5515E", "KVR5516E", "KVR5527E", "KVR5528E", "KVR5529E"};
  for (const std::string& message : check.Messages) {
    for (const char* id : ids) {
      if (message.compare(0, 8, id) == 0) return id;
    }
  }
  return "";
}

std::string ManifestTextLine(const std::string& text, int32_t number) {
  int32_t line = 1;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') {
      if (line == number) current += c;
      continue;
    }
    if (line == number) return current;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    ++line;
  }
  // Reached when the wanted line is the last one and has no line end, or when the text has fewer
  // lines.
  return line == number ? current : std::string();
}

std::string VisibleLine(const std::string& line) {
  std::string shown;
  // Read as unsigned, so that a byte above 127 is not a negative number: 0xE9 is shown as \xE9,
  // four characters that fit the buffer with their zero.
  for (unsigned char c : line) {
    if (c == '\t') {
      shown += "\\t";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// Picks the hint by the first failure logged, then refines it from the text. The raw line goes to
// TagHint, which must see tabs; the other cases use the line as parsed. An empty result means that
// no hint is known, and the caller prints none.
std::string ProblemHint(const ManifestCheck& check) {
  std::string failure = ParserFailure(check);
  std::string raw = ManifestTextLine(check.Text, check.Line);
  std::string line = AsParsed(raw);

  if (failure == "KVR5529E") {
    if (check.Text.find_first_of("\r\n") == std::string::npos) {
      return "The text has no line end at all. Every line ends with a line end, the last one included.";
    }
    return "The text holds no opening DESIGNMANIFEST tag. After any declarations and one-line comments, the "
           "manifest begins with <DESIGNMANIFEST NAME=\"...\" VERSION=\"...\">.";
  }
  if (failure == "KVR5527E") {
    return Formatted("Line %i is longer than %i bytes, the most a manifest line may hold.",
                    static_cast<int>(check.Line), MaxManifestLineBytes);
  }
  if (failure == "KVR5528E") {
    return Formatted("A value is over its length limit: a NAME holds at most %i characters, a VERSION %i, a UNID %i "
                    "and a URL %i.",
                    MaxManifestNameLength, MaxManifestVersionLength, MaxElementUnidLength, MaxElementUrlLength);
  }
  if (failure == "KVR5509E") {
    // Tested on the parsed line, so a line holding only spaces or tabs is called blank too.
    if (line.empty()) {
      return Formatted(
          "Line %i is blank. A manifest has no blank lines: not at its start, not between two tags.",
          static_cast<int>(check.Line));
    }
    return "A line beginning \"<!\" must be a declaration (\"<!D\") or a comment (\"<!--\") that ends on the same "
           "line.";
  }
  if (failure == "KVR5508E") return TagHint(check, raw);
  if (failure == "KVR5510E") {
    // Must come before the next test: the mark's bytes are above 32, so AsParsed keeps them, and
    // the line would merely be reported as not being a tag.
    if (check.Line == 1 && StartsWithByteOrderMark(check.Text)) {
      return "The text begins with a byte-order mark. Save the manifest without one.";
    }
    if (!line.empty() && line[0] != '<') {
      return Formatted(
          "Line %i is not a tag. A comment must begin and end on one line, and the manifest begins with its "
          "DESIGNMANIFEST tag.",
          static_cast<int>(check.Line));
    }
    return "The first tag must be the opening DESIGNMANIFEST tag, with NAME and VERSION.";
  }
  if (failure == "KVR5511E") {
    return "Inside the manifest only an opening DESIGNSET tag or the closing DESIGNMANIFEST tag may follow; a "
           "manifest is opened once.";
  }
  if (failure == "KVR5512E") {
    return "Inside a set only an opening DESIGNELEMENT tag or the closing DESIGNSET tag may follow.";
  }
  if (failure == "KVR5513E") return "A set holds at least one element.";
  if (failure == "KVR5514E") {
    return "The line after an element's opening tag holds only the URL of its DXL. A URL written on the tag's own "
           "line, after \">\", is ignored.";
  }
  if (failure == "KVR5515E") return "The URL line of an element is followed by its closing DESIGNELEMENT tag.";
  if (failure == "KVR5516E") return "A manifest holds at least one set.";
  return "";
}

// A logged KVR5517I means that the closing tag was read, so there is nothing to warn of. Otherwise
// the end of the text decides which of the two warnings fits.
std::string CompletenessWarning(const ManifestCheck& check) {
  for (const std::string& message : check.Messages) {
    if (message.compare(0, 8, "KVR5517I") == 0) return "";
  }
  // Takes what follows the last line end, or the whole text if there is none. A text that ends
  // with a line end gives "" here and so gets the second warning.
  size_t lastEnd = check.Text.find_last_of("\r\n");
  std::string last = AsParsed(lastEnd == std::string::npos ? check.Text : check.Text.substr(lastEnd + 1));
  // The 16 characters compared are "</" and the 14 of DESIGNMANIFEST, so the hint is also given
  // when the final ">" is missing.
  if (Upper(last).compare(0, 16, "</DESIGNMANIFEST") == 0) {
    return "The closing DESIGNMANIFEST tag has no line end after it, so it is never read: the run keeps the sets "
           "but does not report the manifest as loaded (KVR5517I). End the last line with a line end.";
  }
  return "The text ends before a closing DESIGNMANIFEST tag: the run keeps the sets read so far but does not "
         "report the manifest as loaded (KVR5517I). End the manifest with </DESIGNMANIFEST> and a line end.";
}

std::vector<std::string> NameWarnings(const DesignManifest& manifest) {
  std::vector<std::string> warnings;
  for (const DesignSet& set : manifest.Sets) {
    for (const DesignElement& element : set.Elements) {
      const char* bar = strchr(element.Name, '|');
      if (bar == nullptr || !ElementIsLookedFor(element.Type)) continue;
      // The distance from the start of the name to the bar is the title's length: "Main|m" gives
      // the four characters "Main".
      std::string title(element.Name, static_cast<size_t>(bar - element.Name));
      warnings.push_back("The NAME of element \"" + std::string(element.Name) +
                         "\" holds \"|\": the run compares a NAME with the title of a design note without its "
                         "aliases, so this element is imported and then never found (KVR5561E). Give the title "
                         "alone (NAME=\"" + title + "\"); the aliases come from the DXL.");
    }
  }
  return warnings;
}

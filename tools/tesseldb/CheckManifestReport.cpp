// What check-manifest prints for each outcome: the manifest it read, the
// first problem with its line, or the failed load; and the run's lines.
#include <cstdio>
#include <string>
#include <vector>

#include "resource/SourceText.h"
#include "tools/tesseldb/CheckManifest.h"
#include "tools/tesseldb/CommandSupport.h"

namespace {

// Shows the value with at least four hexadecimal digits, then the names of the two flags known
// here. With both set, 3 gives "options 0003 SIGN REQUNIDMATCH", which is 30 characters and fits
// the buffer.
std::string OptionsText(uint32_t options) {
  char text[32];
  std::snprintf(text, sizeof text, "options %.4X%s%s", options, (options & ElementOptionSign) ? " SIGN" : "",
                (options & ElementOptionRequireUnidMatch) ? " REQUNIDMATCH" : "");
  return text;
}

}  // namespace

void PrintManifestSummary(const DesignManifest& manifest, const char* title) {
  // Counted in a pass of their own because the headline with the totals is printed before the
  // sets.
  int sets = 0;
  int elements = 0;
  for (const DesignSet& set : manifest.Sets) {
    ++sets;
    elements += static_cast<int>(set.Elements.size());
  }
  PrintLine("The manifest parses: \"%s\" version %s, %i sets, %i elements.", manifest.Name, manifest.Version, sets,
            elements);
  PrintLine("Database title: %s", title);
  for (const DesignSet& set : manifest.Sets) {
    PrintLine("Set \"%s\"", set.Name);
    for (const DesignElement& element : set.Elements) {
      const char* type = element.Type == ElementType::None ? "any" : ElementTypeName(element.Type);
      PrintLine("  Element \"%s\": type %s (%i), UNID %s, %s", element.Name, type, static_cast<int>(element.Type),
                element.Unid[0] != '\0' ? element.Unid : "none", OptionsText(element.Options).c_str());
      // Holds the longest URL and its zero, with eight bytes to spare for a masked text that is
      // longer than the URL.
      char url[MaxElementUrlLength + 1 + 8];
      MaskSourcePassword(element.Url, url, sizeof url);
      PrintLine("    URL %s", url);
    }
  }
}

void PrintManifestProblem(const ManifestCheck& check) {
  // A text without an opening tag has no one line to blame.
  if (check.Line > 0 && ParserFailure(check) != "KVR5529E") {
    std::printf("The manifest does not parse: the problem is on line %i.\n", static_cast<int>(check.Line));
    // The line may be an element's URL with a password: it is shown masked.
    std::string text = ManifestTextLine(check.Text, check.Line);
    if (text.find('\0') == std::string::npos) {
      std::vector<char> masked(text.size() + 8);
      MaskSourcePassword(text.c_str(), masked.data(), masked.size());
      text = masked.data();
    }
    // Escaped only after masking, so that MaskSourcePassword sees the line as it was written, not
    // with \xNN in it.
    std::string line = VisibleLine(text);
    std::printf("%5i |%s%s\n", static_cast<int>(check.Line), line.empty() ? "" : " ", line.c_str());
  } else {
    std::printf("The manifest does not parse.\n");
  }
  PrintRunMessages(check);
  std::string hint = ProblemHint(check);
  if (!hint.empty()) std::printf("Hint: %s\n", hint.c_str());
}

// Without a text there is no line to show and nothing to base a hint on, so the logged messages
// are the whole explanation.
void PrintLoadFailure(const ManifestCheck& check) {
  std::printf("The manifest could not be loaded.\n");
  PrintRunMessages(check);
}

// The messages can quote bytes of the manifest, so they go through PrintLine, which keeps each on
// one line.
void PrintRunMessages(const ManifestCheck& check) {
  std::printf("The run logs:\n");
  for (const std::string& message : check.Messages) PrintLine("  %s", message.c_str());
}

// tesseldb check-manifest: what one check of a design manifest learned, and
// the plain explanations the check prints with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/DesignManifest.h"

struct ManifestCheck {
  bool Loaded = false;  // the source gave a text
  bool Parsed = false;
  std::string Text;     // the text as loaded, without the zero bytes that end it
  int32_t Line = 0;     // the line the parse handled last
  std::vector<std::string> Messages;  // the lines the run logs while loading, in order
};

// Line number (from 1, as an editor counts them: CR LF, CR or LF ends a
// line) of the text; "" past its end.
std::string ManifestTextLine(const std::string& text, int32_t number);
// The line as a person can read it: a tab as \t, other control bytes and
// bytes above 126 as \xNN.
std::string VisibleLine(const std::string& line);
// The ID of the first failure the parser logged ("KVR5508E" ...), or "".
std::string ParserFailure(const ManifestCheck& check);
// The usual mistake behind a failed parse, in plain words.
std::string ProblemHint(const ManifestCheck& check);
// For a manifest that parses, what the run will not take as complete; "" when nothing.
std::string CompletenessWarning(const ManifestCheck& check);
// For a manifest that parses, one warning for each element whose NAME holds
// "|": the run compares a NAME with the title before a note's first "|", so
// such an element is imported and then never found.
std::vector<std::string> NameWarnings(const DesignManifest& manifest);

// The report of each outcome on standard output.
void PrintManifestSummary(const DesignManifest& manifest, const char* title);
void PrintManifestProblem(const ManifestCheck& check);
void PrintLoadFailure(const ManifestCheck& check);
void PrintRunMessages(const ManifestCheck& check);

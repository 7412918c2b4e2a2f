/*
 * Puts SHA-256 values into the text of a manifest by editing the opening lines of its elements in
 * place. A first pass cuts the text into lines and keeps the byte range of each line that opens an
 * element; a second copies the text, swapping in the edited lines and leaving the bytes between
 * them alone. Digests are matched to elements by position alone, so the caller must supply them in
 * the order of those lines. Separate helpers list a parsed manifest's elements and compute the
 * digest of a downloaded resource.
 */
#include "tools/tesseldb/ManifestDigests.h"

#include <strings.h>

#include <vector>

#include "design/ManifestLine.h"
#include "engine/EngineAdmin.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"

namespace {

// Where an element's opening line stands in the text, its bytes as written.
struct LineSpan {
  // Byte offsets into the text; End is one past the last byte and leaves out the line break.
  size_t Begin = 0;
  size_t End = 0;
};

// The opening DESIGNELEMENT lines of the text up to its closing
// DESIGNMANIFEST line, cut as the parser cuts them (ManifestParser.cpp).
std::vector<LineSpan> ElementLines(const std::string& text) {
  std::vector<LineSpan> spans;
  size_t begin = 0;
  bool afterEnd = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (afterEnd) {
      // One control character after a line break belongs to that break, so "\r\n" ends one line,
      // not two. In "A\r\nB\n" the lines are bytes 0 to 1 and 3 to 4.
      afterEnd = false;
      if (c < 32) {
        begin = i + 1;
        continue;
      }
    }
    if (c == 0) break;
    if (c != '\r' && c != '\n') continue;
    // Control characters are dropped from this copy, which serves for recognising the line; the
    // span still covers them, so they survive in the output.
    std::string line;
    for (size_t k = begin; k < i; ++k)
      if (static_cast<unsigned char>(text[k]) >= 32) line += text[k];
    if (line.size() <= MaxManifestLineBytes) {
      ManifestLine read(line.c_str());
      if (read.Kind == LineKind::ManifestClose) break;
      if (read.Kind == LineKind::ElementOpen) spans.push_back({begin, i});
    }
    afterEnd = true;
    begin = i + 1;
  }
  return spans;
}

// The line with its SHA256 value set: every value the line gives replaced
// (the parser keeps the last), or one added before the ">" of the tag.
std::string WithDigest(std::string line, const std::string& digest) {
  bool found = false;
  // The name must follow a blank or a closing quote, so a longer name that merely ends in SHA256
  // does not match. Starting at 1 keeps at - 1 inside the line.
  for (size_t at = 1; at + 8 <= line.size(); ++at) {
    if ((line[at - 1] != ' ' && line[at - 1] != '"') || strncasecmp(line.c_str() + at, "SHA256=\"", 8) != 0) continue;
    const size_t value = at + 8;
    const size_t close = line.find('"', value);
    if (close == std::string::npos) break;
    line.replace(value, close - value, digest);
    found = true;
    // Moves to the closing quote of the new value, so the search goes on behind it and never scans
    // the digest itself.
    at = value + digest.size();
  }
  if (!found) {
    const size_t end = line.find('>');
    if (end != std::string::npos) line.insert(end, " SHA256=\"" + digest + "\"");
  }
  return line;
}

}  // namespace

// The pointers refer into manifest.Sets and hold only while the manifest lives and its sets are
// not changed.
std::vector<const DesignElement*> ManifestElements(const DesignManifest& manifest) {
  std::vector<const DesignElement*> elements;
  for (const DesignSet& set : manifest.Sets) {
    for (const DesignElement& element : set.Elements) elements.push_back(&element);
  }
  return elements;
}

// The counts are compared before out is touched, so it keeps its old content on false. out must
// not be the same string as text, because it is cleared before text is copied.
bool WriteElementDigests(const std::string& text, const std::vector<std::string>& digests, std::string* out) {
  const std::vector<LineSpan> spans = ElementLines(text);
  if (spans.size() != digests.size()) return false;
  out->clear();
  size_t done = 0;
  for (size_t n = 0; n < spans.size(); ++n) {
    out->append(text, done, spans[n].Begin - done);
    out->append(WithDigest(text.substr(spans[n].Begin, spans[n].End - spans[n].Begin), digests[n]));
    done = spans[n].End;
  }
  out->append(text, done, std::string::npos);
  return true;
}

bool DownloadDigest(KVResourceLoader& loader, const char* url, std::string* digest) {
  PreparedResource resource = loader.LoadOnDemand(url);
  if (resource == nullptr) return false;
  KVResource* read = resource.get();
  *digest = admin::ContentDigestOf([read](unsigned char* buffer, size_t size) -> size_t {
    const uint32_t count = OnDemandRead(buffer, static_cast<uint32_t>(size), read);
    // A count above the buffer size cannot be a length, so it ends the reading as 0 does.
    // ReadFailed, checked below while the resource still exists, tells a broken read from a true
    // end.
    return count > size ? 0 : count;
  });
  const bool whole = resource->ReadFailed == 0;
  resource.reset();
  return whole && !digest->empty();
}

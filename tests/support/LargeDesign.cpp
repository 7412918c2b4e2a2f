/*
 * Generates a manifest and one DXL file per element from a small table of templates, cycling
 * through the table by element number. Names, file names and UNIDs all derive from that number, so
 * the same arguments give the same design and a test can work out the UNID of an element without
 * reading the manifest. The manifest is written alongside the element files, with sets opened and
 * closed as the loop passes their boundaries.
 */
#include "tests/support/LargeDesign.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/sign/ContentDigest.h"

namespace {

struct ElementKind {
  const char* Type;  // the manifest's type
  const char* Tag;   // the DXL element
  const char* Body;  // the items, with @NAME@ for the element's name
};

// Each Body has to contain @NAME@: WriteLargeDesign replaces the first occurrence without testing
// find's result, and replace throws std::out_of_range when given npos.
const ElementKind Kinds[] = {
    {"FORM", "form",
     "<item name=\"$Fields\"><textlist><text>Subject</text><text>Owner</text></textlist></item>"
     "<item name=\"$Body\"><richtext><par>@NAME@: <field name=\"Subject\" type=\"text\" kind=\"editable\"/></par>"
     "</richtext></item>"},
    {"SUBFORM", "subform",
     "<item name=\"$Fields\"><textlist><text>Street</text></textlist></item>"
     "<item name=\"$Body\"><richtext><par>@NAME@</par></richtext></item>"},
    {"SHAREDFIELD", "sharedfield",
     "<item name=\"$Type\"><text>text</text></item><item name=\"$Help\"><text>Help of @NAME@</text></item>"},
    {"PAGE", "page", "<item name=\"$Body\"><richtext><par>The page @NAME@.</par></richtext></item>"},
    {"VIEW", "view",
     "<item name=\"$Columns\"><textlist><text>Subject</text><text>@NAME@</text></textlist></item>"},
    {"FOLDER", "folder", "<item name=\"$Columns\"><textlist><text>@NAME@</text></textlist></item>"},
};

}  // namespace

// A fixed prefix of 24 digits and 8 digits for the number fill the buffer exactly, with its
// terminator. Element 10 ends in 0000000A.
std::string LargeDesignUnid(unsigned element) {
  char unid[33];
  std::snprintf(unid, sizeof unid, "5D1A0C3E9B7F4A21B0C4D8E2%08X", element);
  return unid;
}

std::string WriteLargeDesign(const std::string& dir, unsigned elements, unsigned elementsPerSet,
                             const std::string& base, bool digests) {
  std::string published = base.empty() ? "file://" + dir : base;
  std::string manifestPath = dir + "/manifest.xml";
  std::ofstream manifest(manifestPath);
  manifest << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<DESIGNMANIFEST NAME=\"Large\" VERSION=\"1.0\">\n";
  for (unsigned i = 0; i < elements; ++i) {
    // With six kinds, element 7 takes row 1: it is named "subform 00007" and goes to /e00007.dxl.
    const ElementKind& kind = Kinds[i % (sizeof Kinds / sizeof Kinds[0])];
    // A set starts at each multiple of elementsPerSet, which must not be 0 when there are
    // elements. With 3 per set, element 3 closes "Set 0" and opens "Set 1".
    if (i % elementsPerSet == 0) {
      if (i != 0) manifest << "</DESIGNSET>\n";
      manifest << "<DESIGNSET NAME=\"Set " << i / elementsPerSet << "\">\n";
    }
    char name[32];
    std::snprintf(name, sizeof name, "%s %05u", kind.Tag, i);
    char file[64];
    std::snprintf(file, sizeof file, "/e%05u.dxl", i);
    std::string body = kind.Body;
    body.replace(body.find("@NAME@"), 6, name);
    // The text is built in memory first, so that the file and its digest come from the same bytes.
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" << kind.Tag << " xmlns=\"urn:quorvane:dxl\" name=\"" << name
         << "\"><noteinfo unid='" << LargeDesignUnid(i) << "'/>" << body << "</" << kind.Tag << ">\n";
    std::ofstream dxl(dir + file);
    dxl << text.str();
    if (!dxl) return "";
    manifest << "<DESIGNELEMENT NAME=\"" << name << "\" TYPE=\"" << kind.Type << "\" UNID=\"" << LargeDesignUnid(i)
             << "\"";
    if (digests) {
      ContentDigest digest;
      digest.Add(text.str().data(), text.str().size());
      manifest << " SHA256=\"" << digest.Hex() << "\"";
    }
    manifest << ">\n" << published << file << "\n</DESIGNELEMENT>\n";
  }
  // The loop leaves the last set open; with no elements, none was opened.
  if (elements != 0) manifest << "</DESIGNSET>\n";
  manifest << "</DESIGNMANIFEST>\n";
  return manifest ? published + "/manifest.xml" : "";
}

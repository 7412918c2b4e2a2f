// Hostile input against the real tesseld: documents, manifests, HTTP
// answers and database paths made to hurt. Each row is one run with the exit
// code it must end with, its key lines (all of them, in order, where the run
// is deterministic), texts no line may hold, and bounds on its time and
// peak memory; rows that can lose something check afterwards that nothing was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/hostile/HostileBed.h"
#include "tests/hostile/HostileLines.h"

namespace {

using Lines = std::vector<std::string>;


// Builds a manifest of one set with one element of type FORM, the URL on a line of its own between
// the element's tags. Name and URL go in unescaped, so a row can break the syntax on purpose, as
// the one with a quote in the name does. Placeholders such as @BASE@ stay in the text until the
// bed expands them.
std::string OneElementManifest(const std::string& name, const std::string& url) {
  return "<DESIGNMANIFEST NAME=\"Hostile\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n<DESIGNELEMENT NAME=\"" + name +
         "\" TYPE=\"FORM\">\n" + url + "\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n";
}

// VerifyFormKept looks for the body text "An order." after a refused update, so the two must
// change together.
const char* const GoodForm =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<form name=\"Order\"><item name=\"Body\"><text>An order.</text></item></form>\n";

// The lines every run prints around its design phase.
const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
// A run that fails to create its database ends without this line, so PathRefused leaves it out.
const char* const Build = "KVR5556I: Current Domino build number is 400.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const Abandoned = "QMB0032E: Unable to load the design manifest, processing abandoned.";
// A run that stops at its manifest still prints this summary, with every count at zero;
// ManifestRefused expects it as the last line.
const char* const NothingApplied =
    "KVR5544I: Design Manager completed, 0 Design Sets were applied, 0 Design Elements were added and 0 were skipped.";
// Ends the rows whose manifest could not be fetched whole, while NotParsed ends those whose text
// arrived and was refused. The pair shows at which of the two steps a run stopped.
const char* const NotLocated = "KVR5503E: Unable to locate the DesignManifest resource in this executable.";
const char* const NotParsed = "KVR5504E: Unable to parse the DesignManifest, Design manager is inactive.";
const char* const Incomplete =
    "QMB0035E: Errors were experienced while loading designs, database design is incomplete.";

// What a rejected update of the element Order from hostile.dxl logs: the
// import's own lines come between the fixed ones.
Lines RejectedUpdate(const Lines& import) {
  // The names hostile.xml, Order and keep.nsf are written into these lines, so a row that uses
  // them has to prepare with PrepareUpdate and run with the same names.
  Lines lines = {Starting, Build, "KVR5506I: Design Manager is loading the manifest (@BASE@/hostile.xml).",
                 "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.",
                 "QMB0033I: Loading database design elements from the Internet, please wait....."};
  lines.insert(lines.end(), import.begin(), import.end());
  // A refused element does not stop the run: the set still counts as applied, no element counts as
  // added, and the closing line says "completed normally". Only the Incomplete line and exit code
  // 8 tell the run from a good one.
  lines.insert(lines.end(),
               {"KVR5584W: The update of Design Element 'Order' was rolled back, the repository keeps its previous "
                "design.",
                Incomplete,
                "KVR5544I: Design Manager completed, 1 Design Sets were applied, 0 Design Elements were added and 0 "
                "were skipped.",
                "QMB0039I: The database 'keep.nsf' has been built on 'Local'.", Completed});
  return lines;
}

// The import failed: the document is no readable XML.
Lines ImportFailed(const std::string& error) {
  // The API ERROR line sets this apart from ImportRefused: here the XML reader gave up, there the
  // XML could be read and its content was turned down. Both end with the same count of one error
  // and no notes.
  return {"KVR5525E: DXLImport of Design Element 'Order' failed.",
          "API ERROR: LCL (0x0D02 - PKG_VIEW_ERR+2), means: The DXL input is not a readable XML document", error,
          "Imported 0 notes (0 replaced), 1 errors, 0 warnings."};
}

// The import ran, and refused the document's content.
Lines ImportRefused(const std::string& error) {
  return {"KVR5573E: XML import of Design Element 'Order' suffered import errors.", error,
          "Imported 0 notes (0 replaced), 1 errors, 0 warnings."};
}

// The column is that of the opening bracket: "<!DOCTYPE form [" is 16 characters long. The entity
// bomb names its root "lolz", also four letters, so all three rows with a document type share this
// text.
const char* const InternalSubset =
    "Error at line 2, column 16: a document type declaration with an internal subset is not accepted";

// A manifest run that ends before the design phase, with these lines after the loading line.
Lines ManifestRefused(const std::string& source, const Lines& middle) {
  // The source is repeated just as the row gives it on the command line, placeholders included;
  // the test expands these lines before it compares them.
  Lines lines = {Starting, Build, "KVR5506I: Design Manager is loading the manifest (" + source + ")."};
  lines.insert(lines.end(), middle.begin(), middle.end());
  // Nothing may stand between the middle lines and these two, because the rows that use this
  // helper compare the whole output.
  lines.insert(lines.end(), {Abandoned, NothingApplied});
  return lines;
}

// A target database path that the engine refuses: the run ends before the design phase.
Lines PathRefused() {
  // The same five lines serve local and server targets, so a refused path has to read alike for
  // both. The manifest is never mentioned, since the database comes first.
  return {Starting, "KVR0034E: Unable to create the requested database.",
          "API ERROR: LCL (0x0205 - PKG_NSF+5), means: The path is absolute or leaves the data directory",
          "KVR0003S: Unable to open the repository database.", "QMB0030S: Unable to start program execution."};
}

// The fields are filled by position. A row that wants its own time or memory bound must therefore
// also write out Partial, Absent and Verify before it, as the rows with "false, {}, nullptr, 5"
// do.
struct Row {
  // Becomes the name of the test, so it must be unique in the table and hold letters, digits and
  // underscores only.
  const char* Name;
  std::function<void(HostileBed&)> Prepare;  // publishes files, makes what the run meets
  // The program comes first, then its arguments. Placeholders are left in, because the addresses
  // and directories are known only once a bed exists.
  std::vector<std::string> Arguments;
  // Entries of the form NAME=value; the slow and silent servers use one to cut the HTTP timeout to
  // 300 ms.
  std::vector<std::string> Environment;
  // In this table 0 is a completed run, 8 a run that went through its design phase with failed
  // elements, and 16 a run that ended before that phase.
  int Exit;
  Lines Expected;  // every line of the run, or with Partial the key lines in order
  // Needed where the output is long or holds lines the row does not care about, such as 66049
  // failing elements or a traced run.
  bool Partial = false;
  // Searched for as plain substrings in each output line, without expanding placeholders.
  std::vector<std::string> Absent = {};
  std::function<void(HostileBed&)> Verify = nullptr;  // nothing lost, nothing made outside
  int MaxSeconds = 60;  // a hang guard, with room for a loaded machine under the sanitizers
  // Multiplied by MemoryScale before the comparison, so 64 allows 256 under the address sanitizer.
  long MaxMegabytes = 64;
};

// The hostile DXL replaces the form of a database built from the good design.
void PrepareUpdate(HostileBed& bed, const std::string& dxl) {
  // The good design has to be in the database first: a refused update can only be shown to lose
  // nothing when there is something to lose.
  bed.Publish("form.dxl", GoodForm);
  bed.Publish("good.xml", OneElementManifest("Order", "@BASE@/form.dxl"));
  BedRun first = bed.Run({"tesseld", "Local", "keep.nsf", "@BASE@/good.xml"});
  // A failure here leaves only this function; the test body asks HasFatalFailure afterwards and
  // stops there.
  ASSERT_EQ(first.ExitCode, 0);
  bed.Publish("hostile.xml", OneElementManifest("Order", "@BASE@/hostile.dxl"));
  // Stored raw, so the bytes reach the importer exactly as the row wrote them. A row that needs
  // placeholders in its document calls Expand itself.
  bed.PublishRaw("hostile.dxl", dxl);
}

// The form the good design made is still there, with its body.
void VerifyFormKept(HostileBed& bed) {
  // Asks a separate program about the database, so the check does not rest on what the update run
  // said of itself.
  BedRun notes = bed.Run({"tesseldb", "notes", "keep.nsf"});
  ASSERT_EQ(notes.ExitCode, 0);
  // A line counts when it holds 0x0004 and ends in "Order". The length test comes before substr
  // because size() is unsigned, and size() - 5 would wrap around on a shorter line.
  auto form = std::find_if(notes.Lines.begin(), notes.Lines.end(), [](const std::string& line) {
    return line.find("0x0004") != std::string::npos && line.size() > 5 && line.substr(line.size() - 5) == "Order";
  });
  ASSERT_NE(form, notes.Lines.end());
  // The note ID is the first word of the line, and the show command takes it as its argument.
  std::string id = form->substr(0, form->find(' '));
  BedRun show = bed.Run({"tesseldb", "show", "keep.nsf", id});
  bool body = std::any_of(show.Lines.begin(), show.Lines.end(),
                          [](const std::string& line) { return line.find("An order.") != std::string::npos; });
  EXPECT_TRUE(body) << "the form's body is gone";
}

void VerifyNothingOutside(HostileBed& bed) {
  // Checks both places the path rows aim at: directly under the root and in the directory beside
  // the data.
  EXPECT_FALSE(std::filesystem::exists(bed.Root() + "/outside.nsf"));
  EXPECT_FALSE(std::filesystem::exists(bed.Root() + "/elsewhere/outside.nsf"));
}

std::string BillionLaughs() {
  // Each entity is ten references to the one before: lol1 gives 10 times "lol", lol2 gives 100,
  // and lol9 gives 10 to the ninth, about three billion bytes from a document of under a kilobyte
  // or so.
  std::string dxl = "<?xml version='1.0'?>\n<!DOCTYPE lolz [\n <!ENTITY lol 'lol'>\n";
  for (int i = 1; i <= 9; ++i) {
    dxl += " <!ENTITY lol" + std::to_string(i) + " '";
    // The first round refers to plain "lol", which has no number; later ones refer to i - 1, so
    // lol3 is built from lol2.
    for (int k = 0; k < 10; ++k) dxl += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    dxl += "'>\n";
  }
  return dxl + "]>\n<form name='Order'><item name='Body'><text>&lol9;</text></item></form>\n";
}

std::string DeepNesting(int depth) {
  // Every tag is closed again, so the document is well-formed and its depth is the only reason to
  // refuse it. The form and item are levels 1 and 2, and 126 nested tags reach level 128. The next
  // one starts at column 37 + 126 * 3 + 1 = 416, the column the row expects.
  std::string dxl = "<form name='Order'><item name='Body'>";
  for (int i = 0; i < depth; ++i) dxl += "<a>";
  for (int i = 0; i < depth; ++i) dxl += "</a>";
  return dxl + "</item></form>\n";
}

// A manifest of one set holding count elements, then a line that is no tag.
void PublishLongManifest(HostileBed& bed, int count) {
  // Written straight into the site directory piece by piece, so the whole text never sits in the
  // test's memory. No placeholder is expanded on this way.
  std::ofstream out(bed.Site() + "/long.xml", std::ios::binary);
  out << "<DESIGNMANIFEST NAME=\"Long\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n";
  for (int i = 0; i < count; ++i)
    out << "<DESIGNELEMENT NAME=\"Form " << i << "\" TYPE=\"FORM\">\nhttp://127.0.0.1:1/form" << i
        << ".dxl\n</DESIGNELEMENT>\n";
  // The bad line comes after the last element, so the parser has to go through all of them before
  // it can fail. The run then ends before its design phase and none of the element URLs is
  // fetched.
  out << "</DESIGNSET>\n<BROKEN>\n</DESIGNMANIFEST>\n";
}

void PublishWideManifest(HostileBed& bed, int sets, int elements) {
  // As the text bypasses Publish, the base address is written in directly instead of as a
  // placeholder.
  std::ofstream out(bed.Site() + "/wide.xml", std::ios::binary);
  out << "<DESIGNMANIFEST NAME=\"Wide\" VERSION=\"1.0\">\n";
  for (int s = 0; s < sets; ++s) {
    out << "<DESIGNSET NAME=\"Set " << s << "\">\n";
    // All elements point to one document that is not published, so each of them fails and the run
    // has to carry on through the whole manifest.
    for (int e = 0; e < elements; ++e)
      out << "<DESIGNELEMENT NAME=\"Form " << s << "." << e << "\" TYPE=\"FORM\">\n"
          << bed.Base() << "/missing.dxl\n</DESIGNELEMENT>\n";
    out << "</DESIGNSET>\n";
  }
  out << "</DESIGNMANIFEST>\n";
}

// Gives the server rows a registered server whose directory lies under the root. From there
// "../outside.nsf" leads to outside.nsf in the root, which VerifyNothingOutside looks for.
void RegisterServer(HostileBed& bed) {
  BedRun add = bed.Run({"tesseldb", "server", "add", "CN=Hostile/O=Test", "@ROOT@/server"});
  ASSERT_EQ(add.ExitCode, 0);
  bed.Publish("form.dxl", GoodForm);
  bed.Publish("good.xml", OneElementManifest("Order", "@BASE@/form.dxl"));
  // The target directory really exists, so a path into it cannot fail merely because the directory
  // is missing.
  std::filesystem::create_directories(bed.Root() + "/elsewhere");
}

// The manifest and form are valid, so only the path or the certificate can make a row that uses
// them fail.
void PrepareGood(HostileBed& bed) {
  bed.Publish("form.dxl", GoodForm);
  bed.Publish("good.xml", OneElementManifest("Order", "@BASE@/form.dxl"));
  std::filesystem::create_directories(bed.Root() + "/elsewhere");
}

// The table is built on the first call and kept, so its helpers run once. HTTP rows mostly need no
// preparation, as the bed's server makes the answer from the path. Where a platform message ends
// in a carriage return, the next expected line is a lone full stop, because the line break falls
// inside the message. The two timeout rows must end within 5 seconds.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // ---- DXL ----
      {"DxlEntityReadsALocalFile",
       [](HostileBed& bed) {
         // The file exists and is readable, so its text could turn up if the entity were followed.
         // The temporary stream closes at the end of the statement, before any run starts.
         std::ofstream(bed.Root() + "/secret.txt") << "TOP-SECRET";
         PrepareUpdate(bed, bed.Expand("<?xml version='1.0'?>\n<!DOCTYPE form [\n<!ENTITY x SYSTEM 'file://@ROOT@/"
                                       "secret.txt'>\n]>\n<form name='Order'><item name='Body'><text>&x;</text>"
                                       "</item></form>\n"));
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate(ImportFailed(InternalSubset)),
       false,
       {"TOP-SECRET"},
       VerifyFormKept},
      {"DxlEntityFetchesAUrl",
       [](HostileBed& bed) {
         // Published on the bed's own server, so a fetch of the entity would succeed and its text
         // could show.
         bed.Publish("secret.txt", "TOP-SECRET");
         PrepareUpdate(bed, bed.Expand("<?xml version='1.0'?>\n<!DOCTYPE form [\n<!ENTITY x SYSTEM '@BASE@/"
                                       "secret.txt'>\n]>\n<form name='Order'><item name='Body'><text>&x;</text>"
                                       "</item></form>\n"));
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate(ImportFailed(InternalSubset)),
       false,
       {"TOP-SECRET"},
       VerifyFormKept},
      {"DxlBillionLaughs", [](HostileBed& bed) { PrepareUpdate(bed, BillionLaughs()); },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate(ImportFailed(InternalSubset)),
       false,
       {"lollol"},
       VerifyFormKept},
      {"DxlNestedOneHundredThousandDeep", [](HostileBed& bed) { PrepareUpdate(bed, DeepNesting(100000)); },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate(ImportRefused("Error at line 1, column 416: elements are nested deeper than 128 levels")),
       false,
       {},
       VerifyFormKept},
      {"DxlLineOfOneHundredMegabytes",
       [](HostileBed& bed) {
         // Sets up the database and manifest with a harmless document first; the next call then
         // puts the large one in its place under the same name.
         PrepareUpdate(bed, GoodForm);
         // The text is 100 * 1048576 = 104857600 letters on one line. The expected error stands
         // near column ten million, so the reader gives up after about a tenth of it.
         bed.PublishLarge("hostile.dxl", "<form name='Order'><item name='Body'><text>", 'a', size_t{100} << 20,
                          "</text></item></form>\n");
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate(ImportFailed("Error at line 1, column 10000389: the document is not well-formed XML: "
                                   "xmlSAX2Characters: huge text node")),
       false,
       {},
       VerifyFormKept},
      {"DxlInvalidUtf8",
       [](HostileBed& bed) {
         // 0xC3 opens a two-byte character, but 0x28 cannot continue one. The tags before the text
         // take 43 columns and "bad " four more, which puts the bad byte at column 48.
         PrepareUpdate(bed, "<?xml version='1.0' encoding='UTF-8'?>\n<form name='Order'><item name='Body'><text>"
                            "bad \xC3\x28 and \xFF\xFE here</text></item></form>\n");
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate({"KVR5525E: DXLImport of Design Element 'Order' failed.",
                       "API ERROR: LCL (0x0D02 - PKG_VIEW_ERR+2), means: The DXL input is not a readable XML document",
                       "Error at line 2, column 48: the document is not well-formed XML: Input is not proper UTF-8, "
                       "indicate encoding !\\nBytes: 0xC3 0x28 0x20 0x61",
                       "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}),
       false,
       {},
       VerifyFormKept},
      {"DxlTruncated",
       [](HostileBed& bed) {
         // The second line has 43 characters of tags and 6 of text, so the error is placed at
         // column 50, just past the end.
         PrepareUpdate(bed, "<?xml version='1.0'?>\n<form name='Order'><item name='Body'><text>An ord");
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate(ImportFailed("Error at line 2, column 50: the document is not well-formed XML: Extra "
                                   "content at the end of the document")),
       false,
       {},
       VerifyFormKept},
      {"DxlBase64WithGarbage",
       [](HostileBed& bed) {
         // The XML itself is well-formed, so this is an ImportRefused case. Column 38 is where the
         // rawitemdata tag starts, after 37 characters of form and item tags.
         PrepareUpdate(bed, "<?xml version='1.0'?>\n<form name='Order'><item name='Body'>"
                            "<rawitemdata type='1'>QUJD!!not*base64$$==AAA</rawitemdata></item></form>\n");
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       {},
       8,
       RejectedUpdate(ImportRefused("Error at line 2, column 38: the rawitemdata of item 'Body' is not valid base64")),
       false,
       {},
       VerifyFormKept},

      // ---- manifests ----
      {"ManifestLineOfOneHundredThousandBytes",
       [](HostileBed& bed) {
         // The long line is the element's URL, far over the limit of 259 bytes, while the lines
         // before it are ordinary.
         bed.Publish("m.xml", OneElementManifest("Order", "@BASE@/" + std::string(100000, 'x') + ".dxl"));
       },
       {"tesseld", "Local", "m.nsf", "@BASE@/m.xml"},
       {},
       16,
       ManifestRefused("@BASE@/m.xml",
                       {"KVR5527E: A Design Manifest line is longer than 259 bytes.",
                        "KVR5508E: The Design Manifest line parser has returned a permanent error.", NotParsed})},
      {"ManifestNulBytes",
       [](HostileBed& bed) {
         // The first two lines take 46 + 25 = 71 bytes, so offset 80 falls inside the tag name on
         // the third, after "<DESIGNEL". The zero bytes need a counted string, as a literal would
         // end at the first of them.
         bed.PublishRaw("m.xml", bed.Expand(OneElementManifest("Or", "@BASE@/form.dxl")).insert(80, std::string(3, '\0')));
       },
       {"tesseld", "Local", "m.nsf", "@BASE@/m.xml"},
       {},
       16,
       ManifestRefused("@BASE@/m.xml",
                       {"KVR5512E: A DesignSet close definition is missing from the design manifest.", NotParsed})},
      {"ManifestOfAMillionLines", [](HostileBed& bed) { PublishLongManifest(bed, 249999); },
       {"tesseld", "Local", "m.nsf", "@BASE@/long.xml"},
       {},
       16,
       ManifestRefused("@BASE@/long.xml",
                       {"KVR5508E: The Design Manifest line parser has returned a permanent error.", NotParsed}),
       false,
       {},
       nullptr,
       10,
       // The manifest (40 MB) is loaded whole before it is parsed.
       96},
      {"Manifest257SetsOf257Elements", [](HostileBed& bed) { PublishWideManifest(bed, 257, 257); },
       {"tesseld", "Local", "m.nsf", "@BASE@/wide.xml"},
       {},
       8,
       {"KVR5517I: The Design Manifest has been loaded with 257 sets and 66049 elements.", Incomplete},
       true},
      {"ManifestNamesWithPercentSigns",
       [](HostileBed& bed) {
         // The element, the form and the body all carry percent signs, as do the manifest's names
         // below, so any of them used as a format string would garble the output.
         bed.Publish("form.dxl", "<form name='Or%nder'><item name='Body'><text>100%s</text></item></form>\n");
         bed.Publish("m.xml", "<DESIGNMANIFEST NAME=\"100%s %n\" VERSION=\"1%d\">\n<DESIGNSET NAME=\"%s%s%s\">\n"
                              "<DESIGNELEMENT NAME=\"Or%nder\" TYPE=\"FORM\">\n@BASE@/form.dxl\n</DESIGNELEMENT>\n"
                              "</DESIGNSET>\n</DESIGNMANIFEST>\n");
       },
       {"tesseld", "Local", "m.nsf", "@BASE@/m.xml", "-V"},
       {},
       0,
       {"KVR5519I: Processing a request to apply Design Set:  s s s to the repository.",
        "QMB0038I: The database title has been set to 'New 100 s  n v1 D Database'."},
       true,
       {"%"},
       [](HostileBed& bed) {
         // The log shows each percent sign as a blank, but the stored title keeps them. The
         // version "1%d" comes back as "1%D" in both.
         BedRun info = bed.Run({"tesseldb", "info", "m.nsf"});
         EXPECT_NE(std::find(info.Lines.begin(), info.Lines.end(), "Title: New 100%s %n v1%D Database"),
                   info.Lines.end());
       }},
      {"ManifestNameWithAQuote",
       [](HostileBed& bed) { bed.Publish("m.xml", OneElementManifest("Or\"der", "@BASE@/form.dxl")); },
       {"tesseld", "Local", "m.nsf", "@BASE@/m.xml"},
       {},
       16,
       ManifestRefused("@BASE@/m.xml",
                       {"KVR5508E: The Design Manifest line parser has returned a permanent error.", NotParsed})},

      // ---- HTTP ----
      {"HttpRedirect", nullptr,
       {"tesseld", "Local", "h.nsf", "@HOST@/redirect"},
       {},
       16,
       ManifestRefused("@HOST@/redirect",
                       {"KVR7030E: A response code of 302 was received from the http request for: /redirect.",
                        NotLocated})},
      {"HttpServerError", nullptr,
       {"tesseld", "Local", "h.nsf", "@HOST@/status/500"},
       {},
       16,
       ManifestRefused("@HOST@/status/500",
                       {"KVR7030E: A response code of 500 was received from the http request for: /status/500.",
                        NotLocated})},
      {"HttpBodyCutShortOfItsLength", nullptr,
       {"tesseld", "Local", "h.nsf", "@HOST@/cut/1000/10"},
       {},
       16,
       ManifestRefused("@HOST@/cut/1000/10",
                       {"KVR7033E: Unable to determine if data is available in response to a http request.",
                        "KVR0022E: Platform API Error: 0x2EFE - The connection with the server was reset or "
                        "terminated\r",
                        ".",
                        "KVR7012E: Resource source '@HOST@/cut/1000/10' could not be read to its end; 10 bytes were "
                        "discarded.",
                        NotLocated})},
      // Only the announced bytes are read: ten bytes of the pattern, whose first is a zero byte.
      {"HttpLyingContentLength", nullptr,
       {"tesseld", "Local", "h.nsf", "@HOST@/lying/10/100000"},
       {},
       16,
       ManifestRefused("@HOST@/lying/10/100000",
                       {"KVR5529E: The design manifest has no opening DESIGNMANIFEST line.", NotParsed})},
      {"HttpHeadersOfSeveralMegabytes", nullptr,
       {"tesseld", "Local", "h.nsf", "@HOST@/big-headers/4000000"},
       {},
       16,
       ManifestRefused("@HOST@/big-headers/4000000",
                       {"KVR7026E: Unable to get a response to the http request for: /big-headers/4000000.",
                        "KVR0022E: Platform API Error: 0x2EFE - The connection with the server was reset or "
                        "terminated\r",
                        ".", NotLocated})},
      {"HttpOneByteASecond", nullptr,
       {"tesseld", "Local", "h.nsf", "@HOST@/slow/5/1/1000"},
       {"TESSELD_HTTP_TIMEOUT_MS=300"},
       16,
       ManifestRefused("@HOST@/slow/5/1/1000",
                       {"KVR7033E: Unable to determine if data is available in response to a http request.",
                        "KVR0022E: Platform API Error: 0x2EE2 - The operation timed out\r", ".", NotLocated}),
       false,
       {},
       nullptr,
       5},
      {"HttpServerThatNeverAnswers", nullptr,
       {"tesseld", "Local", "h.nsf", "@HOST@/stall"},
       {"TESSELD_HTTP_TIMEOUT_MS=300"},
       16,
       ManifestRefused("@HOST@/stall", {"KVR7026E: Unable to get a response to the http request for: /stall.",
                                        "KVR0022E: Platform API Error: 0x2EE2 - The operation timed out\r", ".",
                                        NotLocated}),
       false,
       {},
       nullptr,
       5},
      {"HttpsWithASelfSignedCertificate", PrepareGood,
       {"tesseld", "Local", "h.nsf", "@TLS@/good.xml"},
       {},
       16,
       ManifestRefused("@TLS@/good.xml",
                       {"KVR7023E: Unable to send the http request for: /files/good.xml.",
                        "KVR0022E: Platform API Error: 0x2F8F - A security error occurred while connecting to the "
                        "server\r",
                        ".", NotLocated})},
      {"HttpUrlWithAPassword",
       [](HostileBed& bed) {
         bed.Publish("form.dxl", GoodForm);
         // The first @ ends the user part of the URL, and the second opens the placeholder
         // @HOSTPORT@. Both this URL and the one on the command line carry a password, and each
         // must be printed as three asterisks.
         bed.Publish("m.xml", OneElementManifest("Order", "http://designer:el3ment-pass@@HOSTPORT@/files/form.dxl"));
       },
       {"tesseld", "Local", "h.nsf", "http://publisher:m4nifest-pass@@HOSTPORT@/files/m.xml", "-D"},
       {},
       0,
       {"KVR5506I: Design Manager is loading the manifest (http://publisher:***@@HOSTPORT@/files/m.xml).",
        "KVR5505T: Parsing 'http://designer:***@@HOSTPORT@/files/form.dxl' at state: 4.", Completed},
       true,
       {"el3ment-pass", "m4nifest-pass"}},

      // ---- paths ----
      {"LocalPathThatIsAbsolute", PrepareGood,
       {"tesseld", "Local", "@ROOT@/outside.nsf", "@BASE@/good.xml"},
       {},
       16,
       PathRefused(),
       false,
       {},
       VerifyNothingOutside},
      {"LocalPathThatClimbsOut", PrepareGood,
       {"tesseld", "Local", "../outside.nsf", "@BASE@/good.xml"},
       {},
       16,
       PathRefused(),
       false,
       {},
       VerifyNothingOutside},
      {"LocalPathThatClimbsOutOnTheWay", PrepareGood,
       {"tesseld", "Local", "apps/../../elsewhere/outside.nsf", "@BASE@/good.xml"},
       {},
       16,
       PathRefused(),
       false,
       {},
       VerifyNothingOutside},
      {"ServerPathThatIsAbsolute", RegisterServer,
       {"tesseld", "CN=Hostile/O=Test", "@ROOT@/outside.nsf", "@BASE@/good.xml"},
       {},
       16,
       PathRefused(),
       false,
       {},
       VerifyNothingOutside},
      {"ServerPathThatClimbsOut", RegisterServer,
       {"tesseld", "CN=Hostile/O=Test", "../outside.nsf", "@BASE@/good.xml"},
       {},
       16,
       PathRefused(),
       false,
       {},
       VerifyNothingOutside},
  };
  return rows;
}

// Without this overload the test framework would show a row as raw bytes in its messages. It has
// to stay in the namespace of Row to be found.
void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class HostileInput : public testing::TestWithParam<Row> {};

// Each row gets a bed of its own, so no database or published file passes from one row to the
// next.
TEST_P(HostileInput, EndsWithAClearMessageAndLosesNothing) {
  const Row& row = GetParam();
  HostileBed bed;
  ASSERT_TRUE(bed.Ready()) << "the bed could not be made";
  if (row.Prepare) row.Prepare(bed);
  // An ASSERT inside Prepare returns only from the function it stands in, so the test has to stop
  // here itself.
  if (testing::Test::HasFatalFailure()) return;
  // The rows with a TLS address are skipped when the bed has no certificate, since there is no
  // address to expand.
  if (std::any_of(row.Arguments.begin(), row.Arguments.end(),
                  [](const std::string& a) { return a.find("@TLS@") != std::string::npos; }) &&
      bed.TlsBase().empty())
    GTEST_SKIP() << "no certificate could be made";

  BedRun run = bed.Run(row.Arguments, row.Environment, row.MaxSeconds);

  // Recorded before the checks, so that a run that fails them still reports its figures.
  RecordProperty("PeakMegabytes", std::to_string(run.PeakMegabytes));
  RecordProperty("Seconds", std::to_string(run.Seconds));
  // Comes before the other checks because the exit code and lines of a run that was cut off say
  // nothing useful.
  ASSERT_FALSE(run.TimedOut) << "the run did not end within " << row.MaxSeconds << " s\n" << Show(run.Lines);
  EXPECT_EQ(run.ExitCode, row.Exit) << Show(run.Lines);
  Lines expected;
  for (const std::string& line : row.Expected) expected.push_back(bed.Expand(line));
  // Comparing the two joined texts also catches extra lines, and a failure shows both outputs as a
  // whole.
  if (!row.Partial) {
    EXPECT_EQ(Show(run.Lines), Show(expected));
  } else {
    ExpectInOrder(run.Lines, expected);
    if (testing::Test::HasFatalFailure()) return;
  }
  for (const std::string& text : row.Absent)
    for (const std::string& line : run.Lines) EXPECT_EQ(line.find(text), std::string::npos) << line;
  EXPECT_LE(run.PeakMegabytes, row.MaxMegabytes * MemoryScale) << "peak memory of the run";
  // Runs even when an EXPECT above failed, so a wrong message and a lost design are both reported.
  if (row.Verify) row.Verify(bed);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

}  // namespace

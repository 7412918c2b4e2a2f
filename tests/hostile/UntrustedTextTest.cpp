// Text from outside that must stay content, against the real tesseld and
// tesseldb: titles, item names and values made of control characters and of
// bytes that are not UTF-8 (in the programs' lines and in JSON), importer
// errors that quote them, document types in other encodings than UTF-8,
// manifests from the web that name local files, and passwords in every form
// of source. Each row is one run with its exit code and its lines; no line of
// any run holds a control character.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/hostile/HostileBed.h"
#include "tests/hostile/HostileLines.h"

namespace {

using Lines = std::vector<std::string>;

const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
const char* const Build = "KVR5556I: Current Domino build number is 400.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const Applied = "QMB0034I: The database design has been applied to the database.";
const char* const Incomplete =
    "QMB0035E: Errors were experienced while loading designs, database design is incomplete.";
const char* const Loading = "QMB0033I: Loading database design elements from the Internet, please wait.....";
const char* const LoadedOne = "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.";
const char* const NothingAdded =
    "KVR5544I: Design Manager completed, 1 Design Sets were applied, 0 Design Elements were added and 0 were "
    "skipped.";

std::string Base64(const std::string& bytes) {
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += Alphabet[(group >> 18) & 63];
    out += Alphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? Alphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? Alphabet[group & 63] : '=';
  }
  return out;
}

std::string OneElementManifest(const std::string& url) {
  return "<DESIGNMANIFEST NAME=\"Untrusted\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n"
         "<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\">\n" +
         url + "\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n";
}

const char* const GoodForm =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<form name=\"Order\"><item name=\"Body\"><text>An order.</text></item></form>\n";

// A title that would clear the terminal's title bar, ring its bell and forge
// a row of `tesseldb notes`; it ends in bytes that are not UTF-8.
const std::string HostileTitle =
    "Order|Ti\x1B]0;owned\x07tle\r\n0x00000099  0x0004  00000000000000000000000000000000      1  Forged caf\xE9\xFF";
const char* const HostileTitleShown =
    "Order|Ti\\x1B]0;owned\\x07tle\\r\\n0x00000099  0x0004  00000000000000000000000000000000      1  Forged "
    "caf\\xE9\\xFF";

// The form of the hostile design: its title as raw text, an item whose name
// and value hold line ends and a tab.
std::string HostileForm() {
  return "<?xml version='1.0'?>\n<form name='Order'><item name='$TITLE'><rawitemdata type='0500'>" +
         Base64(HostileTitle) +
         "</rawitemdata></item><item name='Bo&#9;dy&#13;&#10;Forged'><text>An order.&#13;&#10;Forged value"
         "</text></item></form>\n";
}

// A database t.nsf built from the hostile design.
void BuildHostileDatabase(HostileBed& bed) {
  bed.PublishRaw("form.dxl", HostileForm());
  bed.Publish("m.xml", OneElementManifest("@BASE@/form.dxl"));
  BedRun build = bed.Run({"tesseld", "Local", "t.nsf", "@BASE@/m.xml"});
  ASSERT_EQ(build.ExitCode, 0);
}

// The note ID of the form in t.nsf, as `tesseldb notes` lists it.
std::string FormNoteId(HostileBed& bed) {
  BedRun notes = bed.Run({"tesseldb", "notes", "t.nsf"});
  for (const std::string& line : notes.Lines)
    if (line.find("  0x0004  ") != std::string::npos) return line.substr(0, line.find(' '));
  return "";
}

// What a failed update of Order from hostile.dxl in keep.nsf logs; the
// import's own lines come between the fixed ones.
Lines RejectedUpdate(const Lines& import) {
  Lines lines = {Starting, Build, "KVR5506I: Design Manager is loading the manifest (@BASE@/hostile.xml).", LoadedOne,
                 Loading};
  lines.insert(lines.end(), import.begin(), import.end());
  lines.insert(lines.end(), {"KVR5584W: The update of Design Element 'Order' was rolled back, the repository keeps "
                             "its previous design.",
                             Incomplete, NothingAdded, "QMB0039I: The database 'keep.nsf' has been built on 'Local'.",
                             Completed});
  return lines;
}

// The hostile DXL replaces the form of a database built from the good design.
void PrepareUpdate(HostileBed& bed, const std::string& dxl) {
  bed.Publish("good.dxl", GoodForm);
  bed.Publish("good.xml", OneElementManifest("@BASE@/good.dxl"));
  BedRun first = bed.Run({"tesseld", "Local", "keep.nsf", "@BASE@/good.xml"});
  ASSERT_EQ(first.ExitCode, 0);
  bed.Publish("hostile.xml", OneElementManifest("@BASE@/hostile.dxl"));
  bed.PublishRaw("hostile.dxl", dxl);
}

// The text in UTF-16, little-endian with a byte order mark.
std::string Utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (char c : text) out += {c, '\0'};
  return out;
}

// The text in UCS-4, big-endian without a byte order mark.
std::string Ucs4(const std::string& text) {
  std::string out;
  for (char c : text) out += {'\0', '\0', '\0', c};
  return out;
}

// A document whose internal subset declares an external parameter entity
// that reads a local file, and uses it.
std::string ExternalParameterEntity(const std::string& encoding, const std::string& secret) {
  return "<?xml version='1.0' encoding='" + encoding + "'?>\n<!DOCTYPE form [\n<!ENTITY % secret SYSTEM 'file://" +
         secret + "'>\n%secret;\n]>\n<form name='Order'><item name='Body'><text>An order.</text></item></form>\n";
}

std::string BillionLaughs(const std::string& encoding) {
  std::string dxl = "<?xml version='1.0' encoding='" + encoding + "'?>\n<!DOCTYPE form [\n <!ENTITY lol 'lol'>\n";
  for (int i = 1; i <= 9; ++i) {
    dxl += " <!ENTITY lol" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) dxl += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    dxl += "'>\n";
  }
  return dxl + "]>\n<form name='Order'><item name='Body'><text>&lol9;</text></item></form>\n";
}

Lines DocumentTypeRefused(const std::string& at) {
  return RejectedUpdate(
      {"KVR5525E: DXLImport of Design Element 'Order' failed.",
       "API ERROR: LCL (0x0D02 - PKG_VIEW_ERR+2), means: The DXL input is not a readable XML document",
       "Error at " + at + ": a document type declaration with an internal subset is not accepted",
       "Imported 0 notes (0 replaced), 1 errors, 0 warnings."});
}

// The form that the good design made is still there, with its body.
void VerifyFormKept(HostileBed& bed, const BedRun&) {
  BedRun notes = bed.Run({"tesseldb", "notes", "keep.nsf", "--json"});
  ASSERT_EQ(notes.Lines.size(), 1u);
  bool kept = false;
  for (const auto& note : nlohmann::json::parse(notes.Lines[0])) kept = kept || note["title"] == "Order";
  EXPECT_TRUE(kept) << notes.Lines[0];
}

// A manifest on the web (or in a file) whose one element names what the
// URL stands for.
void PublishManifestNaming(HostileBed& bed, const std::string& url) {
  bed.Publish("form.dxl", GoodForm);
  bed.Publish("local.dxl", GoodForm);
  std::ofstream(bed.Root() + "/local.dxl") << GoodForm;
  bed.Publish("m.xml", OneElementManifest(url));
}

// The database holds no form: nothing was imported.
void VerifyNoForm(HostileBed& bed, const BedRun&) {
  BedRun notes = bed.Run({"tesseldb", "notes", "w.nsf"});
  ASSERT_EQ(notes.ExitCode, 0);
  for (const std::string& line : notes.Lines) EXPECT_EQ(line.find("  0x0004  "), std::string::npos) << line;
}

Lines LocalSourceRefused(const std::string& manifest, const std::string& shown) {
  return {Starting,
          Build,
          "KVR5506I: Design Manager is loading the manifest (" + manifest + ").",
          LoadedOne,
          Loading,
          "KVR5539E: Design Element 'Order' names the local source '" + shown +
              "', which a manifest loaded over HTTP may not name.",
          Incomplete,
          NothingAdded,
          "QMB0039I: The database 'w.nsf' has been built on 'Local'.",
          Completed};
}

struct Row {
  const char* Name;
  std::function<void(HostileBed&)> Prepare;
  std::vector<std::string> Arguments;  // the run; @NOTE@ is the form's note ID in t.nsf
  int Exit;
  Lines Expected;  // every line of the run, or with Partial its key lines in order
  bool Partial = false;
  std::vector<std::string> Absent = {};
  std::function<void(HostileBed&, const BedRun&)> Verify = nullptr;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // ---- what the programs print from a database ----
      {"NotesShowsATitleEscaped", BuildHostileDatabase,
       {"tesseldb", "notes", "t.nsf"},
       0,
       {"NOTE ID     CLASS   UNIVERSAL ID                      ITEMS  TITLE [SIGNER]"},
       true,
       {},
       [](HostileBed&, const BedRun& run) {
         // One line a note: the header and four notes (icon, design collection, form, view).
         ASSERT_EQ(run.Lines.size(), 5u);
         EXPECT_EQ(std::count_if(run.Lines.begin(), run.Lines.end(),
                                 [](const std::string& line) {
                                   return line.size() > strlen(HostileTitleShown) &&
                                          line.compare(line.size() - strlen(HostileTitleShown), std::string::npos,
                                                       HostileTitleShown) == 0;
                                 }),
                   1);
         for (const std::string& line : run.Lines) EXPECT_NE(line.rfind("0x00000099", 0), 0u) << line;
       }},
      {"ShowShowsItemNamesAndValuesEscaped", BuildHostileDatabase,
       {"tesseldb", "show", "t.nsf", "@NOTE@"},
       0,
       {"Items: 6", std::string("  $TITLE                   text                          ") + HostileTitleShown,
        "  Bo\\tdy\\r\\nForged            text                          An order.\\r\\nForged value"},
       true},
      {"TraceLinesShowAStoredTitleEscaped", BuildHostileDatabase,
       {"tesseld", "Local", "t.nsf", "@BASE@/m.xml", "-U", "-T:24"},
       0,
       {std::string("KVR5624T: Found Title(0) of '") + HostileTitleShown + "' in design Note ID: 0x000C. (24)",
        "KVR5619T: Found design note 0x000C that matched search for 'Order'. (24)", Applied, Completed},
       true},

      // ---- JSON ----
      {"NotesJsonIsValidWithInvalidUtf8", BuildHostileDatabase,
       {"tesseldb", "notes", "t.nsf", "--json"},
       0,
       {},
       true,
       {},
       [](HostileBed&, const BedRun& run) {
         ASSERT_EQ(run.Lines.size(), 1u);
         ASSERT_TRUE(nlohmann::json::accept(run.Lines[0])) << run.Lines[0];
         std::string title;
         for (const auto& note : nlohmann::json::parse(run.Lines[0]))
           if (note["class"] == 4) title = note["title"];
         // Each byte that is not UTF-8 stands as U+FFFD; control characters are kept, escaped by JSON.
         EXPECT_EQ(title, HostileTitle.substr(0, HostileTitle.size() - 2) + "\xEF\xBF\xBD\xEF\xBF\xBD");
       }},
      {"ShowJsonIsValidWithInvalidUtf8", BuildHostileDatabase,
       {"tesseldb", "show", "t.nsf", "@NOTE@", "--json"},
       0,
       {},
       true,
       {},
       [](HostileBed&, const BedRun& run) {
         ASSERT_EQ(run.Lines.size(), 1u);
         ASSERT_TRUE(nlohmann::json::accept(run.Lines[0])) << run.Lines[0];
         const nlohmann::json note = nlohmann::json::parse(run.Lines[0]);
         // The three items after them are the record of the import.
         ASSERT_EQ(note["items"].size(), 6u);
         EXPECT_EQ(note["items"][2]["name"], "Bo\tdy\r\nForged");
         EXPECT_EQ(note["items"][2]["value"], "An order.\r\nForged value");
       }},

      // ---- the importer's log ----
      {"ImporterErrorQuotingAForgedSuccessLine",
       [](HostileBed& bed) {
         PrepareUpdate(bed,
                       "<?xml version='1.0'?>\n<form name='Order'><item name='&#13;&#10;QMB0034I: The database "
                       "design has been applied to the database.&#13;&#10;'><rawitemdata type='1'>!!</rawitemdata>"
                       "</item></form>\n");
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       8,
       RejectedUpdate({"KVR5573E: XML import of Design Element 'Order' suffered import errors.",
                       "Error at line 2, column 117: the rawitemdata of item '\\r\\nQMB0034I: The database design has "
                       "been applied to the database.\\r\\n' is not valid base64",
                       "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}),
       false,
       {},
       VerifyFormKept},
      {"ImporterErrorQuotingALongNameStaysOneLine",
       [](HostileBed& bed) {
         PrepareUpdate(bed, "<?xml version='1.0'?>\n<form name='Order'><item name='" + std::string(250, 'x') +
                                "'><number>" + std::string(60, '1') + "QMB0034I</number></item></form>\n");
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       8,
       {"KVR5573E: XML import of Design Element 'Order' suffered import errors.",
        "Imported 0 notes (0 replaced), 1 errors, 0 warnings.", Incomplete},
       true,
       {Applied},
       VerifyFormKept},

      // ---- document types in every encoding ----
      {"Utf16DocumentTypeWithAnExternalParameterEntity",
       [](HostileBed& bed) {
         std::ofstream(bed.Root() + "/secret.txt") << "<!ENTITY leaked 'TOP-SECRET'>";
         PrepareUpdate(bed, Utf16(ExternalParameterEntity("UTF-16", bed.Root() + "/secret.txt")));
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       8,
       DocumentTypeRefused("line 7, column 1"),
       false,
       {"TOP-SECRET"},
       VerifyFormKept},
      {"Ucs4DocumentTypeWithAnExternalParameterEntity",
       [](HostileBed& bed) {
         std::ofstream(bed.Root() + "/secret.txt") << "<!ENTITY leaked 'TOP-SECRET'>";
         PrepareUpdate(bed, Ucs4(ExternalParameterEntity("UCS-4", bed.Root() + "/secret.txt")));
       },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       8,
       DocumentTypeRefused("line 7, column 1"),
       false,
       {"TOP-SECRET"},
       VerifyFormKept},
      {"Utf16BillionLaughs", [](HostileBed& bed) { PrepareUpdate(bed, Utf16(BillionLaughs("UTF-16"))); },
       {"tesseld", "Local", "keep.nsf", "@BASE@/hostile.xml", "-U"},
       8,
       DocumentTypeRefused("line 1, column 7"),
       false,
       {"lollol"},
       VerifyFormKept},

      // ---- manifests from the web and local files ----
      {"WebManifestNamingAFile",
       [](HostileBed& bed) { PublishManifestNaming(bed, "file://@ROOT@/local.dxl"); },
       {"tesseld", "Local", "w.nsf", "@BASE@/m.xml"},
       8,
       LocalSourceRefused("@BASE@/m.xml", "file://@ROOT@/local.dxl"),
       false,
       {},
       VerifyNoForm},
      {"WebManifestNamingAFileWithADriveLetter",
       [](HostileBed& bed) { PublishManifestNaming(bed, "c:/secrets/local.dxl"); },
       {"tesseld", "Local", "w.nsf", "@BASE@/m.xml"},
       8,
       LocalSourceRefused("@BASE@/m.xml", "c:/secrets/local.dxl"),
       false,
       {},
       VerifyNoForm},
      {"WebManifestNamingAnApplicationResource", [](HostileBed& bed) { PublishManifestNaming(bed, "#101"); },
       {"tesseld", "Local", "w.nsf", "@BASE@/m.xml"},
       8,
       LocalSourceRefused("@BASE@/m.xml", "#101"),
       false,
       {},
       VerifyNoForm},
      {"FileManifestMayNameAFile",
       [](HostileBed& bed) {
         PublishManifestNaming(bed, "file://@ROOT@/local.dxl");
         std::ofstream(bed.Root() + "/m.xml") << bed.Expand(OneElementManifest("file://@ROOT@/local.dxl"));
       },
       {"tesseld", "Local", "w.nsf", "file://@ROOT@/m.xml"},
       0,
       {"KVR5568I: Design Element 'Order' completed import process.", Applied, Completed},
       true},

      // ---- passwords in every form of source ----
      {"PasswordInAFileSource", nullptr,
       {"tesseld", "Local", "p.nsf", "file://user:s3cret@/nowhere/m.xml"},
       16,
       {"KVR5506I: Design Manager is loading the manifest (file://user:***@/nowhere/m.xml).",
        "KVR7010E: Unable to open file 'user:***@/nowhere/m.xml' because: No such file or directory.",
        "KVR5503E: Unable to locate the DesignManifest resource in this executable."},
       true,
       {"s3cret"}},
      {"PasswordInASourceWithoutAScheme", nullptr,
       {"tesseld", "Local", "p.nsf", "user:s3cret@host/m.xml", "-V"},
       16,
       {"KVR5506I: Design Manager is loading the manifest (user:***@host/m.xml).",
        "KVR7004I: Loading resource source 'user:***@host/m.xml' of type 6.",
        "KVR7003E: Resource source 'user:***@host/m.xml' is of an unrecognized or invalid type.",
        "KVR5503E: Unable to locate the DesignManifest resource in this executable."},
       true,
       {"s3cret"}},
      {"PasswordInAFileElement",
       [](HostileBed& bed) {
         std::ofstream(bed.Root() + "/m.xml") << OneElementManifest("file://designer:s3cret@/nowhere/form.dxl");
       },
       {"tesseld", "Local", "p.nsf", "file://@ROOT@/m.xml", "-D"},
       8,
       {"KVR5505T: Parsing 'file://designer:***@/nowhere/form.dxl' at state: 4.",
        "KVR7054I: Resource source 'file://designer:***@/nowhere/form.dxl' has been prepared for loading On Demand.",
        "KVR7010E: Unable to open file 'designer:***@/nowhere/form.dxl' because: No such file or directory.",
        Incomplete},
       true,
       {"s3cret"}},
  };
  return rows;
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class UntrustedText : public testing::TestWithParam<Row> {};

TEST_P(UntrustedText, StaysContent) {
  const Row& row = GetParam();
  HostileBed bed;
  ASSERT_TRUE(bed.Ready()) << "the bed could not be made";
  if (row.Prepare) row.Prepare(bed);
  if (testing::Test::HasFatalFailure()) return;
  std::vector<std::string> arguments = row.Arguments;
  for (std::string& argument : arguments)
    if (argument == "@NOTE@") argument = FormNoteId(bed);

  BedRun run = bed.Run(arguments);

  ASSERT_FALSE(run.TimedOut) << Show(run.Lines);
  EXPECT_EQ(run.ExitCode, row.Exit) << Show(run.Lines);
  Lines expected;
  for (const std::string& line : row.Expected) expected.push_back(bed.Expand(line));
  if (!row.Partial) {
    EXPECT_EQ(Show(run.Lines), Show(expected));
  } else {
    ExpectInOrder(run.Lines, expected);
    if (testing::Test::HasFatalFailure()) return;
  }
  for (const std::string& line : run.Lines) {
    for (const std::string& text : row.Absent) EXPECT_EQ(line.find(text), std::string::npos) << line;
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }))
        << "a control character in: " << line;
  }
  if (row.Verify) row.Verify(bed, run);
}

INSTANTIATE_TEST_SUITE_P(Table, UntrustedText, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

}  // namespace

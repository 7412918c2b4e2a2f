// Whole manifest texts through the parser: the lines it logs, whether it
// succeeds, where it stopped, and the manifest it builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "tests/unit/design/ManifestTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

const char* const PermanentError = "KVR5508E: The Design Manifest line parser has returned a permanent error.";
const char* const Unrecognised = "KVR5509E: The Design Manifest line parser could not recognise an XML line.";
const char* const ManifestMissing = "KVR5510E: The Manifest definition is missing from the design manifest.";
const char* const SetMissing = "KVR5511E: A DesignSet definition is missing from the design manifest.";
const char* const SetCloseMissing = "KVR5512E: A DesignSet close definition is missing from the design manifest.";
const char* const EmptySet = "KVR5513E: An empty DesignSet (containing no elements) is invalid.";
const char* const UrlMissing = "KVR5514E: A DesignElement is missing the URL definition.";
const char* const ElementCloseMissing = "KVR5515E: A DesignElement close is missing from the design manifest.";
const char* const NoSets = "KVR5516E: A Design Manifest cannot be defined without any Design Sets.";
const char* const NoOpeningLine = "KVR5529E: The design manifest has no opening DESIGNMANIFEST line.";
const char* const LoadedOneAndOne = "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.";

// Lines 1 to 8 of a small, correct manifest.
const Lines Base = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"1.2b\">",
    "<DESIGNSET NAME=\"Main\">",
    "<DESIGNELEMENT NAME=\"Orders\" TYPE=\"FORM\">",
    "http://example.test/orders.dxl",
    "</DESIGNELEMENT>",
    "</DESIGNSET>",
    "</DESIGNMANIFEST>",
};

std::string Join(const Lines& lines, const std::string& end, bool endLast = true) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || endLast) text += end;
  }
  return text;
}

// Base with line number (1-based) replaced by the given lines (none: removed).
Lines Replace(int number, const Lines& with, Lines lines = Base) {
  lines.erase(lines.begin() + (number - 1));
  lines.insert(lines.begin() + (number - 1), with.begin(), with.end());
  return lines;
}

// Base with lines inserted before line number.
Lines Insert(int number, const Lines& with) {
  Lines lines = Base;
  lines.insert(lines.begin() + (number - 1), with.begin(), with.end());
  return lines;
}

std::string ElementLineOf(size_t bytes) {
  std::string prefix = "<DESIGNELEMENT NAME=\"Orders\" TYPE=\"FORM\" PAD=\"";
  return prefix + std::string(bytes - prefix.size() - 2, 'x') + "\">";
}

struct Parsed {
  int Result;
  Lines Logged;
};

// Parses the bytes, loaded as the loader hands them over, with the environment's manager.
Parsed Parse(ManifestTestEnvironment& env, const std::string& bytes) {
  std::string text = LoadedText(bytes);
  Parsed parsed{-1, {}};
  parsed.Logged = env.Logged([&] { parsed.Result = env.Manager().ParseManifest(text.data()); });
  return parsed;
}

struct ParseCase {
  const char* Name;
  std::string Text;
  int Result;
  Lines Expected;
  int32_t LastLine;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.Name; }

class ManifestTexts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ManifestTexts, LogExactlyTheirLinesAtNormalLevel) {
  const ParseCase& c = GetParam();
  ManifestTestEnvironment env;
  Parsed parsed = Parse(env, c.Text);
  EXPECT_EQ(parsed.Result, c.Result);
  EXPECT_EQ(parsed.Logged, c.Expected);
  EXPECT_EQ(env.Manager().LastParsedLine(), c.LastLine);
}

INSTANTIATE_TEST_SUITE_P(
    Parse, ManifestTexts,
    ::testing::Values(
        ParseCase{"LfLineEnds", Join(Base, "\n"), 1, {LoadedOneAndOne}, 8},
        ParseCase{"CrLfLineEnds", Join(Base, "\r\n"), 1, {LoadedOneAndOne}, 8},
        ParseCase{"LoneCrLineEnds", Join(Base, "\r"), 1, {LoadedOneAndOne}, 8},
        ParseCase{"CrLfBlankLineFails", Join(Insert(4, {""}), "\r\n"), 0, {Unrecognised}, 4},
        ParseCase{"LfOneBlankLineIsSwallowed", Join(Insert(4, {""}), "\n"), 1, {LoadedOneAndOne}, 9},
        ParseCase{"LfTwoBlankLinesFail", Join(Insert(4, {"", ""}), "\n"), 0, {Unrecognised}, 5},
        ParseCase{"BlankLineOfSpacesFails", Join(Insert(4, {"   "}), "\n"), 0, {Unrecognised}, 4},
        ParseCase{"BeginsWithLineEnd", "\n" + Join(Base, "\n"), 0, {Unrecognised}, 1},
        ParseCase{"BeginsWithCrLf", "\r\n" + Join(Base, "\r\n"), 0, {Unrecognised}, 1},
        ParseCase{"NoLineEndAfterClosingTag", Join(Base, "\n", false), 1, {}, 7},
        ParseCase{"LinesAfterClosingTagAreNotRead", Join(Base, "\n") + "<garbage\n\n\n'\n", 1, {LoadedOneAndOne}, 8},
        ParseCase{"SpaceBeforeGreater", Join(Replace(3, {"<DESIGNSET NAME=\"Main\" >"}), "\n"), 0, {PermanentError}, 3},
        ParseCase{"SpaceBeforeEquals", Join(Replace(3, {"<DESIGNSET NAME =\"Main\">"}), "\n"), 0, {PermanentError}, 3},
        ParseCase{"SpaceAfterEquals", Join(Replace(3, {"<DESIGNSET NAME= \"Main\">"}), "\n"), 0, {PermanentError}, 3},
        ParseCase{"SingleQuotes", Join(Replace(3, {"<DESIGNSET NAME='Main'>"}), "\n"), 0, {PermanentError}, 3},
        ParseCase{"TagRunsOnToNextLine",
                  Join(Replace(4, {"<DESIGNELEMENT NAME=\"Orders\"", "  TYPE=\"FORM\">"}), "\n"), 0,
                  {PermanentError}, 4},
        ParseCase{"TabAfterTagName", Join(Replace(3, {"<DESIGNSET\tNAME=\"Main\">"}), "\n"), 0, {PermanentError}, 3},
        ParseCase{"TabsBeforeATagAreDropped", Join(Replace(3, {"\t\t<DESIGNSET NAME=\"Main\">"}), "\n"), 1,
                  {LoadedOneAndOne}, 8},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF" + Join(Base, "\n"), 0, {ManifestMissing}, 1},
        ParseCase{"ZeroByteAfterLineEndIsDropped", Join(Lines(Base.begin(), Base.begin() + 3), "\n") +
                                                       std::string(1, '\0') +
                                                       Join(Lines(Base.begin() + 3, Base.end()), "\n"),
                  1, {LoadedOneAndOne}, 8},
        ParseCase{"TextEndsAfterTheElementLine", Join(Lines(Base.begin(), Base.begin() + 4), "\n"), 0, {UrlMissing},
                  4},
        ParseCase{"TextEndsAfterTheUrl", Join(Lines(Base.begin(), Base.begin() + 5), "\n"), 0, {ElementCloseMissing},
                  5},
        ParseCase{"TextEndsInsideASet", Join(Lines(Base.begin(), Base.begin() + 6), "\n"), 0, {SetCloseMissing}, 6},
        ParseCase{"ZeroByteInsideASetEndsTheText",
                  Join(Replace(4, {"<DESIGNELEMENT NAME=\"Or" + std::string(1, '\0') + "ders\" TYPE=\"FORM\">"}),
                       "\n"),
                  0, {SetCloseMissing}, 3},
        ParseCase{"ClosingSetWithoutGreater", Join(Replace(7, {"</DESIGNSET"}), "\n"), 1, {LoadedOneAndOne}, 8},
        ParseCase{"ClosingSetFollowedByText", Join(Replace(7, {"</designset> end of Main"}), "\n"), 1,
                  {LoadedOneAndOne}, 8},
        ParseCase{"CommentBetweenElementAndUrl", Join(Insert(5, {"<!-- the order form -->"}), "\n"), 1,
                  {LoadedOneAndOne}, 9},
        ParseCase{"CommentOverTwoLines", Join(Insert(2, {"<!-- written by", "   the publisher -->"}), "\n"), 0,
                  {ManifestMissing}, 3},
        ParseCase{"UrlOnTheElementLine",
                  Join(Replace(4, {"<DESIGNELEMENT NAME=\"Orders\" TYPE=\"FORM\">http://x/a.dxl</DESIGNELEMENT>"},
                               Replace(5, {}, Replace(6, {}))),
                       "\n"),
                  0, {UrlMissing}, 5},
        ParseCase{"EmptySet", Join(Replace(4, {}, Replace(5, {}, Replace(6, {}))), "\n"), 0, {EmptySet}, 4},
        ParseCase{"SecondOpeningManifest", Join(Insert(3, {"<DESIGNMANIFEST NAME=\"Other\" VERSION=\"2\">"}), "\n"),
                  0, {SetMissing}, 3},
        ParseCase{"NoSets", Join({Base[0], Base[1], Base[7]}, "\n"), 0, {NoSets}, 3},
        ParseCase{"TextEndsAfterTheOpeningLine", Join({Base[0], Base[1]}, "\n") + "\n", 0, {NoSets}, 2},
        ParseCase{"ManifestLineMissing", Join(Replace(2, {}), "\n"), 0, {ManifestMissing}, 2},
        ParseCase{"UrlLineMissing", Join(Replace(5, {}), "\n"), 0, {UrlMissing}, 5},
        ParseCase{"ElementCloseMissing", Join(Replace(6, {}), "\n"), 0, {ElementCloseMissing}, 6},
        ParseCase{"SetCloseMissing", Join(Replace(7, {}), "\n"), 0, {SetCloseMissing}, 7},
        ParseCase{"TypeForms", Join(Replace(4, {"<DESIGNELEMENT NAME=\"Orders\" TYPE=\"FORMS\">"}), "\n"), 0,
                  {PermanentError}, 4},
        ParseCase{"TypeEmpty", Join(Replace(4, {"<DESIGNELEMENT NAME=\"Orders\" TYPE=\"\">"}), "\n"), 0,
                  {PermanentError}, 4},
        ParseCase{"TypeOnASet", Join(Replace(3, {"<DESIGNSET NAME=\"Main\" TYPE=\"VIEWS\">"}), "\n"), 0,
                  {PermanentError}, 3},
        ParseCase{"OnlyDeclarationsAndComments", "<?xml version=\"1.0\"?>\n<!-- nothing yet -->\n", 0,
                  {NoOpeningLine}, 2},
        ParseCase{"NoLineEndAtAll", Base[1], 0, {NoOpeningLine}, 0},
        ParseCase{"EmptyText", "", 0, {NoOpeningLine}, 0},
        ParseCase{"LineOf259Bytes", Join(Replace(4, {ElementLineOf(259)}), "\n"), 1, {LoadedOneAndOne}, 8},
        ParseCase{"ControlBytesDoNotCountInALine",
                  Join(Replace(4, {"\t\x01" + ElementLineOf(259) + "\x7"}), "\n"), 1, {LoadedOneAndOne}, 8},
        ParseCase{"LineOf260Bytes", Join(Replace(4, {ElementLineOf(260)}), "\n"), 0,
                  {"KVR5527E: A Design Manifest line is longer than 259 bytes.", PermanentError}, 4},
        // The text is scanned in windows of 64 KiB: a line may run over one,
        // and a zero byte after a line end may come after several.
        ParseCase{"LineOverAScanWindow", Join(Replace(4, {ElementLineOf(70000)}), "\n"), 0,
                  {"KVR5527E: A Design Manifest line is longer than 259 bytes.", PermanentError}, 4},
        ParseCase{"ZeroByteAfterLineEndPastScanWindows",
                  Join(Lines(7000, "<!-- x -->"), "\n") + Join(Lines(Base.begin(), Base.begin() + 3), "\n") +
                      std::string(1, '\0') + Join(Lines(Base.begin() + 3, Base.end()), "\n"),
                  1, {LoadedOneAndOne}, 7008},
        ParseCase{"NameOver59", Join(Replace(3, {"<DESIGNSET NAME=\"" + std::string(60, 'N') + "\">"}), "\n"), 0,
                  {"KVR5528E: A Design Manifest line holds a NAME value longer than 59 characters.", PermanentError},
                  3},
        ParseCase{"VersionOver29",
                  Join(Replace(2, {"<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"" + std::string(30, '1') + "\">"}), "\n"),
                  0,
                  {"KVR5528E: A Design Manifest line holds a VERSION value longer than 29 characters.",
                   PermanentError},
                  2},
        ParseCase{"UnidOver32",
                  Join(Replace(4, {"<DESIGNELEMENT NAME=\"Orders\" UNID=\"" + std::string(33, 'A') + "\">"}), "\n"), 0,
                  {"KVR5528E: A Design Manifest line holds a UNID value longer than 32 characters.", PermanentError},
                  4},
        ParseCase{"UrlOver255", Join(Replace(5, {"http://example.test/" + std::string(236, 'u')}), "\n"), 0,
                  {"KVR5528E: A Design Manifest line holds a URL longer than 255 characters.", PermanentError}, 5}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.Name); });

TEST(ManifestParser, BuildsTheRecordsWithTheirValues) {
  ManifestTestEnvironment env;
  DesignManager& manager = env.Manager();
  Parsed parsed = Parse(env,
      "<DESIGNMANIFEST NAME=\"Sales App\" VERSION=\"2.0rc1\">\r\n"
      "<DESIGNSET NAME=\"Main\">\r\n"
      "<DESIGNELEMENT NAME=\"Orders|Ord\" TYPE=\"Form\" UNID=\"00112233445566778899aabbccddeeff\" SIGN=\"1\">\r\n"
      "  http://example.test/orders.dxl  \r\n"
      "</DESIGNELEMENT>\r\n"
      "<DESIGNELEMENT NAME=\"Everything\" REQUNIDMATCH=\"1\">\r\n"
      "file://designs/all.dxl\r\n"
      "</DESIGNELEMENT>\r\n"
      "</DESIGNSET>\r\n"
      "<DESIGNSET NAME=\"Extras\">\r\n"
      "<DESIGNELEMENT NAME=\"Icon\" TYPE=\"DBICON\">\r\n"
      "#101\r\n"
      "</DESIGNELEMENT>\r\n"
      "</DESIGNSET>\r\n"
      "</DESIGNMANIFEST>\r\n");
  ASSERT_EQ(parsed.Result, 1);
  EXPECT_EQ(parsed.Logged, Lines{"KVR5517I: The Design Manifest has been loaded with 2 sets and 3 elements."});

  const DesignManifest* manifest = manager.Manifest();
  ASSERT_NE(manifest, nullptr);
  EXPECT_STREQ(manifest->Name, "Sales App");
  EXPECT_STREQ(manifest->Version, "2.0RC1");
  ASSERT_EQ(manifest->Sets.size(), 2u);

  const DesignSet& main = manifest->Sets[0];
  EXPECT_STREQ(main.Name, "Main");
  ASSERT_EQ(main.Elements.size(), 2u);
  const DesignElement& orders = main.Elements[0];
  EXPECT_STREQ(orders.Name, "Orders|Ord");
  EXPECT_EQ(orders.Type, ElementType::Form);
  EXPECT_STREQ(orders.Unid, "00112233445566778899AABBCCDDEEFF");
  EXPECT_STREQ(orders.Url, "http://example.test/orders.dxl  ");
  EXPECT_EQ(orders.Options, ElementOptionSign);
  const DesignElement& everything = main.Elements[1];
  EXPECT_EQ(everything.Type, ElementType::None);
  EXPECT_STREQ(everything.Unid, "");
  EXPECT_EQ(everything.Options, ElementOptionRequireUnidMatch);

  const DesignSet& extras = manifest->Sets[1];
  EXPECT_STREQ(extras.Name, "Extras");
  ASSERT_EQ(extras.Elements.size(), 1u);
  EXPECT_EQ(extras.Elements[0].Type, ElementType::DbIcon);
  EXPECT_STREQ(extras.Elements[0].Url, "#101");
}

// A control byte anywhere in a line, on either side of the blocks the text
// is scanned in, is dropped: the manifest and the lines are those without it.
TEST(ManifestParser, ControlBytesAtAnyOffsetOfALineAreDropped) {
  const std::string line = Base[3];
  for (size_t offset = 0; offset <= line.size(); ++offset) {
    for (char control : {'\x01', '\t', '\x1F'}) {
      ManifestTestEnvironment env;
      std::string marked = line.substr(0, offset) + control + line.substr(offset);
      Parsed parsed = Parse(env, Join(Replace(4, {marked}), "\n"));
      ASSERT_EQ(parsed.Result, 1) << offset;
      EXPECT_EQ(parsed.Logged, Lines{LoadedOneAndOne}) << offset;
      const DesignElement& element = env.Manager().Manifest()->Sets[0].Elements[0];
      EXPECT_STREQ(element.Name, "Orders") << offset;
      EXPECT_EQ(element.Type, ElementType::Form) << offset;
      EXPECT_STREQ(element.Url, "http://example.test/orders.dxl") << offset;
    }
  }
}

TEST(ManifestParser, AnUnfinishedTextFailsRatherThanDropTheOpenElement) {
  ManifestTestEnvironment env;
  // The second element never gets its closing line: applying the first
  // alone would lose it without a word.
  Parsed parsed = Parse(env, Join({Base[1], Base[2], Base[3], Base[4], Base[5],
                                      "<DESIGNELEMENT NAME=\"Open\" TYPE=\"VIEW\">", "http://example.test/open.dxl"},
                                     "\n"));
  EXPECT_EQ(parsed.Result, 0);
  EXPECT_EQ(parsed.Logged, Lines{ElementCloseMissing});
  EXPECT_EQ(env.Manager().LastParsedLine(), 7);
}

TEST(ManifestParser, WithoutALineEndAfterTheClosingTagEverySetIsKept) {
  ManifestTestEnvironment env;
  DesignManager& manager = env.Manager();
  Parsed parsed = Parse(env, Join(Base, "\r\n", false));
  ASSERT_EQ(parsed.Result, 1);
  ASSERT_NE(manager.Manifest(), nullptr);
  ASSERT_FALSE(manager.Manifest()->Sets.empty());
  EXPECT_FALSE(manager.Manifest()->Sets[0].Elements.empty());
}

TEST(ManifestParser, ListsKeepTheFirst256AndCountEveryOneRead) {
  std::string element = "<DESIGNELEMENT NAME=\"E\" TYPE=\"PAGE\">\nhttp://example.test/e.dxl\n</DESIGNELEMENT>\n";
  std::string text = "<DESIGNMANIFEST NAME=\"Big\" VERSION=\"1\">\n";
  for (int set = 1; set <= 257; ++set) {
    text += "<DESIGNSET NAME=\"S" + std::to_string(set) + "\">\n" + element + "</DESIGNSET>\n";
  }
  text += "<DESIGNSET NAME=\"Wide\">\n";
  for (int i = 0; i < 257; ++i) text += element;
  text += "</DESIGNSET>\n</DESIGNMANIFEST>\n";

  ManifestTestEnvironment env;
  DesignManager& manager = env.Manager();
  Parsed parsed = Parse(env, text);
  ASSERT_EQ(parsed.Result, 1);
  EXPECT_EQ(parsed.Logged, Lines{"KVR5517I: The Design Manifest has been loaded with 258 sets and 514 elements."});
  const DesignManifest& manifest = *manager.Manifest();
  ASSERT_EQ(manifest.Sets.size(), 256u);
  EXPECT_STREQ(manifest.Sets[255].Name, "S256");
  for (const DesignSet& set : manifest.Sets) {
    EXPECT_STRNE(set.Name, "S257");
    EXPECT_STRNE(set.Name, "Wide");
  }
}

TEST(ManifestParser, ASetKeepsAtMost256Elements) {
  std::string text = "<DESIGNMANIFEST NAME=\"Big\" VERSION=\"1\">\n<DESIGNSET NAME=\"Wide\">\n";
  for (int i = 1; i <= 257; ++i) {
    text += "<DESIGNELEMENT NAME=\"E" + std::to_string(i) + "\">\nhttp://example.test/e.dxl\n</DESIGNELEMENT>\n";
  }
  text += "</DESIGNSET>\n</DESIGNMANIFEST>\n";
  ManifestTestEnvironment env;
  DesignManager& manager = env.Manager();
  Parsed parsed = Parse(env, text);
  ASSERT_EQ(parsed.Result, 1);
  const DesignSet& set = manager.Manifest()->Sets[0];
  ASSERT_EQ(set.Elements.size(), 256u);
  EXPECT_STREQ(set.Elements[255].Name, "E256");
  EXPECT_EQ(parsed.Logged, Lines{"KVR5517I: The Design Manifest has been loaded with 1 sets and 257 elements."});
}

struct LevelCase {
  const char* Name;
  int32_t Level;
  int32_t Filter;
  Lines Expected;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.Name; }

class ManifestTraceLines : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ManifestTraceLines, FollowTheLevelAndTheTraceFilter) {
  const LevelCase& c = GetParam();
  ManifestTestEnvironment env(c.Level, c.Filter);
  Parsed parsed = Parse(env,
      "<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"1.2b\">\n"
      "<DESIGNSET NAME=\"Main\">\n"
      "<DESIGNELEMENT NAME=\"Orders\" TYPE=\"VIEW\" UNID=\"0123456789abcdef0123456789abcdef\" SIGN=\"1\" "
      "REQUNIDMATCH=\"1\">\n"
      "http://example.test/100%.dxl\n"
      "</DESIGNELEMENT>\n"
      "</DESIGNSET>\n"
      "</DESIGNMANIFEST>\n");
  ASSERT_EQ(parsed.Result, 1);
  EXPECT_EQ(parsed.Logged, c.Expected);
}

const Lines VerboseLines = {
    "KVR5505T: Parsing '<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"1.2b\">' at state: 1.",
    "KVR5505T: Parsing '<DESIGNSET NAME=\"Main\">' at state: 2.",
    "KVR5505T: Parsing '<DESIGNELEMENT NAME=\"Orders\" TYPE=\"VIEW\" UNID=\"0123456789abcdef0123456789abcdef\" "
    "SIGN=\"1\" REQUNIDMATCH=\"1\">' at state: 3.",
    "KVR5505T: Parsing 'http://example.test/100 .dxl' at state: 4.",
    "KVR5505T: Parsing '</DESIGNELEMENT>' at state: 5.",
    "KVR5505T: Parsing '</DESIGNSET>' at state: 3.",
    "KVR5505T: Parsing '</DESIGNMANIFEST>' at state: 2.",
    "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.",
};

TEST(ManifestParser, AUrlLineShowsItsPasswordMasked) {
  ManifestTestEnvironment env(LogLevel::Verbose);
  Parsed parsed = Parse(env,
      "<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"1\">\n<DESIGNSET NAME=\"Main\">\n<DESIGNELEMENT NAME=\"Orders\">\n"
      "https://publisher:Pa55word@example.test/orders.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n");
  ASSERT_EQ(parsed.Result, 1);
  ASSERT_GE(parsed.Logged.size(), 4u);
  EXPECT_EQ(parsed.Logged[3], "KVR5505T: Parsing 'https://publisher:***@example.test/orders.dxl' at state: 4.");
  // The element keeps the URL as written.
  EXPECT_STREQ(env.Manager().Manifest()->Sets[0].Elements[0].Url,
               "https://publisher:Pa55word@example.test/orders.dxl");
}

const Lines TraceLines = {
    "KVR5505T: Parsing '<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"1.2b\">' at state: 1.",
    "KVR5518T: Element: Sales of type: 1 has been parsed. (24)",
    "KVR5505T: Parsing '<DESIGNSET NAME=\"Main\">' at state: 2.",
    "KVR5518T: Element: Main of type: 2 has been parsed. (24)",
    "KVR5505T: Parsing '<DESIGNELEMENT NAME=\"Orders\" TYPE=\"VIEW\" UNID=\"0123456789abcdef0123456789abcdef\" "
    "SIGN=\"1\" REQUNIDMATCH=\"1\">' at state: 3.",
    "KVR5518T: Element: Orders of type: 3 has been parsed. (24)",
    "KVR5621T: Manifest Line: Name 'Orders', Type 2, UNID '0123456789ABCDEF0123456789ABCDEF', Options 0003. (24)",
    "KVR5505T: Parsing 'http://example.test/100 .dxl' at state: 4.",
    "KVR5518T: Element:  of type: 7 has been parsed. (24)",
    "KVR5505T: Parsing '</DESIGNELEMENT>' at state: 5.",
    "KVR5518T: Element:  of type: 6 has been parsed. (24)",
    "KVR5505T: Parsing '</DESIGNSET>' at state: 3.",
    "KVR5518T: Element:  of type: 5 has been parsed. (24)",
    "KVR5505T: Parsing '</DESIGNMANIFEST>' at state: 2.",
    "KVR5518T: Element:  of type: 4 has been parsed. (24)",
    "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.",
};

INSTANTIATE_TEST_SUITE_P(Levels, ManifestTraceLines,
                         ::testing::Values(LevelCase{"Normal", LogLevel::Normal, 0, {LoadedOneAndOne}},
                                           LevelCase{"Verbose", LogLevel::Verbose, 0, VerboseLines},
                                           LevelCase{"Trace", LogLevel::Trace, 0, TraceLines},
                                           LevelCase{"DebugFilter24", LogLevel::Debug, 24, TraceLines},
                                           LevelCase{"TraceFilter20", LogLevel::Trace, 20, VerboseLines}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.Name); });

}  // namespace

// Hostile input that once cost memory or time without a bound: a manifest
// that never ends and great elements signed under an address-space limit
// (a failed allocation aborted the run; recording the import of a note of
// many items of 64 KiB read it whole, and its save copied it twice), items
// near the text limit, and start tags with attributes or namespace
// declarations by the hundred thousand. Each row is one run with its exit
// code, its lines (all of them where the run is deterministic, else its key
// lines in order), texts no line may hold, and bounds on its time and peak
// memory; a row's check then runs what else it bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/hostile/HostileBed.h"
#include "tests/hostile/HostileLines.h"

namespace {

using Lines = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' shadow memory does not fit an address-space limit.
constexpr bool AddressLimitWorks = false;
#else
constexpr bool AddressLimitWorks = true;
#endif

const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
const char* const Build = "KVR5556I: Current Domino build number is 400.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const Applied = "QMB0034I: The database design has been applied to the database.";

// The address space the rows with a limit run in, as the faults were seen.
constexpr size_t AddressSpaceMegabytes = 400;

std::string OneElementManifest(const std::string& name, const std::string& url) {
  return "<DESIGNMANIFEST NAME=\"Bounds\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n<DESIGNELEMENT NAME=\"" + name +
         "\" TYPE=\"FORM\">\n" + url + "\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n";
}

// A form of 24 items of 9,900,000 bytes of text each, near the importer's
// limit of 10,000,000: an element of 238 MB, and a manifest for it.
constexpr int GreatItems = 24;
constexpr size_t GreatItemBytes = 9900000;

void PublishGreatElement(HostileBed& bed) {
  std::ofstream out(bed.Site() + "/great.dxl", std::ios::binary);
  out << "<?xml version='1.0' encoding='UTF-8'?>\n<form name='Great'>";
  for (int i = 0; i < GreatItems; ++i) {
    out << "<item name='Body" << i << "'><text>" << std::string(GreatItemBytes, static_cast<char>('a' + i % 26))
        << "</text></item>";
  }
  out << "</form>\n";
  bed.Publish("great.xml", OneElementManifest("Great", "@BASE@/great.dxl"));
}

// The bench's great element in small: a form of 1,024 items of 64 KiB of
// DXL, base64 raw data and text in turn, every value short of the length
// above which an open note leaves a value in the store; 64 MiB, and a
// manifest for it.
constexpr int ManyItems = 1024;
constexpr size_t ManyItemBytes = 64u << 10;

void PublishManyItemsElement(HostileBed& bed) {
  std::ofstream out(bed.Site() + "/many.dxl", std::ios::binary);
  std::string raw;
  while (raw.size() < ManyItemBytes) raw += "QUJD";
  const std::string text(ManyItemBytes, 't');
  out << "<?xml version='1.0' encoding='UTF-8'?>\n<form name='Many'>\n";
  for (int i = 0; i < ManyItems; ++i) {
    if (i % 2 == 0)
      out << "<item name='Raw" << i << "'><rawitemdata type='0001'>" << raw << "</rawitemdata></item>\n";
    else
      out << "<item name='Text" << i << "'><text>" << text << "</text></item>\n";
  }
  out << "</form>\n";
  bed.Publish("many.xml", OneElementManifest("Many", "@BASE@/many.dxl"));
}

// A form whose one item tag carries count attributes, or namespace declarations.
void PublishWideTag(HostileBed& bed, int count, bool declarations) {
  std::string tag = "<item name='Body'";
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    tag += declarations ? " xmlns:n" + n + "='urn:n" + n + "'" : " a" + n + "='v'";
  }
  bed.PublishRaw("wide.dxl", "<form name='Wide'>" + tag + "><text>x</text></item></form>\n");
  bed.Publish("wide.xml", OneElementManifest("Wide", "@BASE@/wide.dxl"));
}

// The lines of a run of wide.xml whose import refused the document with error.
Lines WideTagRefused(const std::string& error) {
  return {Starting,
          Build,
          "KVR5506I: Design Manager is loading the manifest (@BASE@/wide.xml).",
          "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.",
          "QMB0033I: Loading database design elements from the Internet, please wait.....",
          "KVR5611W: Design element 'Wide' was not found using design collection search of 1 docs.",
          "KVR5525E: DXLImport of Design Element 'Wide' failed.",
          "API ERROR: LCL (0x0D02 - PKG_VIEW_ERR+2), means: The DXL input is not a readable XML document",
          error,
          "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
          "QMB0035E: Errors were experienced while loading designs, database design is incomplete.",
          "KVR5544I: Design Manager completed, 1 Design Sets were applied, 0 Design Elements were added and 0 were "
          "skipped.",
          "QMB0039I: The database 'w.nsf' has been built on 'Local'.",
          Completed};
}

struct Row {
  const char* Name;
  std::function<void(HostileBed&)> Prepare;
  std::vector<std::string> Arguments;
  int Exit;
  Lines Expected;  // every line of the run, or with Partial the key lines in order
  bool Partial = false;
  size_t AddressSpace = 0;  // megabytes, 0 for none
  int MaxSeconds = 60;      // a hang guard, with room for a loaded machine
  long MaxMegabytes = 64;
  // What else the row bounds, given the run.
  std::function<void(HostileBed&, const BedRun&)> Check = nullptr;
};

void ExpectPeakWithin(const BedRun& run, long megabytes, const char* what) {
  EXPECT_LE(run.PeakMegabytes, megabytes * MemoryScale) << "peak memory of " << what;
}

// A database g.nsf holding a great element, signed, of that name and number
// of items, which the manifest named brought in: the run without -S peaks
// as high within 10%, and verify and notes stay within 64 MB.
void CheckGreatSignedDatabase(HostileBed& bed, const BedRun& signedRun, const std::string& element, int items,
                              const std::string& manifest) {
  BedRun plain = bed.Run({"tesseld", "Local", "plain.nsf", "@BASE@/" + manifest});
  ASSERT_EQ(plain.ExitCode, 0);
  EXPECT_LE(signedRun.PeakMegabytes * 10, plain.PeakMegabytes * 11)
      << "signed " << signedRun.PeakMegabytes << " MB, without signing " << plain.PeakMegabytes << " MB";
  ExpectPeakWithin(plain, 64, "the run without signing");

  BedRun verify = bed.Run({"tesseldb", "verify", "g.nsf"});
  EXPECT_EQ(verify.ExitCode, 0);
  EXPECT_EQ(verify.Lines, Lines{"g.nsf: 4 notes, 2 signed, 0 problems"});
  ExpectPeakWithin(verify, 64, "verify");
  BedRun notes = bed.Run({"tesseldb", "notes", "g.nsf"});
  EXPECT_EQ(notes.ExitCode, 0);
  const std::string great = " " + std::to_string(items + 7) + "  " + element + " [CN=Hostile User/O=Quorvane]";
  EXPECT_TRUE(std::any_of(notes.Lines.begin(), notes.Lines.end(),
                          [&](const std::string& line) { return line.find(great) != std::string::npos; }))
      << Show(notes.Lines);
  ExpectPeakWithin(notes, 64, "notes");
}

// A manifest of 66,000,000 bytes of comments, under the load's limit.
void PublishHugeManifest(HostileBed& bed) {
  std::ofstream out(bed.Site() + "/huge.xml", std::ios::binary);
  const std::string lines = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<!-- x -->\n";
    return text;
  }();
  for (int i = 0; i < 60; ++i) out << lines;
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // The load's block, the file's length in one piece, cannot be had in
      // so little room (the run itself starts in about 60 MB): the engine's
      // allocation fails, and the loader reports it as a failed call.
      {"ManifestPastATightAddressSpaceLimit", PublishHugeManifest,
       {"tesseld", "Local", "m.nsf", "file://@ROOT@/site/huge.xml"},
       16,
       {"KVR5506I: Design Manager is loading the manifest (file://@ROOT@/site/huge.xml).",
        "API ERROR: LCL (0x0260 - PKG_NSF+96), means: Not enough memory is available to complete the operation",
        "KVR5503E: Unable to locate the DesignManifest resource in this executable.",
        "QMB0032E: Unable to load the design manifest, processing abandoned."},
       true,
       100},
      {"ManifestThatNeverEndsUnderAnAddressSpaceLimit", nullptr,
       {"tesseld", "Local", "m.nsf", "@HOST@/bytes/1000000000000"},
       16,
       {Starting, Build, "KVR5506I: Design Manager is loading the manifest (@HOST@/bytes/1000000000000).",
        "KVR7080E: Resource source '@HOST@/bytes/1000000000000' is larger than 67108864 bytes, the most "
        "that is loaded whole.",
        "KVR5503E: Unable to locate the DesignManifest resource in this executable.",
        "QMB0032E: Unable to load the design manifest, processing abandoned.",
        "KVR5544I: Design Manager completed, 0 Design Sets were applied, 0 Design Elements were added and 0 were "
        "skipped."},
       false,
       AddressSpaceMegabytes,
       60,
       // The block of the load, 64 MiB, and its copy while it grows.
       160},
      {"GreatElementSignedUnderAnAddressSpaceLimit", PublishGreatElement,
       {"tesseld", "Local", "g.nsf", "@BASE@/great.xml", "-S"},
       0,
       {"KVR5568I: Design Element 'Great' completed import process.", Applied, Completed},
       true,
       AddressSpaceMegabytes,
       120,
       64,
       [](HostileBed& bed, const BedRun& run) {
         CheckGreatSignedDatabase(bed, run, "Great", GreatItems, "great.xml");
       }},
      // The shape of the bench's great element: the import's record (and
      // verify) read every value of the note and the record's save copied
      // them twice, about 200 MB for this one.
      {"ManyItemsOfSixtyFourKilobytesSignedUnderAnAddressSpaceLimit", PublishManyItemsElement,
       {"tesseld", "Local", "g.nsf", "@BASE@/many.xml", "-S"},
       0,
       {"KVR5568I: Design Element 'Many' completed import process.", Applied, Completed},
       true,
       AddressSpaceMegabytes,
       60,
       64,
       [](HostileBed& bed, const BedRun& run) { CheckGreatSignedDatabase(bed, run, "Many", ManyItems, "many.xml"); }},
      {"TagWithAHundredThousandAttributes", [](HostileBed& bed) { PublishWideTag(bed, 100000, false); },
       {"tesseld", "Local", "w.nsf", "@BASE@/wide.xml"},
       8,
       WideTagRefused("Error at line 1, column 2226: a start tag with more than 256 attributes is not accepted"),
       false,
       0,
       // The parser took 23 s of processor time over such a tag.
       10},
      {"TagWithAHundredThousandNamespaceDeclarations", [](HostileBed& bed) { PublishWideTag(bed, 100000, true); },
       {"tesseld", "Local", "w.nsf", "@BASE@/wide.xml"},
       8,
       WideTagRefused(
           "Error at line 1, column 346: a start tag with more than 16 namespace declarations is not accepted"),
       false,
       0,
       10},
  };
  return rows;
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class HostileBounds : public testing::TestWithParam<Row> {};

TEST_P(HostileBounds, EndsWithAClearMessageWithinItsBounds) {
  const Row& row = GetParam();
  if (row.AddressSpace != 0 && !AddressLimitWorks) GTEST_SKIP() << "no address-space limit under the sanitizers";
  HostileBed bed;
  ASSERT_TRUE(bed.Ready()) << "the bed could not be made";
  if (row.Prepare) row.Prepare(bed);

  BedRun run = bed.Run(row.Arguments, {}, row.MaxSeconds, row.AddressSpace);

  RecordProperty("PeakMegabytes", std::to_string(run.PeakMegabytes));
  RecordProperty("Seconds", std::to_string(run.Seconds));
  ASSERT_FALSE(run.TimedOut) << "the run did not end within " << row.MaxSeconds << " s\n" << Show(run.Lines);
  EXPECT_EQ(run.ExitCode, row.Exit) << Show(run.Lines);
  Lines expected;
  for (const std::string& line : row.Expected) expected.push_back(bed.Expand(line));
  if (!row.Partial) {
    EXPECT_EQ(Show(run.Lines), Show(expected));
  } else {
    ExpectInOrder(run.Lines, expected);
    if (testing::Test::HasFatalFailure()) return;
  }
  ExpectPeakWithin(run, row.MaxMegabytes, "the run");
  if (row.Check) row.Check(bed, run);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileBounds, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

}  // namespace

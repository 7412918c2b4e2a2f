// Sources that would hold a run without end or pass a broken download off
// as whole: a server sending a trickle, a file source that is a FIFO, a
// device or a directory, an https listener that never answers, a URL
// without a host and an element cut short of its length. Each row is one
// run of the real tesseld with its exit code, its lines (all of them where
// the run is deterministic, otherwise its key lines in order) and bounds on
// its time and peak memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/hostile/HostileBed.h"
#include "tests/hostile/HostileLines.h"
#include "tests/support/FullListener.h"

namespace {

using Lines = std::vector<std::string>;


const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
const char* const Build = "KVR5556I: Current Domino build number is 400.";
const char* const Loaded = "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.";
const char* const Loading = "QMB0033I: Loading database design elements from the Internet, please wait.....";
const char* const NotLocated = "KVR5503E: Unable to locate the DesignManifest resource in this executable.";
const char* const Abandoned = "QMB0032E: Unable to load the design manifest, processing abandoned.";
const char* const NothingApplied =
    "KVR5544I: Design Manager completed, 0 Design Sets were applied, 0 Design Elements were added and 0 were skipped.";
const char* const Incomplete =
    "QMB0035E: Errors were experienced while loading designs, database design is incomplete.";
const char* const OneSetNoElement =
    "KVR5544I: Design Manager completed, 1 Design Sets were applied, 0 Design Elements were added and 0 were skipped.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const TimedOut = "KVR0022E: Platform API Error: 0x2EE2 - The operation timed out\r";
const char* const NoData = "KVR7033E: Unable to determine if data is available in response to a http request.";

const char* const Form =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<form name=\"Order\"><item name=\"Body\"><text>An order.</text></item></form>\n";

// A listener whose queue is full: nothing that connects to it is ever answered.
const FullListener& Unanswering() {
  static const FullListener listener;
  return listener;
}

std::string Manifest(const std::string& url) {
  return "<DESIGNMANIFEST NAME=\"Bounds\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n"
         "<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\">\n" +
         url + "\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n";
}

// The manifest m.xml of one element whose DXL comes from url.
std::function<void(HostileBed&)> ElementFrom(const std::string& url) {
  return [url](HostileBed& bed) {
    bed.Publish("form.dxl", Form);
    bed.Publish("m.xml", Manifest(url));
  };
}

void MakeFifo(HostileBed& bed) { ASSERT_EQ(0, mkfifo((bed.Root() + "/fifo").c_str(), 0600)); }

// A run whose manifest is not loaded: these lines after the loading line.
Lines ManifestRefused(const std::string& source, const Lines& middle) {
  Lines lines = {Starting, Build, "KVR5506I: Design Manager is loading the manifest (" + source + ")."};
  lines.insert(lines.end(), middle.begin(), middle.end());
  lines.insert(lines.end(), {NotLocated, Abandoned, NothingApplied});
  return lines;
}

// A creating run of m.xml whose one element fails with these lines.
Lines ElementFailed(const Lines& middle, const std::string& manifest = "@BASE@/m.xml") {
  Lines lines = {Starting, Build, "KVR5506I: Design Manager is loading the manifest (" + manifest + ").", Loaded, Loading,
                 "KVR5611W: Design element 'Order' was not found using design collection search of 1 docs."};
  lines.insert(lines.end(), middle.begin(), middle.end());
  lines.insert(lines.end(),
               {Incomplete, OneSetNoElement, "QMB0039I: The database 'b.nsf' has been built on 'Local'.", Completed});
  return lines;
}

// A manifest loaded from a file, which may name file sources (one from the
// web may not).
const char* const FileManifest = "file://@ROOT@/site/m.xml";

// The importer finds no document in an input that ended at once.
const Lines NoDocument = {
    "KVR5525E: DXLImport of Design Element 'Order' failed.",
    "API ERROR: LCL (0x0D02 - PKG_VIEW_ERR+2), means: The DXL input is not a readable XML document",
    "Error at line 1, column 1: the input is empty",
    "Imported 0 notes (0 replaced), 1 errors, 0 warnings."};

Lines Then(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The element's form did not stay in the database.
void VerifyNoForm(HostileBed& bed) {
  BedRun notes = bed.Run({"tesseldb", "notes", "b.nsf"});
  ASSERT_EQ(notes.ExitCode, 0);
  for (const std::string& line : notes.Lines) EXPECT_EQ(line.find("Order"), std::string::npos) << line;
}

struct Row {
  const char* Name;
  std::function<void(HostileBed&)> Prepare;
  std::vector<std::string> Arguments;  // @UNANSWERING@ stands for the port of a listener that never answers
  std::vector<std::string> Environment;
  int Exit;
  Lines Expected;  // every line of the run, or with Partial the key lines in order
  bool Partial = false;
  std::function<void(HostileBed&)> Verify = nullptr;
  int MaxSeconds = 30;  // a hang guard: each run ends in a few seconds
  long MaxMegabytes = 64;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // ---- a server that sends a trickle: one byte every 500 ms, never idle for the 700 ms time-out ----
      {"ManifestSentOneByteEveryHalfSecond", nullptr,
       {"tesseld", "Local", "b.nsf", "@HOST@/slow/100000/1/500"},
       {"TESSELD_HTTP_TIMEOUT_MS=700"},
       16,
       {NoData, TimedOut, ".", NotLocated, Abandoned},
       true},
      {"ElementSentOneByteEveryHalfSecond", ElementFrom("@HOST@/slow/100000/1/500"),
       {"tesseld", "Local", "b.nsf", "@BASE@/m.xml"},
       {"TESSELD_HTTP_TIMEOUT_MS=700"},
       8,
       {Loading, NoData, TimedOut, ".", Incomplete, Completed},
       true,
       VerifyNoForm},

      // ---- file sources that are no regular file ----
      {"FifoAsTheManifest", MakeFifo,
       {"tesseld", "Local", "b.nsf", "file://@ROOT@/fifo"},
       {},
       16,
       ManifestRefused("file://@ROOT@/fifo",
                       {"KVR7010E: Unable to open file '@ROOT@/fifo' because: Not a regular file."})},
      {"FifoAsAnElement",
       [](HostileBed& bed) {
         MakeFifo(bed);
         ElementFrom("file://@ROOT@/fifo")(bed);
       },
       {"tesseld", "Local", "b.nsf", FileManifest},
       {},
       8,
       ElementFailed(Then({"KVR7010E: Unable to open file '@ROOT@/fifo' because: Not a regular file."}, NoDocument),
                     FileManifest),
       false,
       VerifyNoForm},
      {"DeviceAsTheManifest", nullptr,
       {"tesseld", "Local", "b.nsf", "file:///dev/zero"},
       {},
       16,
       ManifestRefused("file:///dev/zero", {"KVR7010E: Unable to open file '/dev/zero' because: Not a regular file."})},
      {"DirectoryAsAnElement", ElementFrom("file://@ROOT@/site"),
       {"tesseld", "Local", "b.nsf", FileManifest},
       {},
       8,
       ElementFailed(Then({"KVR7010E: Unable to open file '@ROOT@/site' because: Is a directory."}, NoDocument),
                     FileManifest),
       false,
       VerifyNoForm},

      // ---- a time-out is waited for once, never again through the proxy settings ----
      {"HttpsToAListenerThatNeverAnswers", nullptr,
       {"tesseld", "Local", "b.nsf", "https://127.0.0.1:@UNANSWERING@/m.xml"},
       {"TESSELD_HTTP_TIMEOUT_MS=300"},
       16,
       ManifestRefused("https://127.0.0.1:@UNANSWERING@/m.xml",
                       {"KVR7023E: Unable to send the http request for: /m.xml.", TimedOut, "."})},

      // ---- URLs and bodies that are not what they seem ----
      {"UrlWithoutAHost", nullptr,
       {"tesseld", "Local", "b.nsf", "http:///m.xml"},
       {},
       16,
       ManifestRefused("http:///m.xml", {"KVR7015E: Unable to crack the requested URL: http:///m.xml.",
                                         "KVR0022E: Platform API Error: 0x2EE5 - The URL is invalid\r", "."})},
      // The part that came is the whole document; the 100 bytes announced after it never come.
      {"ElementCutShortOfItsLengthAfterAWholeDocument", ElementFrom("@HOST@/cut-file/100/form.dxl"),
       {"tesseld", "Local", "b.nsf", "@BASE@/m.xml"},
       {},
       8,
       ElementFailed({NoData,
                      "KVR0022E: Platform API Error: 0x2EFE - The connection with the server was reset or "
                      "terminated\r",
                      ".",
                      "KVR5601E: The DXL of Design Element 'Order' could not be read to its end; the element is not "
                      "imported."}),
       false,
       VerifyNoForm},
  };
  return rows;
}

std::string WithListener(std::string text) {
  const std::string key = "@UNANSWERING@";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
    text.replace(at, key.size(), std::to_string(Unanswering().Port()));
  return text;
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class TransferBounds : public testing::TestWithParam<Row> {};

TEST_P(TransferBounds, EndsInBoundedTimeWithAClearMessage) {
  const Row& row = GetParam();
  HostileBed bed;
  ASSERT_TRUE(bed.Ready()) << "the bed could not be made";
  ASSERT_NE(0, Unanswering().Port());
  if (row.Prepare) row.Prepare(bed);
  if (testing::Test::HasFatalFailure()) return;
  std::vector<std::string> arguments;
  for (const std::string& argument : row.Arguments) arguments.push_back(WithListener(argument));

  BedRun run = bed.Run(arguments, row.Environment, row.MaxSeconds);

  RecordProperty("PeakMegabytes", std::to_string(run.PeakMegabytes));
  RecordProperty("Seconds", std::to_string(run.Seconds));
  ASSERT_FALSE(run.TimedOut) << "the run did not end within " << row.MaxSeconds << " s\n" << Show(run.Lines);
  EXPECT_EQ(run.ExitCode, row.Exit) << Show(run.Lines);
  Lines expected;
  for (const std::string& line : row.Expected) expected.push_back(bed.Expand(WithListener(line)));
  if (!row.Partial) {
    EXPECT_EQ(Show(run.Lines), Show(expected));
  } else {
    ExpectInOrder(run.Lines, expected);
    if (testing::Test::HasFatalFailure()) return;
  }
  EXPECT_LE(run.PeakMegabytes, row.MaxMegabytes * MemoryScale) << "peak memory of the run";
  if (row.Verify) row.Verify(bed);
}

INSTANTIATE_TEST_SUITE_P(Table, TransferBounds, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

}  // namespace

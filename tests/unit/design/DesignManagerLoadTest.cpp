// Loading the manifest through the resource loader: from files, file:// URLs
// and http:// URLs, and every way a load fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "tests/support/HttpTestServer.h"
#include "tests/unit/design/ManifestTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

const char* const SalesManifest =
    "<?xml version=\"1.0\"?>\r\n"
    "<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"3.1a\">\r\n"
    "<DESIGNSET NAME=\"Main\">\r\n"
    "<DESIGNELEMENT NAME=\"Orders\" TYPE=\"FORM\" SIGN=\"1\">\r\n"
    "http://example.test/orders.dxl\r\n"
    "</DESIGNELEMENT>\r\n"
    "<DESIGNELEMENT NAME=\"By Date\" TYPE=\"VIEW\">\r\n"
    "http://example.test/bydate.dxl\r\n"
    "</DESIGNELEMENT>\r\n"
    "</DESIGNSET>\r\n"
    "<DESIGNSET NAME=\"Icon\">\r\n"
    "<DESIGNELEMENT NAME=\"Icon\" TYPE=\"DBICON\">\r\n"
    "http://example.test/icon.dxl\r\n"
    "</DESIGNELEMENT>\r\n"
    "</DESIGNSET>\r\n"
    "</DESIGNMANIFEST>\r\n";

const char* const SalesLoaded = "KVR5517I: The Design Manifest has been loaded with 2 sets and 3 elements.";
const char* const NotLocated = "KVR5503E: Unable to locate the DesignManifest resource in this executable.";
const char* const NotParsed = "KVR5504E: Unable to parse the DesignManifest, Design manager is inactive.";

std::string Loading(const std::string& source) {
  return "KVR5506I: Design Manager is loading the manifest (" + source + ").";
}

// A directory of its own for each test, removed afterwards.
class ManifestFiles {
 public:
  ManifestFiles() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/manifest-XXXXXX";
    Dir_ = mkdtemp(pattern.data());
  }
  ~ManifestFiles() { std::filesystem::remove_all(Dir_); }

  // Writes the file; its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = Dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  const std::string& Dir() const { return Dir_; }

 private:
  std::string Dir_;
};

// Loads with the environment's manager: the result and the lines logged.
struct Loaded {
  int Result;
  Lines Logged;
};

Loaded Load(ManifestTestEnvironment& env, const std::string& source) {
  Loaded loaded{-1, {}};
  loaded.Logged = env.Logged([&] { loaded.Result = env.Manager().LoadManifest(source.c_str()); });
  return loaded;
}

// The manifest as text, to compare what different sources gave.
std::string Describe(const DesignManifest* manifest) {
  if (manifest == nullptr) return "(none)";
  std::string text = std::string(manifest->Name) + " " + manifest->Version;
  for (const DesignSet& set : manifest->Sets) {
    text += " [" + std::string(set.Name);
    for (const DesignElement& element : set.Elements) {
      text += " " + std::string(element.Name) + "/" + std::to_string(element.Type) + "/" +
              std::to_string(element.Options) + "/" + element.Url;
    }
    text += "]";
  }
  return text;
}

const char* const SalesDescribed =
    "Sales 3.1A [Main Orders/3/1/http://example.test/orders.dxl By Date/2/0/http://example.test/bydate.dxl]"
    " [Icon Icon/13/0/http://example.test/icon.dxl]";

TEST(DesignManagerLoad, AFileAFileUrlAndAnHttpUrlGiveTheSameManifest) {
  ManifestFiles files;
  files.Write("sales.xml", SalesManifest);
  // A drive letter and a colon name a file; here that is a name relative to the working directory.
  files.Write("s:ales.xml", SalesManifest);
  HttpTestServer server(files.Dir());
  ASSERT_NE(server.Port(), 0);
  std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(files.Dir());

  for (const std::string& source :
       {std::string("s:ales.xml"), "file://" + files.Dir() + "/sales.xml", server.Url("/files/sales.xml")}) {
    ManifestTestEnvironment env;
    Loaded loaded = Load(env, source);
    EXPECT_EQ(loaded.Result, 1) << source;
    EXPECT_EQ(loaded.Logged, (Lines{Loading(source), SalesLoaded})) << source;
    EXPECT_EQ(Describe(env.Manager().Manifest()), SalesDescribed) << source;
    EXPECT_EQ(env.Notes.OpenBlockCount(), 0u) << source;
  }
  std::filesystem::current_path(previous);
}

TEST(DesignManagerLoad, AtVerboseLevelTheSuccessIsReportedWithThePasswordMasked) {
  ManifestFiles files;
  files.Write("sales.xml", SalesManifest);
  HttpTestServer server(files.Dir());
  ASSERT_NE(server.Port(), 0);
  std::string source = "http://publisher:s3cret@127.0.0.1:" + std::to_string(server.Port()) + "/files/sales.xml";
  std::string shown = "http://publisher:***@127.0.0.1:" + std::to_string(server.Port()) + "/files/sales.xml";

  ManifestTestEnvironment env(LogLevel::Verbose);
  Loaded loaded = Load(env, source);
  ASSERT_EQ(loaded.Result, 1);
  ASSERT_GE(loaded.Logged.size(), 3u);
  EXPECT_EQ(loaded.Logged.front(), Loading(shown));
  EXPECT_EQ(loaded.Logged.back(), "KVR5507I: Design Manifest (" + shown + ") has been successfully loaded.");
  for (const std::string& line : loaded.Logged) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST(DesignManagerLoad, AnEmptyFileNeverReachesTheParser) {
  ManifestFiles files;
  std::string source = "file://" + files.Write("empty.xml", "");
  ManifestTestEnvironment env;
  Loaded loaded = Load(env, source);
  EXPECT_EQ(loaded.Result, 0);
  ASSERT_GE(loaded.Logged.size(), 2u);
  EXPECT_EQ(loaded.Logged.front(), Loading(source));
  EXPECT_EQ(loaded.Logged.back(), NotLocated);
  for (const std::string& line : loaded.Logged) EXPECT_EQ(line.find("KVR5509E"), std::string::npos) << line;
  EXPECT_EQ(env.Manager().Manifest(), nullptr);
  EXPECT_EQ(env.Notes.OpenBlockCount(), 0u);
}

TEST(DesignManagerLoad, AMissingFileIsNotLocated) {
  ManifestFiles files;
  std::string source = "file://" + files.Dir() + "/missing.xml";
  ManifestTestEnvironment env;
  Loaded loaded = Load(env, source);
  EXPECT_EQ(loaded.Result, 0);
  EXPECT_EQ(loaded.Logged,
            (Lines{Loading(source),
                   "KVR7010E: Unable to open file '" + files.Dir() + "/missing.xml' because: No such file or directory.",
                   NotLocated}));
}

TEST(DesignManagerLoad, AnUnrecognisedSourceIsNotLocated) {
  ManifestTestEnvironment env;
  Loaded loaded = Load(env, "sales.xml");
  EXPECT_EQ(loaded.Result, 0);
  EXPECT_EQ(loaded.Logged,
            (Lines{Loading("sales.xml"), "KVR7003E: Resource source 'sales.xml' is of an unrecognized or invalid type.",
                   NotLocated}));
}

struct BadTextCase {
  const char* Name;
  const char* Text;
  Lines ParserLines;
};

void PrintTo(const BadTextCase& c, std::ostream* out) { *out << c.Name; }

class DesignManagerBadText : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(DesignManagerBadText, LeavesTheManagerInactiveAndFreesTheText) {
  const BadTextCase& c = GetParam();
  ManifestFiles files;
  std::string source = "file://" + files.Write("bad.xml", c.Text);
  ManifestTestEnvironment env;
  Loaded loaded = Load(env, source);
  EXPECT_EQ(loaded.Result, 0);
  Lines expected = {Loading(source)};
  expected.insert(expected.end(), c.ParserLines.begin(), c.ParserLines.end());
  expected.push_back(NotParsed);
  EXPECT_EQ(loaded.Logged, expected);
  EXPECT_EQ(env.Manager().Manifest(), nullptr);
  EXPECT_EQ(env.Notes.OpenBlockCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DesignManagerBadText,
    ::testing::Values(
        BadTextCase{"BlankLine", "<DESIGNMANIFEST NAME=\"S\" VERSION=\"1\">\r\n\r\n",
                    {"KVR5509E: The Design Manifest line parser could not recognise an XML line."}},
        // What was built before the failing line goes too.
        BadTextCase{"BadSecondSet",
                    "<DESIGNMANIFEST NAME=\"S\" VERSION=\"1\">\n<DESIGNSET NAME=\"A\">\n<DESIGNELEMENT NAME=\"E\">\n"
                    "http://example.test/e.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n<DESIGNSET NAME='B'>\n",
                    {"KVR5508E: The Design Manifest line parser has returned a permanent error."}},
        BadTextCase{"NoOpeningLine", "<?xml version=\"1.0\"?>\n<!-- to come -->\n",
                    {"KVR5529E: The design manifest has no opening DESIGNMANIFEST line."}},
        BadTextCase{"NoLineEndAtAll", "<DESIGNMANIFEST NAME=\"S\" VERSION=\"1\">",
                    {"KVR5529E: The design manifest has no opening DESIGNMANIFEST line."}}),
    [](const ::testing::TestParamInfo<BadTextCase>& info) { return std::string(info.param.Name); });

TEST(DesignManagerLoad, AFailedResizeFreesTheTextAndFails) {
  ManifestFiles files;
  std::string source = "file://" + files.Write("sales.xml", SalesManifest);
  int size = static_cast<int>(std::string(SalesManifest).size());
  ManifestTestEnvironment env;
  env.Notes.FailResizeTo = static_cast<uint32_t>(size + 2);
  Loaded loaded = Load(env, source);
  EXPECT_EQ(loaded.Result, 0);
  ASSERT_EQ(loaded.Logged.size(), 4u);
  EXPECT_EQ(loaded.Logged[0], Loading(source));
  EXPECT_EQ(loaded.Logged[1], "KVR0113E: Failed to reallocate a " + std::to_string(size + 2) + " byte memory buffer.");
  EXPECT_EQ(loaded.Logged[3], "KVR5639E: Failed to resize the the Manifest memory to " + std::to_string(size + 2) +
                                  " bytes.");
  EXPECT_EQ(env.Manager().Manifest(), nullptr);
  EXPECT_EQ(env.Notes.OpenBlockCount(), 0u);
}

TEST(DesignManagerLoad, AFailedLoadStillReportsTheCountersAtDestruction) {
  ManifestTestEnvironment env;
  std::unique_ptr<DesignManager> manager;
  env.Logged([&] { manager = std::make_unique<DesignManager>(env.Env()); });
  env.Logged([&] { EXPECT_EQ(manager->LoadManifest("sales.xml"), 0); });
  Lines destroyed = env.Logged([&] { manager.reset(); });
  EXPECT_EQ(destroyed, Lines{"KVR5544I: Design Manager completed, 0 Design Sets were applied, 0 Design Elements "
                             "were added and 0 were skipped."});
}

class RecordingObserver : public ManifestTextObserver {
 public:
  void ManifestTextLoaded(const char* text, uint32_t size) override {
    Text.assign(text, size);
    Ends = std::string(text + size, 2);
  }
  std::string Text;
  std::string Ends;
};

TEST(DesignManagerLoad, AnObserverSeesTheTextAsLoaded) {
  ManifestFiles files;
  std::string bytes = std::string("\xEF\xBB\xBF") + SalesManifest;
  std::string source = "file://" + files.Write("bom.xml", bytes);
  ManifestTestEnvironment env;
  RecordingObserver observer;
  env.Manager().ObserveManifestText(&observer);
  Loaded loaded = Load(env, source);
  EXPECT_EQ(loaded.Result, 0);
  EXPECT_EQ(observer.Text, bytes);
  EXPECT_EQ(observer.Ends, std::string(2, '\0'));
  EXPECT_EQ(env.Manager().LastParsedLine(), 1);
}

}  // namespace

// The real HTTP client reports its failures through the SystemApi it is
// given, so a fake one sees the code of a refused connection.
TEST(DesignManagerLoad, ARefusedConnectionLeavesItsCodeWithTheFakeSystem) {
  std::string source = "http://127.0.0.1:" + std::to_string(UnusedLocalPort()) + "/manifest.xml";
  ManifestTestEnvironment env;
  env.System.Messages[HttpError::CannotConnect] = "A connection with the server could not be established\r\n";
  Loaded loaded = Load(env, source);
  EXPECT_EQ(loaded.Result, 0);
  EXPECT_EQ(env.System.Error, HttpError::CannotConnect);
  const std::string refused = "KVR0022E: Platform API Error: 0x2EFD - A connection with the server could not be established\r";
  const std::string sending = "KVR7023E: Unable to send the http request for: /manifest.xml.";
  EXPECT_EQ(loaded.Logged, (Lines{Loading(source), sending, refused, ".", sending, refused, ".", NotLocated}));
}

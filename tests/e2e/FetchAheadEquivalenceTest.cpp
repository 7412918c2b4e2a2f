// The downloads ahead change nothing but the time a run takes: the real
// tesseld applies the sample design of examples/ and a generated design of
// 300 elements from the local HTTP server with the window off (FetchAhead=0)
// and on (16), at Normal, Verbose and Debug level, creating and updating,
// and each pair of runs must write the same lines in the same order
// (addresses and times masked), end with the same exit code and leave the
// same design. The generated design has skipped repeats, REQUNIDMATCH
// elements and an element over the per-body bound; each of its variants
// breaks element 150 its own way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DesignSnapshot.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LargeDesign.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;

namespace {

const char* const DbName = "equal.nsf";
constexpr unsigned Elements = 300;
constexpr unsigned ElementsPerSet = 50;
constexpr unsigned Broken = 150;

enum class Break { Sample, Nothing, NotFound, ImportError, CutBody, RequiredMissing };

struct Variant {
  const char* Name;
  Break How;
  bool Update;
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.Name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

void Replace(std::string* text, const std::string& from, const std::string& to) {
  size_t at = text->find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text->replace(at, from.size(), to);
}

std::string ElementFile(unsigned i) {
  char file[32];
  std::snprintf(file, sizeof file, "e%05u.dxl", i);
  return file;
}

// A manifest entry of element i of the generated design, as it stands there.
std::string EntryOf(const std::string& manifest, unsigned i) {
  size_t file = manifest.find(ElementFile(i));
  size_t start = manifest.rfind("<DESIGNELEMENT ", file);
  size_t end = manifest.find("</DESIGNELEMENT>\n", file) + 17;
  return manifest.substr(start, end - start);
}

// The lines with what differs from run to run masked: addresses and times.
// How a body's bytes came off the socket (the -D lines of the response data
// and the overflow cache) depends on timing in either run, so each run of
// such lines becomes the number of bytes it delivered to the reader.
std::vector<std::string> Masked(const std::vector<std::string>& lines) {
  static const std::regex address("@(0x)?[0-9A-Fa-f]+");
  static const std::regex took("took [0-9]+ ms");
  static const std::regex delivered("^KVR70(31|32|39)T: Returning ([0-9]+) bytes");
  static const std::regex cached("^KVR7036T: ");
  std::vector<std::string> out;
  long long pending = -1;
  auto flush = [&] {
    if (pending >= 0) out.push_back("(response data delivered: " + std::to_string(pending) + " bytes)");
    pending = -1;
  };
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_search(line, match, delivered)) {
      pending = (pending < 0 ? 0 : pending) + std::stoll(match[2].str());
      continue;
    }
    if (std::regex_search(line, cached)) {
      if (pending < 0) pending = 0;
      continue;
    }
    flush();
    out.push_back(std::regex_replace(std::regex_replace(line, address, "@ADDRESS"), took, "took N ms"));
  }
  flush();
  return out;
}

class FetchAheadEquivalenceTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    Directory = std::make_unique<TempDataDir>(TempDataDir::Unmade{"template"});
    ASSERT_FALSE(Directory->Path().empty());
    Root = Directory->Root();
    fs::create_directories(Root + "/web");
    Server = std::make_unique<HttpTestServer>(Root + "/web");
    ASSERT_NE(Server->Port(), 0);
    std::string base = Server->Url("/files");
    MakeTemplate();
    if (GetParam().How == Break::Sample) {
      PublishSample(base);
      return;
    }
    ASSERT_NE(WriteLargeDesign(Root + "/web", Elements, ElementsPerSet, base), "");
    std::string manifest = ReadFile(Root + "/web/manifest.xml");

    // After the first set: repeats of earlier elements, plain and required,
    // which a creating run skips and an update run replaces, and an element
    // over the per-body bound of 64 KiB.
    std::string again = "<DESIGNSET NAME=\"Again\">\n" + EntryOf(manifest, 3) + EntryOf(manifest, 10);
    std::string required = EntryOf(manifest, 12);
    Replace(&required, "\">\n", "\" REQUNIDMATCH=\"1\">\n");
    again += required;
    again += "<DESIGNELEMENT NAME=\"Great Form\" TYPE=\"FORM\">\n" + base + "/great.dxl\n</DESIGNELEMENT>\n";
    again += "</DESIGNSET>\n";
    Replace(&manifest, "</DESIGNSET>\n", "</DESIGNSET>\n" + again);
    std::string great = "<?xml version=\"1.0\"?>\n<form xmlns=\"urn:quorvane:dxl\" name=\"Great Form\">";
    for (int i = 0; i < 40; ++i) great += "<item name=\"Piece" + std::to_string(i) + "\"><text>" + std::string(5000, 'a' + i % 26) + "</text></item>";
    WriteFile(Root + "/web/great.dxl", great + "</form>\n");
    WriteFile(Root + "/web/base.xml", manifest);

    std::string entry = EntryOf(manifest, Broken);
    std::string broken = entry;
    switch (GetParam().How) {
      case Break::Sample:
      case Break::Nothing:
        break;
      case Break::NotFound:
        Replace(&broken, base + "/" + ElementFile(Broken), base + "/missing.dxl");
        break;
      case Break::ImportError:
        WriteFile(Root + "/web/broken.dxl", "<?xml version=\"1.0\"?>\n<form xmlns=\"urn:quorvane:dxl\" name=\"x\"><item");
        Replace(&broken, base + "/" + ElementFile(Broken), base + "/broken.dxl");
        break;
      case Break::CutBody:
        Replace(&broken, base + "/" + ElementFile(Broken), Server->Url("/cut/4000/1000"));
        break;
      case Break::RequiredMissing:
        Replace(&broken, LargeDesignUnid(Broken), "0123456789ABCDEF0123456789ABCDEF\" REQUNIDMATCH=\"1");
        break;
    }
    Replace(&manifest, entry, broken);
    WriteFile(Root + "/web/variant.xml", manifest);
    MakeBase(Server->Url("/files/base.xml"), Server->Url("/files/variant.xml"));
  }

  void MakeTemplate() {
    Template = Directory->Path();
    fs::create_directories(Template);
    ASSERT_EQ(RunBuiltProgram("tesseldb", {"init", "--user", "CN=Equal User/O=Quorvane"}, Template).ExitCode, 0);
    std::ofstream(Template + "/notes.ini", std::ios::app) << "FetchAheadBodyKB=64\n";
  }

  // The sample design, its URLs naming the server.
  void PublishSample(const std::string& base) {
    fs::copy(fs::path(TESSELD_SOURCE_DIR) / "examples" / "fieldservice", Root + "/web/fieldservice",
             fs::copy_options::recursive);
    std::string manifest = ReadFile(Root + "/web/fieldservice/manifest.xml");
    for (size_t at = manifest.find("@BASE@"); at != std::string::npos; at = manifest.find("@BASE@", at))
      manifest.replace(at, 6, base + "/fieldservice");
    WriteFile(Root + "/web/fieldservice/manifest.xml", manifest);
    std::string url = base + "/fieldservice/manifest.xml";
    MakeBase(url, url);
  }

  // baseUrl: the design an update run starts from, applied once; variantUrl: what the runs apply.
  void MakeBase(const std::string& baseUrl, const std::string& variantUrl) {
    VariantUrl = variantUrl;
    if (!GetParam().Update) return;
    ProgramRunResult made = RunBuiltProgram("tesseld", {"Local", DbName, baseUrl}, Template);
    ASSERT_EQ(made.ExitCode, 0);
  }
  void TearDown() override {
    Server.reset();
    Directory.reset();
  }

  struct Outcome {
    int ExitCode = -1;
    std::vector<std::string> Lines;
    DesignSnapshot Design;
  };

  Outcome Run(const std::string& level, unsigned window) {
    std::string dir = Root + "/run" + std::to_string(Runs_++);
    fs::copy(Template, dir, fs::copy_options::recursive);
    std::ofstream(dir + "/notes.ini", std::ios::app) << "FetchAhead=" << window << "\n";
    std::vector<std::string> arguments = {"Local", DbName, VariantUrl};
    if (GetParam().Update) arguments.push_back("-U");
    if (!level.empty()) arguments.push_back(level);
    ProgramRunResult run = RunBuiltProgram("tesseld", arguments, dir);
    Outcome outcome;
    outcome.ExitCode = run.ExitCode;
    outcome.Lines = Masked(run.Lines);
    std::string error;
    EXPECT_TRUE(ReadDesignSnapshot(dir + "/" + DbName, &outcome.Design, &error)) << error;
    return outcome;
  }

  std::unique_ptr<TempDataDir> Directory;
  std::string Root, Template, VariantUrl;
  std::unique_ptr<HttpTestServer> Server;

 private:
  unsigned Runs_ = 0;
};

TEST_P(FetchAheadEquivalenceTest, TheWindowChangesNothingButTime) {
  for (const char* level : {"", "-V", "-D"}) {
    SCOPED_TRACE(std::string("level ") + (level[0] == '\0' ? "Normal" : level));
    Outcome off = Run(level, 0);
    Outcome on = Run(level, 16);
    EXPECT_EQ(on.ExitCode, off.ExitCode);
    EXPECT_EQ(on.Lines.size(), off.Lines.size());
    for (size_t i = 0; i < on.Lines.size() && i < off.Lines.size(); ++i) {
      if (on.Lines[i] == off.Lines[i]) continue;
      ADD_FAILURE() << "line " << i + 1 << " differs:\n  with the window: " << on.Lines[i]
                    << "\n  without:         " << off.Lines[i];
      break;
    }
    EXPECT_TRUE(CompareDesign(off.Design, on.Design, true).empty());
    EXPECT_TRUE(CompareDesign(on.Design, off.Design, true).empty());
    EXPECT_GT(off.Lines.size(), 10u);
  }
}

const Variant Variants[] = {
    {"Sample", Break::Sample, false},
    {"SampleUpdate", Break::Sample, true},
    {"Whole", Break::Nothing, false},
    {"WholeUpdate", Break::Nothing, true},
    {"NotFound", Break::NotFound, false},
    {"NotFoundUpdate", Break::NotFound, true},
    {"ImportError", Break::ImportError, false},
    {"ImportErrorUpdate", Break::ImportError, true},
    {"CutBody", Break::CutBody, false},
    {"CutBodyUpdate", Break::CutBody, true},
    {"RequiredMissing", Break::RequiredMissing, false},
    {"RequiredMissingUpdate", Break::RequiredMissing, true},
};

INSTANTIATE_TEST_SUITE_P(Runs, FetchAheadEquivalenceTest, ::testing::ValuesIn(Variants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.Name); });

}  // namespace

// The real tesseld applies a large design and is killed with SIGKILL at
// random moments, many times over, each run taking up the database the one
// before left (an update run once it exists). After every kill the
// database must open, pass tesseldb verify, and hold each element wholly or
// not at all; after a chain of kills an update run that is left alone must
// complete the design. Chains of kills run side by side, each on a data
// directory of its own that starts empty; every second chain reads the
// design from a local HTTP server, with the downloads ahead at work.
//
// Knobs: TESSELD_CRASH_KILLS (200 runs killed or ended in all),
// TESSELD_CRASH_ELEMENTS (300), TESSELD_CRASH_CHAIN (20 runs a chain),
// TESSELD_CRASH_JOBS (2 chains at once), TESSELD_CRASH_SEED (the moments).
// The same is played with a manifest whose elements carry digests, where an
// update run keeps what an earlier run committed (TESSELD_CRASH_DIGEST_KILLS,
// 40 runs).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LargeDesign.h"
#include "tests/support/DatabaseCheck.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;

namespace {

const char* const DbName = "large.nsf";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
constexpr unsigned ElementsPerSet = 50;

unsigned EnvNumber(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? static_cast<unsigned>(std::atoi(value)) : fallback;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Reads the run's lines until it has reported `elements` elements done (0:
// its first line), or until its output ends. True when it got there.
bool WaitForElements(FILE* output, unsigned elements) {
  unsigned done = 0;
  char line[1024];
  while (std::fgets(line, sizeof line, output) != nullptr) {
    if (elements == 0) return true;
    if (std::strncmp(line, "KVR5568I: ", 10) == 0 && ++done == elements) return true;
  }
  return false;
}

struct ChainPlan {
  std::string DataDir;
  std::string Manifest;
  const DesignSnapshot* Reference;
  unsigned Runs;
  unsigned Elements;
  std::chrono::microseconds ElementTime;
  uint32_t Seed;
};

// One chain: runs killed at random moments, each checked, then an update
// run to the end. A moment is counted from the run's own progress (after
// so many elements, then up to one element's time more), so that a loaded
// machine still kills runs everywhere from the first line to the last.
// Returns the problems, each naming its run.
std::vector<std::string> RunChain(const ChainPlan& plan, unsigned* killed) {
  std::vector<std::string> problems;
  std::mt19937 random(plan.Seed);
  std::uniform_int_distribution<unsigned> elements(0, plan.Elements);
  std::uniform_int_distribution<int64_t> delay(0, plan.ElementTime.count());
  for (unsigned run = 1; run <= plan.Runs; ++run) {
    std::vector<std::string> arguments = {"Local", DbName, plan.Manifest};
    if (Exists(plan.DataDir + "/" + DbName)) arguments.push_back("-U");
    StartedProgram started = StartBuiltProgram("tesseld", arguments, {"NOTESDATA=" + plan.DataDir});
    if (started.Pid < 0) {
      problems.push_back("tesseld cannot be started");
      return problems;
    }
    unsigned after = elements(random);
    std::chrono::microseconds wait(delay(random));
    FILE* output = fdopen(started.Output, "r");
    if (output != nullptr && WaitForElements(output, after)) std::this_thread::sleep_for(wait);
    kill(started.Pid, SIGKILL);
    if (output != nullptr) {
      std::fclose(output);
    } else {
      close(started.Output);
    }
    int status = 0;
    waitpid(started.Pid, &status, 0);
    if (output == nullptr) {
      problems.push_back("the output of run " + std::to_string(run) + " cannot be read");
      return problems;
    }
    if (WIFSIGNALED(status)) {
      ++*killed;
    } else if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 8)) {
      problems.push_back("run " + std::to_string(run) + " ended by itself with status " + std::to_string(status));
    }
    for (const std::string& problem : CheckDatabase(plan.DataDir, DbName, plan.Reference, false))
      problems.push_back("after run " + std::to_string(run) + ": " + problem);
    if (!problems.empty()) return problems;
  }
  std::vector<std::string> arguments = {"Local", DbName, plan.Manifest};
  if (Exists(plan.DataDir + "/" + DbName)) arguments.push_back("-U");
  ProgramRunResult completion = RunBuiltProgram("tesseld", arguments, plan.DataDir);
  if (completion.ExitCode != 0 || completion.Lines.empty() || completion.Lines.back() != Completed) {
    problems.push_back("the run that completes the design ended with exit code " +
                       std::to_string(completion.ExitCode) + ":");
    for (const std::string& line : completion.Lines) problems.push_back("  | " + line);
  }
  for (const std::string& problem : CheckDatabase(plan.DataDir, DbName, plan.Reference, true))
    problems.push_back("after the completing run: " + problem);
  return problems;
}

class KillDuringApplyTest : public ::testing::Test {
 public:
  void SetUp() override {
    Directory = std::make_unique<TempDataDir>(TempDataDir::Unmade{"template"});
    ASSERT_FALSE(Directory->Path().empty());
    Root = Directory->Root();
    fs::create_directories(Root + "/design");
    Manifest = WriteLargeDesign(Root + "/design", EnvNumber("TESSELD_CRASH_ELEMENTS", 300), ElementsPerSet);
    ASSERT_NE(Manifest, "");
    fs::create_directories(Root + "/web");
    Server = std::make_unique<HttpTestServer>(Root + "/web");
    ASSERT_NE(Server->Port(), 0);
    HttpManifest = WriteLargeDesign(Root + "/web", EnvNumber("TESSELD_CRASH_ELEMENTS", 300), ElementsPerSet,
                                    Server->Url("/files"));
    ASSERT_NE(HttpManifest, "");
    Template = Directory->Path();
    fs::create_directories(Template);
    ASSERT_EQ(RunBuiltProgram("tesseldb", {"init", "--user", "CN=Crash User/O=Quorvane"}, Template).ExitCode, 0);
  }
  void TearDown() override {
    Server.reset();
    Directory.reset();
  }

  std::string NewDataDir(const std::string& name) {
    std::string dir = Root + "/" + name;
    fs::copy(Template, dir, fs::copy_options::recursive);
    return dir;
  }

  std::unique_ptr<TempDataDir> Directory;
  std::string Root, Manifest, HttpManifest, Template;
  std::unique_ptr<HttpTestServer> Server;
};

// Plays the kills on the manifest, every second chain on its copy over HTTP;
// mostKilled: more than half of the runs must be killed (an update of a
// design with digests keeps what is there, so many of its runs end before
// the moment chosen).
void PlayKills(KillDuringApplyTest& test, const std::string& manifest, const std::string& httpManifest,
               unsigned defaultKills, bool mostKilled);

TEST_F(KillDuringApplyTest, EveryKillLeavesWholeElementsAndAnUpdateRunCompletesTheDesign) {
  PlayKills(*this, Manifest, HttpManifest, 200, true);
}

TEST_F(KillDuringApplyTest, WithDigestsEveryKillLeavesWholeElementsAndAnUpdateRunCompletesTheDesign) {
  fs::create_directories(Root + "/pinned");
  std::string pinned =
      WriteLargeDesign(Root + "/pinned", EnvNumber("TESSELD_CRASH_ELEMENTS", 300), ElementsPerSet, "", true);
  ASSERT_NE(pinned, "");
  PlayKills(*this, pinned, pinned, 40, false);
}

void PlayKills(KillDuringApplyTest& test, const std::string& Manifest, const std::string& HttpManifest,
               unsigned defaultKills, bool mostKilled) {
  const std::string& Root = test.Root;
  // A run left alone gives the reference design and how long a run takes.
  std::string referenceDir = test.NewDataDir("reference");
  auto start = std::chrono::steady_clock::now();
  ProgramRunResult clean = RunBuiltProgram("tesseld", {"Local", DbName, Manifest}, referenceDir);
  auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(clean.ExitCode, 0);
  DesignSnapshot reference;
  std::string error;
  ASSERT_TRUE(ReadDesignSnapshot(referenceDir + "/" + DbName, &reference, &error)) << error;
  unsigned elements = EnvNumber("TESSELD_CRASH_ELEMENTS", 300);
  ASSERT_GE(reference.Notes.size(), elements);

  unsigned kills = EnvNumber(mostKilled ? "TESSELD_CRASH_KILLS" : "TESSELD_CRASH_DIGEST_KILLS", defaultKills);
  unsigned chainRuns = EnvNumber("TESSELD_CRASH_CHAIN", 20);
  unsigned jobs = EnvNumber("TESSELD_CRASH_JOBS", 2);
  uint32_t seed = EnvNumber("TESSELD_CRASH_SEED", static_cast<unsigned>(std::random_device{}()));
  std::printf("crash: %u runs, design of %zu notes, a clean run takes %lld ms, seed %u\n", kills,
              reference.Notes.size(), static_cast<long long>(runTime.count() / 1000), seed);

  std::vector<ChainPlan> chains;
  for (unsigned done = 0; done < kills; done += chainRuns) {
    unsigned index = static_cast<unsigned>(chains.size());
    chains.push_back({test.NewDataDir("chain" + std::to_string(index)), index % 2 == 0 ? Manifest : HttpManifest,
                      &reference,
                      std::min(chainRuns, kills - done), elements, runTime / elements, seed + index});
  }
  // Each worker process plays every jobs-th chain and writes what it found.
  std::vector<pid_t> workers;
  for (unsigned worker = 0; worker < jobs && worker < chains.size(); ++worker) {
    pid_t pid = fork();
    if (pid == 0) {
      std::ofstream report(Root + "/report" + std::to_string(worker));
      for (size_t i = worker; i < chains.size(); i += jobs) {
        unsigned killed = 0;
        std::vector<std::string> problems = RunChain(chains[i], &killed);
        report << "chain " << i << " killed " << killed << "\n";
        for (const std::string& problem : problems) report << "problem chain " << i << ": " << problem << "\n";
      }
      report << "end\n";
      report.close();
      _exit(0);
    }
    workers.push_back(pid);
  }
  unsigned killed = 0;
  for (size_t worker = 0; worker < workers.size(); ++worker) {
    int status = 0;
    waitpid(workers[worker], &status, 0);
    std::ifstream report(Root + "/report" + std::to_string(worker));
    bool ended = false;
    for (std::string line; std::getline(report, line);) {
      unsigned chain = 0, count = 0;
      if (std::sscanf(line.c_str(), "chain %u killed %u", &chain, &count) == 2) killed += count;
      if (line.rfind("problem ", 0) == 0) ADD_FAILURE() << line.substr(8);
      ended = ended || line == "end";
    }
    EXPECT_TRUE(ended) << "worker " << worker << " did not finish";
  }
  std::printf("crash: %u of %u runs were killed before they ended\n", killed, kills);
  if (mostKilled) {
    EXPECT_GT(killed, kills / 2);
  }
}

}  // namespace

// Plays the end-to-end cases of tests/e2e/cases: each case is a folder whose
// file "case" lists the steps of one story, and whose other files are what
// the local HTTP server publishes. The real binaries run against a data
// directory of their own.
//
// The case file, line by line:
//   # ...                 a comment
//   publish: FOLDER       also publish a folder of the source tree (such as
//                         examples/fieldservice) under the case, by its last name
//   run: PROGRAM ARGS...  a step: tesseld or tesseldb with its arguments
//   file: PATH            a step that reads a file the steps before wrote: its
//                         lines are checked as a run's are (it has no exit code)
//   same: DIR1 DIR2       a step that checks that two folders the steps wrote
//                         hold the same files, byte for byte
//   exit: N               the exit code the step must end with
//   lines:                the lines the step must write, exactly, up to "end"
//   contains:             lines that must each appear in the output, up to "end"
//   absent:               lines that must not appear, up to "end"
// In arguments and lines, @BASE@ stands for the URL of the case folder on the
// server and @DATA@ for the data directory. In the published files @BASE@
// stands for the URL of the folder the file was published from. Every case starts with
// "tesseldb init --user CN=E2E User/O=Quorvane" done for it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/HttpTestServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

namespace {

struct Step {
  std::vector<std::string> Arguments;
  std::string File;
  std::vector<std::string> Same;
  int Exit = 0;
  bool HasLines = false;
  std::vector<std::string> Lines;
  std::vector<std::string> Contains;
  std::vector<std::string> Absent;
  int SourceLine = 0;
};

struct CaseFile {
  std::vector<std::string> Publish;
  std::vector<Step> Steps;
};

std::string CasesDir() { return std::string(TESSELD_SOURCE_DIR) + "/tests/e2e/cases"; }

std::vector<std::string> ListCases() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(CasesDir().c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Substitute(std::string text, const std::string& base, const std::string& data) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"@BASE@", base}, {"@DATA@", data}}) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

// Splits a step's command at blanks; a double-quoted word may hold blanks.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

CaseFile ReadCase(const std::string& path, const std::string& base, const std::string& data) {
  std::ifstream in(path);
  CaseFile file;
  std::vector<Step>& steps = file.Steps;
  std::string line;
  std::vector<std::string>* block = nullptr;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (block != nullptr) {
      if (line == "end")
        block = nullptr;
      else
        block->push_back(Substitute(line, base, data));
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("publish: ", 0) == 0) {
      file.Publish.push_back(line.substr(9));
    } else if (line.rfind("run: ", 0) == 0) {
      steps.push_back({});
      steps.back().Arguments = SplitWords(Substitute(line.substr(5), base, data));
      steps.back().SourceLine = number;
    } else if (line.rfind("file: ", 0) == 0) {
      steps.push_back({});
      steps.back().File = Substitute(line.substr(6), base, data);
      steps.back().SourceLine = number;
    } else if (line.rfind("same: ", 0) == 0) {
      steps.push_back({});
      steps.back().Same = SplitWords(Substitute(line.substr(6), base, data));
      steps.back().SourceLine = number;
    } else if (steps.empty()) {
      ADD_FAILURE() << path << ":" << number << ": a step must begin with run: or file:";
      return {};
    } else if (line.rfind("exit: ", 0) == 0) {
      steps.back().Exit = std::atoi(line.c_str() + 6);
    } else if (line == "lines:") {
      steps.back().HasLines = true;
      block = &steps.back().Lines;
    } else if (line == "contains:") {
      block = &steps.back().Contains;
    } else if (line == "absent:") {
      block = &steps.back().Absent;
    } else {
      ADD_FAILURE() << path << ":" << number << ": not understood: " << line;
      return {};
    }
  }
  return file;
}

// Copies a folder's files into the site, with @BASE@ in them replaced by the
// URL the copy is published at.
void PublishFolder(const std::string& from, const std::string& to, const std::string& url) {
  mkdir(to.c_str(), 0755);
  DIR* dir = opendir(from.c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot read " << from;
    return;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string source = from + "/" + name;
    struct stat info;
    if (stat(source.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      PublishFolder(source, to + "/" + name, url + "/" + name);
      continue;
    }
    std::ifstream in(source, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::ofstream(to + "/" + name, std::ios::binary) << Substitute(content.str(), url, "");
  }
  closedir(dir);
}

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      files[entry->d_name] = content.str();
    }
    closedir(dir);
  }
  return files;
}

// Runs one of the built programs with NOTESDATA set, collecting its standard
// output; its standard error stays the test's, where a sanitizer reports.
ProgramRunResult RunBinary(const std::vector<std::string>& arguments, const std::string& data) {
  return RunBuiltProgram(arguments[0], std::vector<std::string>(arguments.begin() + 1, arguments.end()), data,
                         StandardError::Kept);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "  " + line + "\n";
  return text;
}

class E2eCase : public testing::TestWithParam<std::string> {};

TEST_P(E2eCase, Plays) {
  const std::string folder = CasesDir() + "/" + GetParam();
  TempDataDir directory{TempDataDir::Unmade{"notesdata"}};
  ASSERT_FALSE(directory.Path().empty());
  const std::string data = directory.Path();

  const std::string site = directory.Root() + "/site";
  mkdir(site.c_str(), 0755);
  HttpTestServer server(site);
  ASSERT_NE(server.Port(), 0) << "the test server did not start";
  const std::string base = server.Url("/files/" + GetParam());
  CaseFile file = ReadCase(folder + "/case", base, data);
  PublishFolder(folder, site + "/" + GetParam(), base);
  for (const auto& extra : file.Publish) {
    std::string name = extra.substr(extra.find_last_of('/') + 1);
    PublishFolder(std::string(TESSELD_SOURCE_DIR) + "/" + extra, site + "/" + GetParam() + "/" + name,
                  base + "/" + name);
  }

  ProgramRunResult init = RunBinary({"tesseldb", "init", "--user", "CN=E2E User/O=Quorvane"}, data);
  ASSERT_EQ(init.ExitCode, 0) << Join(init.Lines);

  for (const Step& step : file.Steps) {
    SCOPED_TRACE("case " + GetParam() + ", step at line " + std::to_string(step.SourceLine));
    ProgramRunResult outcome;
    if (!step.Same.empty()) {
      ASSERT_EQ(step.Same.size(), 2u) << "same: takes two folders";
      const auto first = FolderFiles(step.Same[0]), second = FolderFiles(step.Same[1]);
      EXPECT_FALSE(first.empty()) << step.Same[0] << " holds no files";
      for (const auto& [name, bytes] : first) {
        auto other = second.find(name);
        EXPECT_TRUE(other != second.end() && other->second == bytes) << name << " differs or is missing";
      }
      EXPECT_EQ(first.size(), second.size());
      continue;
    }
    if (step.File.empty()) {
      outcome = RunBinary(step.Arguments, data);
      EXPECT_EQ(outcome.ExitCode, step.Exit) << Join(outcome.Lines);
    } else {
      std::ifstream in(step.File);
      EXPECT_TRUE(in.is_open()) << "cannot read " << step.File;
      for (std::string line; std::getline(in, line);) outcome.Lines.push_back(line);
    }
    if (step.HasLines) {
      EXPECT_EQ(Join(outcome.Lines), Join(step.Lines));
    }
    for (const auto& line : step.Contains) {
      EXPECT_NE(std::find(outcome.Lines.begin(), outcome.Lines.end(), line), outcome.Lines.end())
          << "missing: " << line << "\n" << Join(outcome.Lines);
    }
    for (const auto& line : step.Absent) {
      EXPECT_EQ(std::find(outcome.Lines.begin(), outcome.Lines.end(), line), outcome.Lines.end())
          << "present: " << line;
    }
  }
  std::string remove = "rm -rf '" + directory.Root() + "'";
  EXPECT_EQ(std::system(remove.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, E2eCase, testing::ValuesIn(ListCases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace

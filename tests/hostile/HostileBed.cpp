/*
 * Sets up a temporary directory with a data directory and a served site, and runs the built
 * programs against them. The constructor works in a fixed order, because Run and Publish pass
 * their text through Expand, which needs the plain HTTP server. Any step that fails returns early
 * and leaves the bed not ready, so a caller checks Ready() before using it. The HTTPS server
 * starts only when a text first asks for it.
 */
#include "tests/hostile/HostileBed.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/ToolRun.h"

namespace {

// The search goes on behind the inserted value, so a value that contains its own key does not loop
// for ever.
void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

}  // namespace

HostileBed::HostileBed() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tesseld-hostile-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  Root_ = pattern;
  Data_ = Root_ + "/notesdata";
  Site_ = Root_ + "/site";
  if (mkdir(Site_.c_str(), 0755) != 0) return;
  Server_ = std::make_unique<HttpTestServer>(Site_);
  if (Server_->Port() == 0) return;
  // Run before Ready_ is set, since a bed whose data directory could not be made is of no use to a
  // test.
  BedRun init = Run({"tesseldb", "init", "--user", "CN=Hostile User/O=Quorvane"});
  Ready_ = init.ExitCode == 0;
}

HostileBed::~HostileBed() {
  // The servers go first, as they publish a folder inside the directory that is removed next.
  TlsServer_.reset();
  Server_.reset();
  std::error_code ignored;
  if (!Root_.empty()) std::filesystem::remove_all(Root_, ignored);
}

std::string HostileBed::TlsBase() {
  if (!TlsServer_) {
    Certificate_ = std::make_unique<HttpsTestCertificate>();
    // Without a certificate TlsServer_ stays null, so a later call tries again.
    if (Certificate_->ServerPem().empty()) return "";
    TlsServer_ = std::make_unique<HttpTestServer>(Site_, Certificate_->ServerPem());
  }
  return TlsServer_->Port() == 0 ? "" : TlsServer_->Url("/files");
}

std::string HostileBed::Expand(const std::string& text) {
  std::string out = text;
  ReplaceAll(out, "@BASE@", Base());
  ReplaceAll(out, "@HOSTPORT@", "127.0.0.1:" + std::to_string(Server_->Port()));
  ReplaceAll(out, "@HOST@", Server_->Url(""));
  // Guarded because TlsBase() is evaluated even when there is nothing to replace, and would start
  // the HTTPS server for every text.
  if (out.find("@TLS@") != std::string::npos) ReplaceAll(out, "@TLS@", TlsBase());
  ReplaceAll(out, "@ROOT@", Root_);
  ReplaceAll(out, "@DATA@", Data_);
  return out;
}

void HostileBed::Publish(const std::string& name, const std::string& content) { PublishRaw(name, Expand(content)); }

void HostileBed::PublishRaw(const std::string& name, const std::string& content) {
  std::ofstream(Site_ + "/" + name, std::ios::binary) << content;
}

void HostileBed::PublishLarge(const std::string& name, const std::string& head, char filler, size_t size,
                              const std::string& tail) {
  std::ofstream out(Site_ + "/" + name, std::ios::binary);
  out << head;
  const std::string piece(1 << 20, filler);
  // Size must be at least head plus tail, as the subtraction is unsigned. The filler goes out in
  // pieces of 1 MiB, so a large file is never held in memory whole.
  for (size_t left = size - head.size() - tail.size(); left > 0;) {
    size_t count = left < piece.size() ? left : piece.size();
    out.write(piece.data(), static_cast<std::streamsize>(count));
    left -= count;
  }
  out << tail;
}

BedRun HostileBed::Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       int maxSeconds, size_t addressSpaceMegabytes) {
  BedRun run;
  std::vector<std::string> words;
  for (const std::string& argument : arguments) words.push_back(Expand(argument));
  std::vector<std::string> settings = {"NOTESDATA=" + Data_};
  for (const std::string& setting : environment) settings.push_back(Expand(setting));

  auto start = std::chrono::steady_clock::now();
  StartedProgram started = StartBuiltProgram(words[0], std::vector<std::string>(words.begin() + 1, words.end()),
                                             settings, false, addressSpaceMegabytes << 20);
  // A program that did not start leaves ExitCode at -1.
  if (started.Pid < 0) return run;
  std::string text;
  char buffer[65536];
  auto deadline = start + std::chrono::seconds(maxSeconds);
  for (;;) {
    // Worked out anew on each pass, so the limit holds for the whole run and a program that keeps
    // printing cannot extend it.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{started.Output, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
      kill(started.Pid, SIGKILL);
      run.TimedOut = true;
      break;
    }
    ssize_t n = read(started.Output, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(started.Output);
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and gives the usage of this run alone, not a maximum over earlier runs.
  wait4(started.Pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.PeakMegabytes = usage.ru_maxrss / 1024;
  // A death by signal is reported as a shell does: SIGKILL, 9, gives 137.
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.Lines = OutputLines(text);
  return run;
}

#include "tests/hostile/HostileBed.h"

#include <fcntl.h>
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
#include <sstream>

namespace {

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
  BedRun init = Run({"tesseldb", "init", "--user", "CN=Hostile User/O=Quorvane"});
  Ready_ = init.ExitCode == 0;
}

HostileBed::~HostileBed() {
  TlsServer_.reset();
  Server_.reset();
  std::error_code ignored;
  if (!Root_.empty()) std::filesystem::remove_all(Root_, ignored);
}

std::string HostileBed::TlsBase() {
  if (!TlsServer_) {
    Certificate_ = std::make_unique<HttpsTestCertificate>();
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
  for (size_t left = size - head.size() - tail.size(); left > 0;) {
    size_t count = left < piece.size() ? left : piece.size();
    out.write(piece.data(), static_cast<std::streamsize>(count));
    left -= count;
  }
  out << tail;
}

BedRun HostileBed::Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       int maxSeconds) {
  BedRun run;
  std::vector<std::string> words;
  for (const std::string& argument : arguments) words.push_back(Expand(argument));
  std::vector<std::string> settings;
  for (const std::string& setting : environment) settings.push_back(Expand(setting));
  const std::string program = std::string(TESSELD_BIN_DIR) + "/" + words[0];

  int fds[2];
  if (pipe(fds) != 0) return run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    setenv("NOTESDATA", Data_.c_str(), 1);
    for (const std::string& setting : settings) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv[0] = const_cast<char*>(program.c_str());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buffer[65536];
  auto deadline = start + std::chrono::seconds(maxSeconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
      kill(pid, SIGKILL);
      run.TimedOut = true;
      break;
    }
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.PeakMegabytes = usage.ru_maxrss / 1024;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) run.Lines.push_back(line);
  return run;
}

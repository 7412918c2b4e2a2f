/*
 * Sets up a temporary directory tree with a data directory and a served site, then runs the built
 * programs against it. The constructor stops at the first step that fails and leaves Ready_ false,
 * so callers check Ready() before they publish or run: Expand reads Server_, which may still be
 * null. Publish, Run's arguments and its settings go through Expand, while PublishRaw and
 * PublishLarge write their bytes untouched.
 */
#include "tests/hostile/HostileBed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/ProgramRun.h"

namespace {

// The search resumes behind the inserted value, so a value that contains the key is not expanded
// again and the loop ends.
void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

}  // namespace

HostileBed::HostileBed() : Directory_(TempDataDir::Unmade{"notesdata"}) {
  if (Directory_.Path().empty()) return;
  Root_ = Directory_.Root();
  Data_ = Directory_.Path();
  Site_ = Root_ + "/site";
  if (mkdir(Site_.c_str(), 0755) != 0) return;
  Server_ = std::make_unique<HttpTestServer>(Site_);
  if (Server_->Port() == 0) return;
  // This comes last because Run needs both Data_ for NOTESDATA and a live Server_ for Expand.
  BedRun init = Run({"tesseldb", "init", "--user", "CN=Hostile User/O=Quorvane"});
  Ready_ = init.ExitCode == 0;
}

HostileBed::~HostileBed() {
  TlsServer_.reset();
  Server_.reset();
}

std::string HostileBed::TlsBase() {
  if (!TlsServer_) {
    Certificate_ = std::make_unique<HttpsTestCertificate>();
    // TlsServer_ stays null here, so the next call tries a new certificate.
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
  // The check comes first because the argument TlsBase() would otherwise start the HTTPS server
  // for every text expanded.
  if (out.find("@TLS@") != std::string::npos) ReplaceAll(out, "@TLS@", TlsBase());
  ReplaceAll(out, "@ROOT@", Root_);
  ReplaceAll(out, "@DATA@", Data_);
  return out;
}

void HostileBed::Publish(const std::string& name, const std::string& content) { PublishRaw(name, Expand(content)); }

void HostileBed::PublishRaw(const std::string& name, const std::string& content) {
  std::ofstream(Site_ + "/" + name, std::ios::binary) << content;
}

// size must be at least head plus tail, or the unsigned subtraction wraps. With 3,000,000 bytes
// and 10 each for head and tail, the filler is 2,999,980 bytes, written as two pieces of 1,048,576
// and one of 902,828.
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
                       int maxSeconds, size_t addressSpaceMegabytes) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) words.push_back(Expand(argument));
  std::vector<std::string> settings = {"NOTESDATA=" + Data_};
  for (const std::string& setting : environment) settings.push_back(Expand(setting));

  // words[0] names the program, so arguments must not be empty. The shift turns megabytes into
  // bytes, 400 into 419,430,400, and keeps 0 as 0.
  StartedProgram started = StartBuiltProgram(words[0], std::vector<std::string>(words.begin() + 1, words.end()),
                                             settings, StandardError::Dropped, addressSpaceMegabytes << 20);
  return FinishBuiltProgram(started, maxSeconds);
}

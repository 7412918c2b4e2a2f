// A bed for running the real tesseld on hostile input: a directory of its
// own holding a data directory (made with tesseldb init) and a site that the
// local test server publishes under /files/, an HTTPS server on demand, and
// runs of the built programs with a time limit, whose exit code, lines and
// peak memory are kept.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/HttpTestServer.h"
#include "tests/support/HttpsTestCertificate.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

using BedRun = FinishedProgram;

class HostileBed {
 public:
  HostileBed();
  ~HostileBed();
  HostileBed(const HostileBed&) = delete;
  HostileBed& operator=(const HostileBed&) = delete;

  // False when the directory, the server or the data directory could not be made.
  bool Ready() const { return Ready_; }
  const std::string& Root() const { return Root_; }
  const std::string& Data() const { return Data_; }
  const std::string& Site() const { return Site_; }
  // The URL of the site's folder on the plain HTTP server, and a route of it.
  std::string Base() const { return Server_->Url("/files"); }
  // The same folder over HTTPS with a self-signed certificate; "" when no
  // certificate could be made.
  std::string TlsBase();

  // @BASE@ (the site's URL), @HOST@ (the plain server's URL), @HOSTPORT@
  // (its address and port), @TLS@ (the site over HTTPS), @ROOT@ (the bed's
  // directory) and @DATA@ (the data directory) replaced by what they stand for.
  std::string Expand(const std::string& text);
  // Writes a file of the site; its content is expanded.
  void Publish(const std::string& name, const std::string& content);
  // Writes a file of the site as it is (large or binary content).
  void PublishRaw(const std::string& name, const std::string& content);
  // A site file of size bytes: head, then filler bytes up to size less tail, then tail.
  void PublishLarge(const std::string& name, const std::string& head, char filler, size_t size,
                    const std::string& tail);

  // Runs tesseld or tesseldb (program) with expanded arguments and
  // environment settings ("NAME=value"); killed after maxSeconds; its
  // address space limited to addressSpaceMegabytes unless that is 0.
  BedRun Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
             int maxSeconds = 30, size_t addressSpaceMegabytes = 0);

 private:
  bool Ready_ = false;
  TempDataDir Directory_;  // removed last, after the servers that publish from it
  std::string Root_;
  std::string Data_;
  std::string Site_;
  std::unique_ptr<HttpTestServer> Server_;
  std::unique_ptr<HttpsTestCertificate> Certificate_;
  std::unique_ptr<HttpTestServer> TlsServer_;
};

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/NotesApi.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/HttpsTestCertificate.h"
#include "tests/unit/resource/ResourceTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

// The trace lines of a request that reaches the server, up to its response code.
Lines RequestLines(int config, const std::string& path, int code) {
  return {
      "KVR7016T: The WinHTTP component has been initialised in config: " + std::to_string(config) + ". (20)",
      "KVR0017T: Attempting connection to host: 127.0.0.1. (20)",
      "KVR0019T: Successfully configured connection to host: 127.0.0.1. (20)",
      "KVR7021T: Attempting request for resource: " + path + " from host. (20)",
      "KVR7024T: Successfully opened the request for: " + path + ". (20)",
      "KVR7025T: Successfully sent the request for: " + path + ". (20)",
      "KVR7027T: A response has been detected for the request for: " + path + ". (20)",
      "KVR7029E: A response code of " + std::to_string(code) + " was received from the http request for: " + path +
          ". (20)",
  };
}

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class HttpResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, Server.Port());
    ClearProxyEnvironment();
  }
  void TearDown() override {
    EXPECT_EQ(0u, Run.Fake.OpenBlockCount());
    EXPECT_EQ(0u, Run.Curl.OpenHandleCount());
  }

  std::string BlockBytes(MemHandle block) {
    NotesApi& notes = Run.Env()->Notes();
    std::string bytes(static_cast<const char*>(notes.MemLock(block)), notes.MemSize(block));
    notes.MemUnlock(block);
    notes.MemFree(block);
    return bytes;
  }

  // The whole load of a URL at the Normal level: its bytes, or "<none>".
  std::string LoadQuietly(ResourceTestEnvironment& run, const std::string& url) {
    KVResourceLoader loader(run.Env());
    MemHandle block = loader.Load(url.c_str());
    if (block == 0) return "<none>";
    NotesApi& notes = run.Env()->Notes();
    std::string bytes(static_cast<const char*>(notes.MemLock(block)), notes.MemSize(block));
    notes.MemUnlock(block);
    notes.MemFree(block);
    return bytes;
  }

  HttpTestServer Server;
  ResourceTestEnvironment Run;
};

TEST_F(HttpResourceTest, ATenByteBodyLoadsWholeWithAZeroByte) {
  std::string url = Server.Url("/bytes/10");
  MemHandle block = 0;
  {
    KVResourceLoader loader(Run.Env());
    block = loader.Load(url.c_str());
  }
  ASSERT_NE(0u, block);
  EXPECT_EQ(Pattern(10) + std::string(1, '\0'), BlockBytes(block));
  Lines expected = Lines{"KVR7001T: A new KVResourceLoader instance has been created @ADDR. (20)",
                  "KVR7004I: Loading resource source '" + url + "' of type 3.",
                  "KVR7091T: A new KVResource instance has been created @ADDR. (20)"} +
                RequestLines(1, "/bytes/10", 200) +
                Lines{"KVR7039T: Returning 10 bytes to the buffer from response data. (20)",
                      "KVR7037T: End of content stream has been processed normally. (20)",
                      "KVR7009I: Resource source '" + url + "' has been loaded, Length = 11 bytes.",
                      "KVR7092T: A KVResource instance @ADDR has been destroyed. (20)",
                      "KVR7002T: A KVResourceLoader instance @ADDR has been destroyed. (20)"};
  EXPECT_EQ(expected, Run.Lines());
}

TEST_F(HttpResourceTest, BodiesOfEveryShapeLoadWhole) {
  struct BodyCase {
    const char* Path;
    size_t Length;
  };
  const BodyCase cases[] = {
      {"/bytes/10000", 10000},
      {"/bytes/300000", 300000},
      {"/chunked/100000/777", 100000},
      {"/slow/40/8/20", 40},
  };
  ResourceTestEnvironment quiet(LogLevel::Normal);
  for (const BodyCase& c : cases) {
    EXPECT_TRUE(Pattern(c.Length) + std::string(1, '\0') == LoadQuietly(quiet, Server.Url(c.Path))) << c.Path;
  }
  EXPECT_EQ(Lines{}, quiet.Lines());
}

TEST_F(HttpResourceTest, OnlyStatus200IsAccepted) {
  const int codes[] = {404, 500};
  for (int code : codes) {
    ResourceTestEnvironment run;
    std::string path = "/status/" + std::to_string(code);
    {
      KVResourceLoader loader(run.Env());
      PreparedResource resource = loader.LoadOnDemand(Server.Url(path).c_str());
      unsigned char buffer[64];
      EXPECT_EQ(0u, OnDemandRead(buffer, sizeof buffer, resource.get()));
      EXPECT_EQ(0u, resource->Request);
      EXPECT_EQ(0u, resource->Connection);
      resource.reset();
    }
    Lines lines = run.Lines();
    Lines expected = RequestLines(1, path, code) +
                     Lines{"KVR7030E: A response code of " + std::to_string(code) +
                           " was received from the http request for: " + path + "."};
    ASSERT_GE(lines.size(), 4 + expected.size());
    EXPECT_EQ(expected, Lines(lines.begin() + 4, lines.begin() + 4 + static_cast<long>(expected.size()))) << code;
  }
  ResourceTestEnvironment quiet(LogLevel::Normal);
  EXPECT_EQ("<none>", LoadQuietly(quiet, Server.Url("/redirect")));
  EXPECT_EQ((Lines{"KVR7030E: A response code of 302 was received from the http request for: /redirect."}),
            quiet.Lines());
}

TEST_F(HttpResourceTest, TenThousandBytesThroughAFourKilobyteBuffer) {
  KVResourceLoader loader(Run.Env());
  PreparedResource resource = loader.LoadOnDemand(Server.Url("/bytes/10000").c_str());
  unsigned char buffer[4096];
  std::vector<uint32_t> counts;
  std::string body;
  for (int call = 0; call < 4; ++call) {
    uint32_t count = OnDemandRead(buffer, sizeof buffer, resource.get());
    counts.push_back(count);
    body.append(reinterpret_cast<char*>(buffer), count);
  }
  resource.reset();
  EXPECT_EQ((std::vector<uint32_t>{4096, 4096, 1808, 0}), counts);
  EXPECT_TRUE(Pattern(10000) == body);
  Lines lines = Run.Lines();
  Lines expected =
      RequestLines(1, "/bytes/10000", 200) +
      Lines{"KVR7036T: 10000 bytes of response data have been transferred to the overflow cache buffer. (20)",
            "KVR7032T: Returning 4096 bytes (of 10000 bytes) to the buffer from overflow cache. (20)",
            "KVR7032T: Returning 4096 bytes (of 5904 bytes) to the buffer from overflow cache. (20)",
            "KVR7031T: Returning 1808 bytes to the buffer from overflow cache. (20)",
            "KVR7037T: End of content stream has been processed normally. (20)",
            "KVR7092T: A KVResource instance @ADDR has been destroyed. (20)",
            "KVR7058T: A resource @ADDR has been disposed of. (20)"};
  ASSERT_EQ(4 + expected.size(), lines.size());
  EXPECT_EQ(expected, Lines(lines.begin() + 4, lines.end()));
}

TEST_F(HttpResourceTest, AnEmptyBodyEndsAtTheFirstRead) {
  KVResourceLoader loader(Run.Env());
  PreparedResource resource = loader.LoadOnDemand(Server.Url("/empty").c_str());
  unsigned char buffer[64];
  EXPECT_EQ(0u, OnDemandRead(buffer, sizeof buffer, resource.get()));
  resource.reset();
  Lines lines = Run.Lines();
  Lines expected = RequestLines(1, "/empty", 200) +
                   Lines{"KVR7037T: End of content stream has been processed normally. (20)"};
  ASSERT_GE(lines.size(), 4 + expected.size());
  EXPECT_EQ(expected, Lines(lines.begin() + 4, lines.begin() + 4 + static_cast<long>(expected.size())));
}

TEST_F(HttpResourceTest, ABodyCutOrStalledGivesNoBlock) {
  ResourceTestEnvironment quiet(LogLevel::Normal);
  std::string cutUrl = Server.Url("/cut/100000/5000");
  EXPECT_EQ("<none>", LoadQuietly(quiet, cutUrl));
  EXPECT_EQ("<none>", LoadQuietly(quiet, Server.Url("/stall")));
  EXPECT_EQ("<none>", LoadQuietly(quiet, Server.Url("/stall-body/100000/5000")));
  const std::string timedOut = "KVR0022E: Platform API Error: 0x2EE2 - The operation timed out\r";
  EXPECT_EQ((Lines{
                "KVR7033E: Unable to determine if data is available in response to a http request.",
                "KVR0022E: Platform API Error: 0x2EFE - The connection with the server was reset or terminated\r",
                ".",
                "KVR7012E: Resource source '" + cutUrl + "' could not be read to its end; 5000 bytes were discarded.",
                "KVR7026E: Unable to get a response to the http request for: /stall.",
                timedOut,
                ".",
                "KVR7033E: Unable to determine if data is available in response to a http request.",
                timedOut,
                ".",
                "KVR7012E: Resource source '" + Server.Url("/stall-body/100000/5000") +
                    "' could not be read to its end; 5000 bytes were discarded.",
            }),
            quiet.Lines());
}

TEST_F(HttpResourceTest, ARefusedSendIsReDrivenOnceThroughTheProxySettings) {
  std::string path = "/bytes/10";
  std::string url = "http://127.0.0.1:" + std::to_string(UnusedLocalPort()) + path;
  const Lines refused = {
      "KVR7023E: Unable to send the http request for: " + path + ".",
      "KVR0022E: Platform API Error: 0x2EFD - A connection with the server could not be established\r",
      ".",
  };
  auto attempt = [&](int config) {
    return Lines{"KVR7016T: The WinHTTP component has been initialised in config: " + std::to_string(config) +
                     ". (20)",
                 "KVR0017T: Attempting connection to host: 127.0.0.1. (20)",
                 "KVR0019T: Successfully configured connection to host: 127.0.0.1. (20)",
                 "KVR7021T: Attempting request for resource: " + path + " from host. (20)",
                 "KVR7024T: Successfully opened the request for: " + path + ". (20)"} +
           refused;
  };
  const Lines redrive = {"KVR7052T: Attempting to re-drive the load request using the WinHTTP Proxy settings. (20)"};
  KVResourceLoader loader(Run.Env());
  unsigned char buffer[64];
  PreparedResource first = loader.LoadOnDemand(url.c_str());
  EXPECT_EQ(0u, OnDemandRead(buffer, sizeof buffer, first.get()));
  EXPECT_EQ(ConnectionConfig::ProxySettings, first->ConnectionConfiguration);
  first.reset();
  // A later resource finds the client open, starts from configuration 0 and
  // so is re-driven twice.
  PreparedResource second = loader.LoadOnDemand(url.c_str());
  EXPECT_EQ(0u, OnDemandRead(buffer, sizeof buffer, second.get()));
  second.reset();

  const Lines prepared = {"KVR7004I: Loading resource source '" + url + "' of type 3.",
                          "KVR7091T: A new KVResource instance has been created @ADDR. (20)",
                          "KVR7054I: Resource source '" + url + "' has been prepared for loading On Demand."};
  const Lines disposed = {"KVR7092T: A KVResource instance @ADDR has been destroyed. (20)",
                          "KVR7058T: A resource @ADDR has been disposed of. (20)"};
  Lines secondAttempt = Lines{"KVR0017T: Attempting connection to host: 127.0.0.1. (20)",
                              "KVR0019T: Successfully configured connection to host: 127.0.0.1. (20)",
                              "KVR7021T: Attempting request for resource: " + path + " from host. (20)",
                              "KVR7024T: Successfully opened the request for: " + path + ". (20)"} +
                        refused;
  Lines expected = Lines{"KVR7001T: A new KVResourceLoader instance has been created @ADDR. (20)"} + prepared +
                   attempt(1) + redrive + attempt(2) + disposed + prepared + secondAttempt + redrive + attempt(1) +
                   redrive + attempt(2) + disposed;
  EXPECT_EQ(expected, Run.Lines());
}

TEST_F(HttpResourceTest, OtherSendFailuresAreNotReDriven) {
  ResourceTestEnvironment quiet(LogLevel::Normal);
  quiet.Http.FailCall(HttpOp::SendRequest, 1, HttpError::SecureFailure);
  EXPECT_EQ("<none>", LoadQuietly(quiet, Server.Url("/bytes/10")));
  EXPECT_EQ((Lines{"KVR7023E: Unable to send the http request for: /bytes/10.",
                   "KVR0022E: Platform API Error: 0x2F8F - A security error occurred while connecting to the server\r",
                   "."}),
            quiet.Lines());
  EXPECT_EQ(1u, quiet.Http.Calls(HttpOp::Open));
}

TEST_F(HttpResourceTest, AnHttpsUrlIsFetchedOverTlsFromItsPort) {
  HttpsTestCertificate certificate;
  if (certificate.ServerPem().empty()) GTEST_SKIP() << "the openssl tool is not installed";
  HttpTestServer secure("", certificate.ServerPem());
  ASSERT_NE(0, secure.Port());
  ResourceTestEnvironment trusting(LogLevel::Normal, certificate.CertificatePem());
  EXPECT_EQ(Pattern(10) + std::string(1, '\0'), LoadQuietly(trusting, secure.Url("/bytes/10")));
  EXPECT_EQ(Lines{}, trusting.Lines());
}

TEST_F(HttpResourceTest, AnHttpsUrlOfAPlainServerFailsTheSend) {
  // The test server speaks plain HTTP, so the TLS handshake fails the send.
  ResourceTestEnvironment quiet(LogLevel::Normal);
  std::string url = "https://127.0.0.1:" + std::to_string(Server.Port()) + "/bytes/10";
  EXPECT_EQ("<none>", LoadQuietly(quiet, url));
  EXPECT_EQ((Lines{"KVR7023E: Unable to send the http request for: /bytes/10.",
                   "KVR0022E: Platform API Error: 0x2F8F - A security error occurred while connecting to the server\r",
                   "."}),
            quiet.Lines());
}

TEST_F(HttpResourceTest, AnUnknownHostIsReachedThroughTheProxySettings) {
  setenv("http_proxy", Server.Url("").c_str(), 1);
  ResourceTestEnvironment run(LogLevel::Normal);
  std::string body = LoadQuietly(run, "http://no-such-host.invalid/echo");
  unsetenv("http_proxy");
  EXPECT_EQ(0u, body.find("GET http://no-such-host.invalid/echo HTTP/1.1\r\n")) << body;
  EXPECT_EQ((Lines{"KVR7023E: Unable to send the http request for: /echo.",
                   "KVR0022E: Platform API Error: 0x2EE7 - The server name or address could not be resolved\r",
                   "."}),
            run.Lines());
}

TEST_F(HttpResourceTest, APasswordInTheUrlNeverShows) {
  ResourceTestEnvironment run(LogLevel::Debug);
  std::string port = std::to_string(Server.Port());
  {
    KVResourceLoader loader(run.Env());
    EXPECT_EQ(0u, loader.Load(("http://user:secret@127.0.0.1:" + port + "/status/404").c_str()));
    EXPECT_EQ(0u, loader.Load("http://user:secret@127.0.0.1:99999/x"));
  }
  Lines lines = run.Lines();
  for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("secret")) << line;
  EXPECT_EQ("KVR7004I: Loading resource source 'http://user:***@127.0.0.1:" + port + "/status/404' of type 3.",
            lines[1]);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "KVR7015E: Unable to crack the requested URL: http://user:***@127.0.0.1:99999/x."));
}

TEST_F(HttpResourceTest, AFailedShrinkOfTheOverflowCacheFailsTheRead) {
  ResourceTestEnvironment run(LogLevel::Normal);
  std::string url = Server.Url("/bytes/10000");
  {
    KVResourceLoader loader(run.Env());
    PreparedResource resource = loader.LoadOnDemand(url.c_str());
    run.Notes.FailCall(NotesOp::MemRealloc, 1, 0x0107);
    unsigned char buffer[4096];
    EXPECT_EQ(0u, OnDemandRead(buffer, sizeof buffer, resource.get()));
    EXPECT_EQ(0u, resource->OverflowCache);
    EXPECT_EQ(0u, resource->Request);
    EXPECT_EQ(0u, resource->Connection);
    resource.reset();
  }
  EXPECT_EQ((Lines{"KVR0113E: Failed to reallocate a 5904 byte memory buffer.", run.StatusLine(0x0107),
                   "KVR7040E: Unable to shrink the overflow cache to 5904 bytes; the response for " + url +
                       " has been abandoned."}),
            run.Lines());
  EXPECT_EQ(0u, run.Fake.OpenBlockCount());
}

TEST_F(HttpResourceTest, AFailedCacheAllocationFailsTheRead) {
  ResourceTestEnvironment run(LogLevel::Normal);
  {
    KVResourceLoader loader(run.Env());
    PreparedResource resource = loader.LoadOnDemand(Server.Url("/bytes/10000").c_str());
    run.Notes.FailCall(NotesOp::MemAlloc, 1, 0x0107);
    unsigned char buffer[4096];
    EXPECT_EQ(0u, OnDemandRead(buffer, sizeof buffer, resource.get()));
    EXPECT_EQ(0u, resource->Request);
    resource.reset();
  }
  EXPECT_EQ((Lines{"KVR0112E: Failed to allocate a 10000 byte memory buffer.", run.StatusLine(0x0107),
                   "KVR7034E: Failed to allocate an overflow cache memory buffer of 10000 bytes."}),
            run.Lines());
}

TEST_F(HttpResourceTest, DisposingOfAResourceInTheMiddleOfItsBodyReleasesEverything) {
  ResourceTestEnvironment run(LogLevel::Normal);
  {
    KVResourceLoader loader(run.Env());
    PreparedResource resource = loader.LoadOnDemand(Server.Url("/bytes/10000").c_str());
    unsigned char buffer[4096];
    EXPECT_EQ(4096u, OnDemandRead(buffer, sizeof buffer, resource.get()));
    EXPECT_NE(0u, resource->OverflowCache);
    resource.reset();
    EXPECT_EQ(0u, run.Fake.OpenBlockCount());
    EXPECT_EQ(1u, run.Curl.OpenHandleCount());  // the loader's client
  }
  EXPECT_EQ(0u, run.Curl.OpenHandleCount());
}

}  // namespace

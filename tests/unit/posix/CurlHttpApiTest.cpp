#include "platform/posix/CurlHttpApi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/CurlTransfer.h"
#include "platform/posix/PosixSystemApi.h"
#include "tests/support/FullListener.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/HttpsTestCertificate.h"

namespace {

// Where the HTTP client reports its failures.
PosixSystemApi TestSystem;

constexpr const char* UserAgent = "KV Resource Loader 2.0";

std::string Pattern(size_t offset, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += static_cast<char>((offset + i) % 251);
  return out;
}

// What one GET gave: the step that failed (with its error) or the status and body.
struct Fetched {
  std::string FailedAt;
  uint32_t Error = 0;
  uint32_t Status = 0;
  std::string Body;
  uint32_t LargestAvailable = 0;
};

class CurlHttpApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, Server.Port());
    ClearProxyEnvironment();
  }
  void TearDown() override { EXPECT_EQ(0u, Http.OpenHandleCount()); }

  // A GET of http://host:port/path with the header lines given, read to its
  // end with a buffer of bufferSize, on a client of its own or on the one given.
  Fetched Get(const char* host, uint16_t port, const char* path, uint32_t bufferSize = 4096,
              uint32_t access = HttpAccess::NoProxy, HttpHandle sharedClient = 0,
              const char* headers = "Keep-Alive: close") {
    Fetched result;
    HttpHandle client = sharedClient != 0 ? sharedClient : Http.Open(UserAgent, access);
    HttpHandle connection = Http.Connect(client, host, port);
    HttpHandle request = Http.OpenRequest(connection, "GET", path, HttpFlagEscapePercent);
    auto fail = [&](const char* step) {
      result.FailedAt = step;
      result.Error = TestSystem.LastError();
    };
    if (!Http.AddRequestHeaders(request, headers, HttpAddHeader)) {
      fail("header");
    } else if (!Http.SendRequest(request)) {
      fail("send");
    } else if (!Http.ReceiveResponse(request)) {
      fail("receive");
    } else if (!Http.QueryStatusCode(request, &result.Status)) {
      fail("status");
    } else {
      std::vector<char> buffer(bufferSize);
      for (;;) {
        uint32_t available = 0;
        if (!Http.QueryDataAvailable(request, &available)) {
          fail("available");
          break;
        }
        if (available > result.LargestAvailable) result.LargestAvailable = available;
        if (available == 0) break;
        uint32_t read = 0;
        if (!Http.ReadData(request, buffer.data(), bufferSize, &read)) {
          fail("read");
          break;
        }
        result.Body.append(buffer.data(), read);
      }
    }
    Http.CloseHandle(request);
    Http.CloseHandle(connection);
    if (sharedClient == 0) Http.CloseHandle(client);
    return result;
  }
  Fetched GetLocal(const char* path, uint32_t bufferSize = 4096) {
    return Get("127.0.0.1", Server.Port(), path, bufferSize);
  }

  HttpTestServer Server;
  // Short enough for the stall cases, long enough for a loaded machine.
  CurlHttpApi Http{TestSystem, HttpTimeouts{2000, 2000, 1500}};
};

struct CrackCase {
  const char* Url;
  UrlPart Part;
  const char* Expected;  // nullptr: the crack fails with Error
  uint32_t Error;
};

TEST_F(CurlHttpApiTest, CrackUrlGivesEachPart) {
  const CrackCase cases[] = {
      {"http://host.example:8080/a/b.dxl?x=1&y=2#top", UrlPart::Scheme, "http", 0},
      {"http://host.example:8080/a/b.dxl?x=1&y=2#top", UrlPart::Host, "host.example", 0},
      {"http://host.example:8080/a/b.dxl?x=1&y=2#top", UrlPart::Port, "8080", 0},
      {"http://host.example:8080/a/b.dxl?x=1&y=2#top", UrlPart::Path, "/a/b.dxl?x=1&y=2", 0},
      {"HTTPS://Host.Example/design/", UrlPart::Scheme, "https", 0},
      {"https://host.example/design/", UrlPart::Port, "", 0},
      {"http://host.example", UrlPart::Path, "/", 0},
      {"http://user:secret@host.example/x", UrlPart::Host, "host.example", 0},
      {"http://host.example/a b.dxl", UrlPart::Path, "/a b.dxl", 0},
      {"ftp://host.example/x", UrlPart::Host, nullptr, HttpError::UnrecognizedScheme},
      {"file://", UrlPart::Host, nullptr, HttpError::InvalidUrl},
      // Three slashes: no host, not the host "m.xml".
      {"http:///m.xml", UrlPart::Host, nullptr, HttpError::InvalidUrl},
      {"HTTPS:///m.xml", UrlPart::Path, nullptr, HttpError::InvalidUrl},
      {"no url at all", UrlPart::Host, nullptr, HttpError::InvalidUrl},
  };
  for (const CrackCase& c : cases) {
    char out[256] = "";
    TestSystem.SetLastError(0);
    bool cracked = Http.CrackUrl(c.Url, c.Part, out, sizeof out);
    if (c.Expected != nullptr) {
      EXPECT_TRUE(cracked) << c.Url;
      EXPECT_STREQ(c.Expected, out) << c.Url;
    } else {
      EXPECT_FALSE(cracked) << c.Url;
      EXPECT_EQ(c.Error, TestSystem.LastError()) << c.Url;
    }
  }
}

TEST_F(CurlHttpApiTest, TheRequestCarriesTheAgentTheHeaderThePortAndTheQuery) {
  Fetched got = GetLocal("/echo?design=main&v=2");
  ASSERT_EQ("", got.FailedAt);
  EXPECT_EQ(200u, got.Status);
  EXPECT_NE(std::string::npos, got.Body.find("GET /echo?design=main&v=2 HTTP/1.1\r\n")) << got.Body;
  EXPECT_NE(std::string::npos, got.Body.find("User-Agent: KV Resource Loader 2.0\r\n")) << got.Body;
  EXPECT_NE(std::string::npos, got.Body.find("Keep-Alive: close\r\n")) << got.Body;
  EXPECT_NE(std::string::npos, got.Body.find("Host: 127.0.0.1:" + std::to_string(Server.Port()))) << got.Body;
}

TEST_F(CurlHttpApiTest, UnsafeCharactersOfThePathAreEscapedAndABarePercentSignToo) {
  Fetched got = GetLocal("/echo/a b%20c%zz%");
  ASSERT_EQ("", got.FailedAt);
  EXPECT_NE(std::string::npos, got.Body.find("GET /echo/a%20b%20c%25zz%25 HTTP/1.1")) << got.Body;
}

TEST_F(CurlHttpApiTest, TheRequestsOfOneClientShareItsConnection) {
  HttpHandle client = Http.Open(UserAgent, HttpAccess::NoProxy);
  Fetched first = Get("127.0.0.1", Server.Port(), "/peer", 4096, HttpAccess::NoProxy, client);
  Fetched cut = Get("127.0.0.1", Server.Port(), "/cut/100/10", 4096, HttpAccess::NoProxy, client);
  Fetched second = Get("127.0.0.1", Server.Port(), "/peer", 4096, HttpAccess::NoProxy, client);
  Fetched third = Get("127.0.0.1", Server.Port(), "/peer", 4096, HttpAccess::NoProxy, client);
  Http.CloseHandle(client);
  Fetched other = GetLocal("/peer");
  ASSERT_EQ("", first.FailedAt);
  EXPECT_EQ("available", cut.FailedAt);
  ASSERT_EQ("", second.FailedAt);
  // A connection the server closed is not taken again; a live one is.
  EXPECT_NE(first.Body, second.Body);
  EXPECT_EQ(second.Body, third.Body);
  EXPECT_NE(third.Body, other.Body);
}

// A request takes the handles the last one of its client gave back: whatever
// that one set or left (its headers, a body stopped halfway with its
// transfer paused, a time-out) is gone when the next is made.
TEST_F(CurlHttpApiTest, ARequestOnHandlesTakenAgainIsMadeAsOnNewOnes) {
  HttpHandle client = Http.Open(UserAgent, HttpAccess::NoProxy);
  const uint16_t port = Server.Port();
  Fetched marked = Get("127.0.0.1", port, "/echo?first", 4096, HttpAccess::NoProxy, client,
                       "Keep-Alive: close\r\nX-First: 1\r\nRange: bytes=0-1");
  ASSERT_EQ("", marked.FailedAt);
  ASSERT_NE(std::string::npos, marked.Body.find("X-First: 1\r\n")) << marked.Body;

  HttpHandle connection = Http.Connect(client, "127.0.0.1", port);
  HttpHandle stopped = Http.OpenRequest(connection, "GET", "/bytes/1000000", HttpFlagEscapePercent);
  char piece[100];
  uint32_t read = 0;
  ASSERT_TRUE(Http.SendRequest(stopped) && Http.ReceiveResponse(stopped));
  ASSERT_TRUE(Http.ReadData(stopped, piece, sizeof piece, &read));
  Http.CloseHandle(stopped);
  Http.CloseHandle(connection);
  EXPECT_EQ("receive", Get("127.0.0.1", port, "/stall", 4096, HttpAccess::NoProxy, client).FailedAt);

  Fetched plain = Get("127.0.0.1", port, "/echo?second", 4096, HttpAccess::NoProxy, client);
  Fetched whole = Get("127.0.0.1", port, "/bytes/300000", 4096, HttpAccess::NoProxy, client);
  Http.CloseHandle(client);
  Fetched fresh = GetLocal("/echo?second");
  ASSERT_EQ("", plain.FailedAt);
  EXPECT_EQ(fresh.Body, plain.Body);
  EXPECT_EQ(std::string::npos, plain.Body.find("X-First")) << plain.Body;
  EXPECT_EQ(std::string::npos, plain.Body.find("Range")) << plain.Body;
  EXPECT_EQ("", whole.FailedAt);
  EXPECT_EQ(Pattern(0, 300000), whole.Body);
}

TEST_F(CurlHttpApiTest, StatusCodesAreReportedAndRedirectsAreNotFollowed) {
  const uint32_t codes[] = {404, 500};
  for (uint32_t code : codes) {
    Fetched got = GetLocal(("/status/" + std::to_string(code)).c_str());
    EXPECT_EQ("", got.FailedAt);
    EXPECT_EQ(code, got.Status);
  }
  Fetched redirected = GetLocal("/redirect");
  EXPECT_EQ(302u, redirected.Status);
  EXPECT_EQ("moved\n", redirected.Body);
}

struct BodyCase {
  const char* Path;
  size_t Length;
  uint32_t Buffer;
};

TEST_F(CurlHttpApiTest, BodiesArriveWholeAndInOrder) {
  const BodyCase cases[] = {
      {"/bytes/10", 10, 4096},       {"/bytes/10000", 10000, 4096},   {"/bytes/10000", 10000, 7},
      {"/chunked/100000/1000", 100000, 4096}, {"/empty", 0, 4096},   {"/slow/50/10/20", 50, 4096},
      {"/bytes/3000000", 3000000, 65536},
  };
  for (const BodyCase& c : cases) {
    Fetched got = GetLocal(c.Path, c.Buffer);
    EXPECT_EQ("", got.FailedAt) << c.Path;
    EXPECT_EQ(200u, got.Status) << c.Path;
    EXPECT_EQ(c.Length, got.Body.size()) << c.Path;
    EXPECT_TRUE(got.Body == Pattern(0, c.Length)) << c.Path;
  }
}

TEST_F(CurlHttpApiTest, ABodyThatArrivedAtOnceIsReportedAvailableAtOnce) {
  HttpHandle client = Http.Open(UserAgent, HttpAccess::NoProxy);
  HttpHandle connection = Http.Connect(client, "127.0.0.1", Server.Port());
  HttpHandle request = Http.OpenRequest(connection, "GET", "/bytes/10000", 0);
  ASSERT_TRUE(Http.SendRequest(request));
  ASSERT_TRUE(Http.ReceiveResponse(request));
  uint32_t available = 0;
  ASSERT_TRUE(Http.QueryDataAvailable(request, &available));
  EXPECT_EQ(10000u, available);
  Http.CloseHandle(request);
  Http.CloseHandle(connection);
  Http.CloseHandle(client);
}

TEST_F(CurlHttpApiTest, AGreatBodyIsStagedInBoundedPieces) {
  Fetched got = GetLocal("/bytes/8000000", 4096);
  EXPECT_EQ("", got.FailedAt);
  EXPECT_EQ(8000000u, got.Body.size());
  EXPECT_LE(got.LargestAvailable, CurlTransfer::StageLimit + CURL_MAX_WRITE_SIZE);
}

TEST_F(CurlHttpApiTest, ACutConnectionDeliversWhatCameThenFails) {
  Fetched got = GetLocal("/cut/1000/10");
  EXPECT_EQ(Pattern(0, 10), got.Body);
  EXPECT_EQ("available", got.FailedAt);
  EXPECT_EQ(HttpError::ConnectionError, got.Error);
}

TEST_F(CurlHttpApiTest, AStalledServerTimesOut) {
  Fetched silent = GetLocal("/stall");
  EXPECT_EQ("receive", silent.FailedAt);
  EXPECT_EQ(HttpError::Timeout, silent.Error);

  Fetched halfway = GetLocal("/stall-body/1000/10");
  EXPECT_EQ(Pattern(0, 10), halfway.Body);
  EXPECT_EQ("available", halfway.FailedAt);
  EXPECT_EQ(HttpError::Timeout, halfway.Error);
}

TEST_F(CurlHttpApiTest, ARefusedConnectionAndAnUnknownHostFailTheSend) {
  Fetched refused = Get("127.0.0.1", UnusedLocalPort(), "/bytes/10");
  EXPECT_EQ("send", refused.FailedAt);
  EXPECT_EQ(HttpError::CannotConnect, refused.Error);

  Fetched unknown = Get("no-such-host.invalid", 80, "/bytes/10");
  EXPECT_EQ("send", unknown.FailedAt);
  EXPECT_EQ(HttpError::NameNotResolved, unknown.Error);
}

TEST_F(CurlHttpApiTest, OnlyTheSystemAccessTypeGoesThroughTheProxy) {
  setenv("http_proxy", Server.Url("").c_str(), 1);
  Fetched proxied = Get("no-such-host.invalid", 80, "/echo", 4096, HttpAccess::DefaultProxy);
  Fetched direct = Get("no-such-host.invalid", 80, "/echo", 4096, HttpAccess::NoProxy);
  unsetenv("http_proxy");

  ASSERT_EQ("", proxied.FailedAt);
  EXPECT_NE(std::string::npos, proxied.Body.find("GET http://no-such-host.invalid/echo HTTP/1.1")) << proxied.Body;
  EXPECT_EQ("send", direct.FailedAt);
  EXPECT_EQ(HttpError::NameNotResolved, direct.Error);
}

TEST_F(CurlHttpApiTest, CallsOutOfOrderOrOnWrongHandlesFail) {
  HttpHandle client = Http.Open(UserAgent, HttpAccess::NoProxy);
  TestSystem.SetLastError(0);
  EXPECT_EQ(0u, Http.OpenRequest(client, "GET", "/", 0));
  EXPECT_EQ(HttpError::InvalidHandle, TestSystem.LastError());
  HttpHandle connection = Http.Connect(client, "127.0.0.1", Server.Port());
  HttpHandle request = Http.OpenRequest(connection, "GET", "/bytes/10", 0);
  uint32_t value = 0;
  EXPECT_FALSE(Http.QueryDataAvailable(request, &value));
  EXPECT_EQ(HttpError::IncorrectHandleState, TestSystem.LastError());
  EXPECT_FALSE(Http.ReceiveResponse(request));
  EXPECT_EQ(HttpError::IncorrectHandleState, TestSystem.LastError());
  ASSERT_TRUE(Http.SendRequest(request));
  EXPECT_FALSE(Http.AddRequestHeaders(request, "X-Late: 1", HttpAddHeader));
  EXPECT_EQ(HttpError::IncorrectHandleState, TestSystem.LastError());
  Http.CloseHandle(connection);  // a request outlives the connection it came from
  ASSERT_TRUE(Http.ReceiveResponse(request));
  ASSERT_TRUE(Http.QueryStatusCode(request, &value));
  EXPECT_EQ(200u, value);
  Http.CloseHandle(request);
  Http.CloseHandle(client);
}

}  // namespace

namespace {

// A secure GET of path on the TLS server: "sent: <error>" when the send
// fails, otherwise the status code and the body.
std::string GetSecurely(CurlHttpApi& http, uint16_t port, uint32_t access, const char* path) {
  HttpHandle client = http.Open(UserAgent, access);
  HttpHandle connection = http.Connect(client, "127.0.0.1", port);
  HttpHandle request = http.OpenRequest(connection, "GET", path, HttpFlagSecure);
  TestSystem.SetLastError(0);
  std::string result;
  uint32_t status = 0;
  if (!http.SendRequest(request)) {
    result = "send: " + std::to_string(TestSystem.LastError());
  } else if (http.ReceiveResponse(request) && http.QueryStatusCode(request, &status)) {
    result = std::to_string(status) + " ";
    char buffer[4096];
    uint32_t read = 0;
    while (http.ReadData(request, buffer, sizeof buffer, &read) && read > 0) result.append(buffer, read);
  }
  http.CloseHandle(request);
  http.CloseHandle(connection);
  http.CloseHandle(client);
  return result;
}

class CurlHttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Certificate.ServerPem().empty()) GTEST_SKIP() << "the openssl tool is not installed";
    ClearProxyEnvironment();
    Server = std::make_unique<HttpTestServer>("", Certificate.ServerPem());
    ASSERT_NE(0, Server->Port());
    ASSERT_NE(0, Proxy.Port());
  }
  void TearDown() override { unsetenv("https_proxy"); }

  HttpsTestCertificate Certificate;
  std::unique_ptr<HttpTestServer> Server;
  HttpTestServer Proxy;
};

TEST_F(CurlHttpsTest, ACertificateThePlatformRejectsFailsTheSend) {
  CurlHttpApi http{TestSystem, HttpTimeouts{2000, 2000, 2000}};
  const std::string rejected = "send: " + std::to_string(HttpError::SecureFailure);
  EXPECT_EQ(rejected, GetSecurely(http, Server->Port(), HttpAccess::NoProxy, "/bytes/10"));
  // Through a proxy's tunnel too, and not only once the response is awaited.
  setenv("https_proxy", Proxy.Url("").c_str(), 1);
  EXPECT_EQ(rejected, GetSecurely(http, Server->Port(), HttpAccess::DefaultProxy, "/bytes/10"));
}

TEST_F(CurlHttpsTest, ATrustedServerAnswersDirectlyAndThroughATunnel) {
  CurlHttpApi http{TestSystem, HttpTimeouts{2000, 2000, 2000}, Certificate.CertificatePem()};
  EXPECT_EQ("200 " + Pattern(0, 10), GetSecurely(http, Server->Port(), HttpAccess::NoProxy, "/bytes/10"));
  setenv("https_proxy", Proxy.Url("").c_str(), 1);
  // The status is the server's, not the tunnel's.
  EXPECT_EQ("404 status 404\n", GetSecurely(http, Server->Port(), HttpAccess::DefaultProxy, "/status/404"));
  EXPECT_EQ("200 " + Pattern(0, 10), GetSecurely(http, Server->Port(), HttpAccess::DefaultProxy, "/bytes/10"));
}

TEST(CurlConnectTest, AServerThatNeverAnswersTheConnectionTimesOut) {
  ClearProxyEnvironment();
  FullListener listener;
  ASSERT_NE(0, listener.Port());
  CurlHttpApi http{TestSystem, HttpTimeouts{300, 300, 300}};
  HttpHandle client = http.Open(UserAgent, HttpAccess::NoProxy);
  HttpHandle connection = http.Connect(client, "127.0.0.1", listener.Port());
  HttpHandle request = http.OpenRequest(connection, "GET", "/", 0);
  TestSystem.SetLastError(0);
  EXPECT_FALSE(http.SendRequest(request));
  EXPECT_EQ(HttpError::Timeout, TestSystem.LastError());
  http.CloseHandle(request);
  http.CloseHandle(connection);
  http.CloseHandle(client);
}

}  // namespace

// The downloads ahead of CurlHttpApi against the scripted local server: what
// they answer, that they are the loader's own request, that a failure ahead
// changes nothing, their bounds, and that they end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/FetchAheadWindow.h"
#include "platform/posix/PosixSystemApi.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/HttpsTestCertificate.h"

namespace {

// Where the HTTP client reports its failures.
PosixSystemApi TestSystem;

constexpr const char* UserAgent = "KV Resource Loader 2.0";
// GetWith sends this header unless a test passes another. Some tests pass "Keep-Alive: open" to
// make a request that differs from the one a response was downloaded for.
constexpr const char* LoaderHeader = "Keep-Alive: close";

// What a GET gave: the call that failed (with its code), or the status and body.
struct Got {
  // Stays empty when each call succeeded, so a failed request and an answered one never compare
  // equal.
  std::string FailedAt;
  uint32_t Error = 0;
  uint32_t Status = 0;
  std::string Body;
  // Compares the partial body too: a transfer that breaks off after a different number of bytes
  // counts as a different outcome.
  bool operator==(const Got& other) const {
    return FailedAt == other.FailedAt && Error == other.Error && Status == other.Status && Body == other.Body;
  }
};

// The loader's sequence of calls for a path of the local server on port.
Got GetWith(CurlHttpApi& http, HttpHandle client, uint16_t port, const std::string& path, uint32_t flags,
            const char* header = LoaderHeader) {
  Got got;
  HttpHandle connection = http.Connect(client, "127.0.0.1", port);
  HttpHandle request = http.OpenRequest(connection, "GET", path.c_str(), flags);
  uint32_t available = 0;
  // Returns true so that it can stand behind && in the chain below and end it. The error code is
  // fetched here at once, before the CloseHandle calls could replace it.
  auto failed = [&](const char* call) {
    got.FailedAt = call;
    got.Error = TestSystem.LastError();
    return true;
  };
  // Stops at the first call that fails and notes its name. The empty branch is the failure case:
  // no body is read, but control still reaches the CloseHandle calls.
  if ((!http.AddRequestHeaders(request, header, HttpAddHeader) && failed("header")) ||
      (!http.SendRequest(request) && failed("send")) || (!http.ReceiveResponse(request) && failed("receive")) ||
      (!http.QueryStatusCode(request, &got.Status) && failed("status"))) {
  } else {
    char buffer[4096];
    // When the query fails, failed() records it and returns true, so the negation makes the
    // condition false and the loop ends.
    while (http.QueryDataAvailable(request, &available) || !failed("available")) {
      // Success with zero bytes available is the normal end of the body, not an error.
      if (available == 0) break;
      uint32_t read = 0;
      if (!http.ReadData(request, buffer, sizeof buffer, &read)) {
        failed("read");
        break;
      }
      // Only the bytes really read are added, and they stay in Body if a later read fails.
      got.Body.append(buffer, read);
    }
  }
  http.CloseHandle(request);
  http.CloseHandle(connection);
  return got;
}

// Waits up to 10 s for the window to get there.
bool WaitFor(const CurlHttpApi& http, const std::function<bool(const FetchAheadWindow&)>& done) {
  for (int i = 0; i < 1000; ++i) {
    // The condition is tried before each pause, so a state already reached costs no waiting.
    if (done(http.Window())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Gives each test its own server, HTTP client and open session. TearDown closes the session and
// then expects no open handle, so a test that opens a further session has to close it itself.
class FetchAheadWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, Server.Port());
    ClearProxyEnvironment();
    Client = Http.Open(UserAgent, HttpAccess::NoProxy);
  }
  void TearDown() override {
    Http.CloseHandle(Client);
    EXPECT_EQ(0u, Http.OpenHandleCount());
  }

  Got Get(const std::string& path, const char* header = LoaderHeader) {
    return GetWith(Http, Client, Server.Port(), path, HttpFlagEscapePercent, header);
  }

  bool Expect(const std::vector<std::string>& paths, FetchAheadLimits limits = {}) {
    std::vector<std::string> urls;
    // The strings are all in place before their pointers are taken below. Taking c_str() inside
    // this loop would leave pointers dangling when the vector grows and moves its strings.
    for (const std::string& path : paths) urls.push_back(Server.Url(path));
    std::vector<const char*> texts;
    for (const std::string& url : urls) texts.push_back(url.c_str());
    return Http.ExpectRequests(texts.data(), texts.size(), limits);
  }

  // The :: is needed: inside the class the plain name finds this method and hides the free
  // function.
  bool WaitFor(const std::function<bool(const FetchAheadWindow&)>& done) { return ::WaitFor(Http, done); }

  // Declared before Http and so destroyed after it: the server is still there while the client and
  // its downloads are taken down.
  HttpTestServer Server;
  CurlHttpApi Http{TestSystem, HttpTimeouts{5000, 5000, 5000}};
  HttpHandle Client = 0;
};

TEST_F(FetchAheadWindowTest, AHeldResponseAnswersItsRequestOnce) {
  // /peer shows the port of the connection: the loader's own is reused.
  std::string loaderPort = Get("/peer").Body;
  ASSERT_TRUE(Expect({"/peer?a", "/bytes/3000"}));
  // No downloads under way would also be true before one had started, so held bytes are asked for
  // as well.
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 0 && w.HeldBytes() > 0; }));
  Got ahead = Get("/peer?a");
  EXPECT_EQ(ahead.Status, 200u);
  // Another port means the body came over a download's connection. The second request for the same
  // path finds nothing held any more and shows the loader's own port.
  EXPECT_NE(ahead.Body, loaderPort);
  EXPECT_EQ(Get("/peer?a").Body, loaderPort);
  Got bytes = Get("/bytes/3000");
  EXPECT_EQ(bytes.Body.size(), 3000u);
  EXPECT_EQ(Http.Window().HeldBytes(), 0u);
  // Fails only if the window is running and still has downloads; a stopped window or an idle one
  // both pass.
  EXPECT_FALSE(Http.Window().Running() && Http.Window().Downloads() > 0);
}

TEST_F(FetchAheadWindowTest, TheRequestAheadIsTheLoadersRequest) {
  // A request goes first because the downloads ahead are made the way the last request was, with
  // its header and session.
  Get("/bytes/1");
  // Mixes a space, quotes, an invalid escape (%zz) and a valid one (%41), so a difference in
  // escaping between the two ways would show in the echoed request.
  const std::string path = "/echo/a b%zz\"x\"?q=1&r=%41";
  ASSERT_TRUE(Expect({path}));
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.HeldBytes() > 0; }));
  Got held = Get(path);
  Got live = Get(path);
  EXPECT_EQ(held.Status, 200u);
  // The first Get takes the held response and the second goes to the server, so equal bodies mean
  // both sent the same request.
  EXPECT_EQ(held.Body, live.Body);
  EXPECT_NE(held.Body.find("User-Agent: KV Resource Loader 2.0"), std::string::npos) << held.Body;
  EXPECT_NE(held.Body.find(LoaderHeader), std::string::npos) << held.Body;
}

TEST_F(FetchAheadWindowTest, AFailureAheadLeavesTheRequestAsItWouldBe) {
  const std::vector<std::string> paths = {"/status/404", "/cut/1000/100", "/redirect", "/bytes/5000",
                                          "/chunked/6000/1000", "/empty"};
  std::vector<Got> without;
  // The reference answers are gathered before any list is given, so no download ahead can have
  // touched them.
  for (const std::string& path : paths) without.push_back(Get(path));
  FetchAheadLimits limits;
  limits.BodyBytes = 4096;  // /bytes/5000 and the chunked body are over it
  ASSERT_TRUE(Expect(paths, limits));
  // Finished() has to count the failed and the oversized downloads as well as the held ones, or
  // this wait for all six would run out.
  ASSERT_TRUE(WaitFor([&](const FetchAheadWindow& w) { return w.Finished() == paths.size(); }));
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(Get(paths[i]), without[i]) << paths[i];
  EXPECT_EQ(Http.Window().HeldBytes(), 0u);
}

TEST_F(FetchAheadWindowTest, ARequestMadeOtherwiseIsNotAnsweredAhead) {
  std::string loaderPort = Get("/peer").Body;
  ASSERT_TRUE(Expect({"/peer?b", "/peer?c"}));
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 0 && w.HeldBytes() > 0; }));
  // Another header: the held response was asked for otherwise.
  EXPECT_EQ(Get("/peer?b", "Keep-Alive: open").Body, loaderPort);
  // The window starts again as the last request was made.
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 0 && w.HeldBytes() > 0; }));
  // The restarted window fetched this path with the new header, so it is answered ahead and shows
  // a port other than the loader's.
  EXPECT_NE(Get("/peer?c", "Keep-Alive: open").Body, loaderPort);
}

// The downloads of a new shape take the handles the last shape's ended
// with: none keeps the proxy choice or a header of the last.
TEST_F(FetchAheadWindowTest, ADownloadOfANewShapeKeepsNothingOfTheLast) {
  Get("/bytes/1", "Keep-Alive: close\r\nX-First: 1");
  // With a limit of two, only the first two paths are fetched at this point; the later ones are
  // left for the window to fetch after it moves on or starts again.
  ASSERT_TRUE(Expect({"/echo?1", "/echo?2", "/echo?3", "/echo?4"}, FetchAheadLimits{2}));
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 0 && w.Finished() == 2; }));
  Got direct = Get("/echo?1", "Keep-Alive: close\r\nX-First: 1");
  EXPECT_NE(direct.Body.find("GET /echo?1 HTTP/1.1\r\n"), std::string::npos) << direct.Body;
  EXPECT_NE(direct.Body.find("X-First: 1\r\n"), std::string::npos) << direct.Body;

  // The test server also plays the proxy. A proxied request names the absolute URL in its first
  // line and a direct one only the path, so the echoed line tells which way was taken.
  setenv("http_proxy", Server.Url("").c_str(), 1);
  HttpHandle proxied = Http.Open(UserAgent, HttpAccess::DefaultProxy);
  // Whatever was held was fetched directly, so this request goes out live through the proxy, and
  // the window starts again in its shape.
  Got live = GetWith(Http, proxied, Server.Port(), "/echo?2", HttpFlagEscapePercent);
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 0 && w.HeldBytes() > 0; }));
  Got ahead = GetWith(Http, proxied, Server.Port(), "/echo?3", HttpFlagEscapePercent);
  // The variable belongs to the whole process and would otherwise reach the tests that run later.
  unsetenv("http_proxy");
  Http.CloseHandle(proxied);
  const std::string throughProxy = "GET " + Server.Url("/echo?3") + " HTTP/1.1\r\n";
  EXPECT_NE(live.Body.find("GET " + Server.Url("/echo?2")), std::string::npos) << live.Body;
  EXPECT_NE(ahead.Body.find(throughProxy), std::string::npos) << ahead.Body;
  EXPECT_EQ(ahead.Body.find("X-First"), std::string::npos) << ahead.Body;
}

TEST_F(FetchAheadWindowTest, SkippedURLsAreDroppedAndTheWindowMovesOn) {
  Get("/bytes/1");
  ASSERT_TRUE(Expect({"/bytes/10", "/bytes/20", "/bytes/30", "/bytes/40"}, FetchAheadLimits{2}));
  // The first two bodies, 10 + 20 bytes, fill the window of two.
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 0 && w.HeldBytes() == 30; }));
  // Asking for the third drops the first two; the fourth comes in its place.
  EXPECT_EQ(Get("/bytes/30").Body.size(), 30u);
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 0 && w.HeldBytes() == 40; }));
  EXPECT_EQ(Get("/bytes/10").Body.size(), 10u);
  // The dropped first path was fetched live just now, and going back to it left the held fourth
  // body alone.
  EXPECT_EQ(Http.Window().HeldBytes(), 40u);
}

TEST_F(FetchAheadWindowTest, HeldBodiesStayWithinTheBudget) {
  Get("/bytes/1");
  // Each body is under 2000 bytes, but together they make 1500 + 1400 + 1300 = 4200, over the
  // budget of 3000, so at least one cannot be held. The requests below must still get each body
  // whole.
  FetchAheadLimits limits{4, 3000, 2000};
  ASSERT_TRUE(Expect({"/bytes/1500", "/chunked/1400/100", "/bytes/1300"}, limits));
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Finished() == 3; }));
  EXPECT_LE(Http.Window().HeldBytes(), 3000u);
  EXPECT_EQ(Get("/bytes/1500").Body.size(), 1500u);
  EXPECT_EQ(Get("/chunked/1400/100").Body.size(), 1400u);
  EXPECT_EQ(Get("/bytes/1300").Body.size(), 1300u);
}

TEST_F(FetchAheadWindowTest, AtMostNAreUnderWayAndEndingCancelsThem) {
  Get("/bytes/1");
  ASSERT_TRUE(Expect({"/stall", "/stall?2", "/stall?3", "/stall?4"}, FetchAheadLimits{2}));
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 2; }));
  // Gives a third download time to appear if the limit of two did not hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Http.Window().Downloads(), 2u);
  // The stalled downloads end at once, long before their time-outs.
  auto start = std::chrono::steady_clock::now();
  // An empty list ends the window: null is accepted here because the count is 0, while null with a
  // count of 2 is refused as an invalid parameter.
  EXPECT_TRUE(Http.ExpectRequests(nullptr, 0, FetchAheadLimits{}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(Http.Window().Running());
  EXPECT_EQ(Http.Window().Downloads(), 0u);
  EXPECT_EQ(Http.Window().HeldBytes(), 0u);
}

TEST_F(FetchAheadWindowTest, ARequestWaitsForItsDownloadUnderWay) {
  Get("/bytes/1");
  ASSERT_TRUE(Expect({"/slow/300/100/100"}));
  // Makes sure the request meets a download that is still running, not one already held or not yet
  // begun.
  ASSERT_TRUE(WaitFor([](const FetchAheadWindow& w) { return w.Downloads() == 1; }));
  Got got = Get("/slow/300/100/100");
  EXPECT_EQ(got.Status, 200u);
  EXPECT_EQ(got.Body.size(), 300u);
  EXPECT_EQ(Http.Window().Downloads(), 0u);
}

TEST_F(FetchAheadWindowTest, NoListOrNoRequestsStartsNothing) {
  Get("/bytes/1");
  // A limit of zero is accepted as a valid call, but no window runs.
  EXPECT_TRUE(Expect({"/bytes/10"}, FetchAheadLimits{0}));
  EXPECT_FALSE(Http.Window().Running());
  // Neither text is an HTTP URL. They are passed over without an error, and with nothing left to
  // fetch no window starts.
  const char* notHttp[] = {"file:///data/x.dxl", "#101"};
  EXPECT_TRUE(Http.ExpectRequests(notHttp, 2, FetchAheadLimits{}));
  EXPECT_FALSE(Http.Window().Running());
  EXPECT_FALSE(Http.ExpectRequests(nullptr, 2, FetchAheadLimits{}));
  EXPECT_EQ(TestSystem.LastError(), HttpError::InvalidParameter);
}

// Over TLS a download ahead verifies the server as the request would: one
// the client does not trust is never held, and the request fails as ever.
TEST(FetchAheadTlsTest, ADownloadAheadVerifiesTheServerAsTheRequestWould) {
  HttpsTestCertificate certificate;
  if (certificate.ServerPem().empty()) GTEST_SKIP() << "the openssl tool is not installed";
  ClearProxyEnvironment();
  HttpTestServer server("", certificate.ServerPem());
  ASSERT_NE(0, server.Port());
  const uint32_t secure = HttpFlagEscapePercent | HttpFlagSecure;
  std::string url = server.Url("/bytes/10");
  const char* urls[] = {url.c_str()};
  // Each round builds a new client, so nothing from the untrusted round can carry over into the
  // trusted one.
  for (bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "trusted" : "untrusted");
    CurlHttpApi http{TestSystem, HttpTimeouts{5000, 5000, 5000}, trusted ? certificate.CertificatePem() : ""};
    HttpHandle client = http.Open(UserAgent, HttpAccess::NoProxy);
    // In the untrusted round this request fails itself, yet it still gives the downloads their
    // shape: the wait below needs one to finish.
    Got first = GetWith(http, client, server.Port(), "/bytes/1", secure);
    ASSERT_TRUE(http.ExpectRequests(urls, 1, FetchAheadLimits{}));
    ASSERT_TRUE(WaitFor(http, [](const FetchAheadWindow& w) { return w.Finished() == 1; }));
    EXPECT_EQ(http.Window().HeldBytes(), trusted ? 10u : 0u);
    Got got = GetWith(http, client, server.Port(), "/bytes/10", secure);
    if (trusted) {
      EXPECT_EQ(got.Status, 200u);
      EXPECT_EQ(got.Body.size(), 10u);
    } else {
      // The certificate is refused while the request is being sent, so the failure shows at that
      // call and not at the receive.
      EXPECT_EQ(got.FailedAt, "send");
      EXPECT_EQ(got.Error, HttpError::SecureFailure);
      EXPECT_EQ(first.Error, HttpError::SecureFailure);
    }
    http.CloseHandle(client);
  }
}

}  // namespace

// Every HTTP call that can fail, failed once on purpose in front of the real
// client: the lines logged, whether the read was re-driven, and that only
// the loader's client handle is left open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "tests/support/HttpTestServer.h"
#include "tests/unit/resource/ResourceTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

struct FailureCase {
  HttpOp Op;
  uint32_t Call;  // which call of the operation fails
  uint32_t Code;
  const char* Path;
  Lines Expected;      // "<url>" stands for the URL
  uint32_t Returned;   // what the first read returns
  uint32_t Opens;      // client opens: 2 after a re-drive
};

const std::string NoMemory =
    "KVR0022E: Platform API Error: 0x0008 - Not enough memory is available to complete this operation.\r";

TEST(HttpFailureTest, EachFailedCallIsReportedAndClosesTheRequest) {
  const FailureCase cases[] = {
      {HttpOp::Open, 1, HttpError::OutOfMemory, "/bytes/10",
       {"KVR7014E: Unable to initialise the WinHTTP component.", NoMemory, "."}, 0, 1},
      {HttpOp::CrackUrl, 1, HttpError::InvalidUrl, "/bytes/10",
       {"KVR7015E: Unable to crack the requested URL: <url>.",
        "KVR0022E: Platform API Error: 0x2EE5 - The URL is invalid\r", "."},
       0, 1},
      {HttpOp::Connect, 1, HttpError::CannotConnect, "/bytes/10",
       {"KVR7018E: Unable to make the http connection to host: 127.0.0.1.",
        "KVR0022E: Platform API Error: 0x2EFD - A connection with the server could not be established\r", "."},
       0, 1},
      {HttpOp::CrackUrl, 4, HttpError::InvalidUrl, "/bytes/10",
       {"KVR7020E: Unable to crack the requested URL: <url>.",
        "KVR0022E: Platform API Error: 0x2EE5 - The URL is invalid\r", "."},
       0, 1},
      {HttpOp::OpenRequest, 1, HttpError::OutOfMemory, "/bytes/10",
       {"KVR7022E: Unable to open the http request for: /bytes/10.", NoMemory, "."}, 0, 1},
      {HttpOp::AddRequestHeaders, 1, HttpError::NameNotResolved, "/bytes/10",
       {"KVR7059E: Unable to add a http header to the http request for: /bytes/10.",
        "KVR0022E: Platform API Error: 0x2EE7 - The server name or address could not be resolved\r", "."},
       10, 2},
      {HttpOp::AddRequestHeaders, 1, HttpError::OutOfMemory, "/bytes/10",
       {"KVR7059E: Unable to add a http header to the http request for: /bytes/10.", NoMemory, "."}, 0, 1},
      {HttpOp::SendRequest, 1, HttpError::CannotConnect, "/bytes/10",
       {"KVR7023E: Unable to send the http request for: /bytes/10.",
        "KVR0022E: Platform API Error: 0x2EFD - A connection with the server could not be established\r", "."},
       10, 2},
      // A time-out would only be waited for again.
      {HttpOp::SendRequest, 1, HttpError::Timeout, "/bytes/10",
       {"KVR7023E: Unable to send the http request for: /bytes/10.",
        "KVR0022E: Platform API Error: 0x2EE2 - The operation timed out\r", "."},
       0, 1},
      {HttpOp::ReceiveResponse, 1, HttpError::Timeout, "/bytes/10",
       {"KVR7026E: Unable to get a response to the http request for: /bytes/10.",
        "KVR0022E: Platform API Error: 0x2EE2 - The operation timed out\r", "."},
       0, 1},
      {HttpOp::QueryStatusCode, 1, HttpError::HeaderNotFound, "/bytes/10",
       {"KVR7028E: Unable to query the response code for the http request for: /bytes/10.",
        "KVR0022E: Platform API Error: 0x2F76 - The requested header could not be found\r", "."},
       0, 1},
      {HttpOp::QueryDataAvailable, 1, HttpError::ConnectionError, "/bytes/10",
       {"KVR7033E: Unable to determine if data is available in response to a http request.",
        "KVR0022E: Platform API Error: 0x2EFE - The connection with the server was reset or terminated\r", "."},
       0, 1},
      {HttpOp::ReadData, 1, HttpError::ConnectionError, "/bytes/10000",
       {"KVR7035E: Failed to read 10000 bytes of response data into the overflow cache buffer.",
        "KVR0022E: Platform API Error: 0x2EFE - The connection with the server was reset or terminated\r", "."},
       0, 1},
      {HttpOp::ReadData, 1, HttpError::ConnectionError, "/bytes/10",
       {"KVR7038E: Failed to read 4096 bytes of response data into the callers buffer.",
        "KVR0022E: Platform API Error: 0x2EFE - The connection with the server was reset or terminated\r", "."},
       0, 1},
  };
  ClearProxyEnvironment();
  HttpTestServer server;
  ASSERT_NE(0, server.Port());
  for (const FailureCase& c : cases) {
    std::string url = server.Url(c.Path);
    ResourceTestEnvironment run(LogLevel::Normal);
    run.Http.FailCall(c.Op, c.Call, c.Code);
    uint32_t returned = 0;
    size_t handlesLeft = 0;
    bool closed = false;
    {
      KVResourceLoader loader(run.Env());
      PreparedResource resource = loader.LoadOnDemand(url.c_str());
      unsigned char buffer[4096];
      returned = OnDemandRead(buffer, sizeof buffer, resource.get());
      // A re-driven read goes on to the end of its body.
      while (returned != 0 && OnDemandRead(buffer, sizeof buffer, resource.get()) != 0) {
      }
      closed = resource->Request == 0 && resource->Connection == 0 && resource->OverflowCache == 0;
      handlesLeft = run.Curl.OpenHandleCount();
      resource.reset();
    }
    Lines expected;
    for (std::string line : c.Expected) {
      size_t at = line.find("<url>");
      if (at != std::string::npos) line.replace(at, 5, url);
      expected.push_back(line);
    }
    EXPECT_EQ(expected, run.Lines()) << HttpOpName(c.Op) << " " << c.Call;
    EXPECT_EQ(c.Returned, returned) << HttpOpName(c.Op);
    EXPECT_TRUE(closed) << HttpOpName(c.Op);
    EXPECT_EQ(c.Opens, run.Http.Calls(HttpOp::Open)) << HttpOpName(c.Op);
    // The client stays open for later reads (unless it never opened); nothing else does.
    EXPECT_EQ(c.Op == HttpOp::Open ? 0u : 1u, handlesLeft) << HttpOpName(c.Op);
    EXPECT_EQ(0u, run.Fake.OpenBlockCount()) << HttpOpName(c.Op);
  }
}

}  // namespace

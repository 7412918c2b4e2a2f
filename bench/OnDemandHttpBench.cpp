// Reads a 1 GiB body from the local test server on demand, as the DXL
// importer pulls an element, through OnDemandRead with a 64 KiB buffer.
// Reports the throughput and the process's peak resident memory, which must
// stay under 64 MiB whatever the body's size: the body is never held whole.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "platform/posix/StandardOutputLines.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/HttpTestServer.h"

namespace {

constexpr uint64_t BodyBytes = 1ull << 30;
constexpr uint32_t BufferBytes = 64 * 1024;
constexpr double PeakLimitMiB = 64.0;

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void OnDemandReadOfAGreatBody(benchmark::State& state) {
  HttpTestServer server;
  if (server.Port() == 0) {
    state.SkipWithError("the local HTTP server did not start");
    return;
  }
  TestRunSettings settings;
  FakeNotesApi notes;
  PosixSystemApi system;
  CurlHttpApi http(system);
  StandardOutputLines lines;
  char program[] = "bench";
  char* argv[] = {program, nullptr};
  auto environment = std::make_unique<ExecEnvironment>(1, argv, &settings, Platform{&notes, &http, &system, &lines});
  std::string url = server.Url("/bytes/" + std::to_string(BodyBytes));
  std::vector<unsigned char> buffer(BufferBytes);
  uint64_t total = 0;
  {
    KVResourceLoader loader(environment.get());
    for (auto _ : state) {
      PreparedResource resource = loader.LoadOnDemand(url.c_str());
      uint64_t read = 0;
      while (uint32_t count = OnDemandRead(buffer.data(), BufferBytes, resource.get())) read += count;
      resource.reset();
      if (read != BodyBytes) {
        state.SkipWithError("the body did not arrive whole");
        break;
      }
      total += read;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
  double peak = PeakResidentMiB();
  state.counters["peak_rss_MiB"] = peak;
  if (peak >= PeakLimitMiB) state.SkipWithError("peak resident memory reached 64 MiB");
}

BENCHMARK(OnDemandReadOfAGreatBody)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

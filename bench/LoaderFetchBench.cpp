// The HTTP side of applying many small elements, without the import: each
// URL of a curl -K list ('url = "..."' lines) read through the resource
// loader as the DXL importer pulls an element (LoadOnDemand, OnDemandRead
// with a 64 KiB buffer), one after another, on the real HTTP client and the
// in-memory Notes fake. scripts/bench times it beside curl fetching the same
// list in one process.
//
//   bench_loader_fetch LIST
// Exits 0 when every body arrived, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/LineSink.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakeNotesApi.h"
#include "tests/support/FakePlatform.h"

namespace {

// The URLs of the list, in its order.
std::vector<std::string> ReadList(const char* path) {
  std::vector<std::string> urls;
  FILE* list = std::fopen(path, "r");
  if (list == nullptr) return urls;
  char line[4096];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    const char* open = std::strchr(line, '"');
    const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
    if (close != nullptr) urls.emplace_back(open + 1, close);
  }
  std::fclose(list);
  return urls;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_loader_fetch LIST\n");
    return 2;
  }
  std::vector<std::string> urls = ReadList(argv[1]);
  if (urls.empty()) return 1;
  TestRunSettings settings;
  FakeNotesApi notes;
  PosixSystemApi system;
  CurlHttpApi http(system);
  DroppedLines lines;
  char program[] = "bench_loader_fetch";
  char* arguments[] = {program, nullptr};
  auto environment = std::make_unique<ExecEnvironment>(1, arguments, &settings, Platform{&notes, &http, &system, &lines});
  std::vector<unsigned char> buffer(64 * 1024);
  int failed = 0;
  {
    KVResourceLoader loader(environment.get());
    for (const std::string& url : urls) {
      PreparedResource resource = loader.LoadOnDemand(url.c_str());
      if (resource == nullptr) {
        failed = 1;
        continue;
      }
      uint64_t read = 0;
      while (uint32_t count = OnDemandRead(buffer.data(), static_cast<uint32_t>(buffer.size()), resource.get())) {
        read += count;
      }
      if (read == 0 || resource->ReadFailed) failed = 1;
    }
  }
  return failed;
}

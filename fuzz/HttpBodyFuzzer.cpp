// The HTTP body path over arbitrary responses: a scripted client hands a
// body out in pieces of varying sizes (and can fail one call), and the
// loader reads it through OnDemandRead into buffers of 4096 bytes and of odd
// sizes, or loads it whole. What arrives must be the body, in order.
//
// Input: a byte choosing the status and the read mode, a byte choosing the
// failing call, four bytes seeding the piece sizes, a byte choosing their
// bound, four bytes seeding the buffer sizes, then the body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzHttpApi.h"
#include "fuzz/FuzzInput.h"
#include "platform/NotesApi.h"
#include "resource/KVResourceLoader.h"

namespace {

struct BodyTarget {
  FakeSystemApi HttpErrors;
  FuzzHttpApi Http{&HttpErrors};
  FuzzEnvironment Environment{&Http};
  BodyTarget() { Http.Play(FuzzHttpScript{}); }
};

BodyTarget& Target() {
  static BodyTarget* target = new BodyTarget;
  return *target;
}

constexpr uint32_t LargestPieces[] = {1, 13, 4096, 4097, 65536, 1u << 20};
constexpr uint32_t BufferSizes[] = {4096, 1, 7, 4095, 4097, 333, 65536};
constexpr uint32_t FailureCodes[] = {HttpError::ConnectionError, HttpError::Timeout, HttpError::CannotConnect,
                                     HttpError::SecureFailure, HttpError::OutOfMemory};

const char* const Url = "http://fuzz.test:8080/design/form%20one.dxl?x=1";

bool Matches(const std::vector<unsigned char>& got, const uint8_t* body, size_t size) {
  return got.size() <= size && (got.empty() || std::memcmp(got.data(), body, got.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Target();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BodyTarget& target = Target();
  FuzzInput input(data, size);
  uint8_t mode = input.TakeByte();
  uint8_t failure = input.TakeByte();
  FuzzHttpScript script;
  static constexpr uint32_t Statuses[] = {200, 200, 200, 200, 200, 200, 404, 500};
  script.StatusCode = Statuses[mode & 7];
  script.Failure = static_cast<FuzzHttpFailure>((failure & 0x0F) % static_cast<uint8_t>(FuzzHttpFailure::Count));
  script.FailingCall = 1 + ((failure >> 4) & 3);
  script.FailureCode = FailureCodes[(failure >> 6) % (sizeof FailureCodes / sizeof FailureCodes[0])];
  script.PieceSeed = input.TakeWord();
  script.LargestPiece = LargestPieces[input.TakeByte() % (sizeof LargestPieces / sizeof LargestPieces[0])];
  PieceSizes buffers(input.TakeWord(), 1u << 30);
  script.Body = input.Rest();
  script.BodySize = input.RestSize();
  target.Http.Play(script);
  bool whole = (mode & 8) != 0;
  bool failurePlanned = script.Failure != FuzzHttpFailure::None;

  ExecEnvironment* env = target.Environment.Env();
  NotesApi& notes = env->Notes();
  auto loader = std::make_unique<KVResourceLoader>(env);
  std::vector<unsigned char> got;
  if (whole) {
    MemHandle block = loader->Load(Url);
    if (block != 0) {
      const unsigned char* bytes = static_cast<const unsigned char*>(notes.MemLock(block));
      got.assign(bytes, bytes + notes.MemSize(block));
      notes.MemUnlock(block);
      notes.MemFree(block);
      // A whole load keeps a zero byte after the content.
      if (got.empty() || got.back() != 0) __builtin_trap();
      got.pop_back();
      if (!failurePlanned && script.StatusCode == 200 && got.size() != script.BodySize) __builtin_trap();
    }
  } else {
    PreparedResource resource = loader->LoadOnDemand(Url);
    if (resource == nullptr) __builtin_trap();
    std::vector<unsigned char> buffer;
    for (;;) {
      uint32_t length = BufferSizes[buffers.Next() % (sizeof BufferSizes / sizeof BufferSizes[0])];
      buffer.assign(length, 0);
      uint32_t count = OnDemandRead(buffer.data(), length, resource.get());
      if (count > length) __builtin_trap();
      if (count == 0) break;
      got.insert(got.end(), buffer.begin(), buffer.begin() + count);
      if (got.size() > script.BodySize) __builtin_trap();
    }
    resource.reset();
    if (!failurePlanned && script.StatusCode == 200 && got.size() != script.BodySize) __builtin_trap();
  }
  // A body cut short by a failed read is never passed off as whole.
  bool bodyCut = target.Http.FailureMade() && (script.Failure == FuzzHttpFailure::QueryDataAvailable ||
                                               script.Failure == FuzzHttpFailure::ReadData);
  if (whole && bodyCut && !got.empty()) __builtin_trap();
  if (!Matches(got, script.Body, script.BodySize)) __builtin_trap();
  target.Http.CheckAllClosed(true);
  loader.reset();
  target.Http.CheckAllClosed(false);
  return 0;
}

// The resource loader: turns a resource source (an application resource "#...",
// a local file, or a URL) into bytes, loaded whole into a memory block or
// read on demand through OnDemandRead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/HttpApi.h"
#include "platform/NotesTypes.h"

class ExecEnvironment;
class KVResource;

// Source types.
namespace SourceType {
constexpr int32_t Application = 1;
constexpr int32_t File = 2;
constexpr int32_t Url = 3;
constexpr int32_t Unrecognised = 6;
}  // namespace SourceType

int32_t ClassifySource(const char* source);

// The DXL importer's read callback: the HTTP, file or memory read of the
// resource (the context); at most length bytes into buffer; 0 ends the
// input (and follows any logged failure).
uint32_t OnDemandRead(unsigned char* buffer, uint32_t length, void* resource);

// Gives a prepared resource back to its loader (KVResourceLoader::Dispose).
struct ResourceDisposal {
  void operator()(KVResource* resource) const;
};
using PreparedResource = std::unique_ptr<KVResource, ResourceDisposal>;

class KVResourceLoader {
 public:
  explicit KVResourceLoader(ExecEnvironment* environment);
  ~KVResourceLoader();
  KVResourceLoader(const KVResourceLoader&) = delete;
  KVResourceLoader& operator=(const KVResourceLoader&) = delete;

  // The whole content in an unlocked memory block owned by the caller, or 0.
  MemHandle Load(const char* source);
  // A prepared resource, nothing read yet, or nullptr; its loader disposes
  // of it when it goes.
  PreparedResource LoadOnDemand(const char* source);
  // Closes what the resource has open, frees its blocks and then the
  // resource itself; nothing for nullptr.
  void Dispose(KVResource* resource);
  // Up to size bytes of the resource's HTTP body; 0 at the end or after a failure.
  uint32_t ReadHttp(unsigned char* buffer, uint32_t size, KVResource* resource);

  ExecEnvironment* Environment() const { return Environment_; }

 private:
  // Classifies the source and logs KVR7004I (and KVR7003E for an
  // unrecognised one); shown receives the source as messages print it.
  int32_t ClassifyAndReport(const char* source, char* shown, size_t size);

  // The phases of ReadHttp; each returns 1, or 0 after its messages.
  int OpenClient(KVResource* resource);
  int OpenConnection(KVResource* resource);
  // 1 when the request is open with a 200 response; 0 after a failure
  // (*redriveError then holds the code of a failed header add or send).
  int OpenRequest(KVResource* resource, uint32_t* redriveError);
  uint32_t DeliverBody(unsigned char* buffer, uint32_t size, KVResource* resource);
  uint32_t ServeOverflow(unsigned char* buffer, uint32_t size, KVResource* resource);
  // Logs a saved platform error code as the KVR0022E line.
  void LogSavedError(uint32_t code);
  // Closes the resource's request and connection and marks its read failed; 0.
  uint32_t FailRead(KVResource* resource);

  ExecEnvironment* Environment_;
  HttpHandle Client_ = 0;
};

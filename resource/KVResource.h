// One resource source being read: an HTTP URL, a local file or a memory
// block, prepared by KVResourceLoader::LoadOnDemand (or made inside a whole
// load) and read through OnDemandRead. The destructor closes what is still
// open (the HTTP request and connection, the file stream) but frees no
// memory block: a whole load hands its block over, and Dispose frees a
// prepared resource's blocks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/HttpApi.h"
#include "platform/NotesTypes.h"

class ExecEnvironment;
class KVResourceLoader;

// Kind and ownership flags.
namespace ResourceFlag {
constexpr uint32_t OwnsData = 0x01;
constexpr uint32_t Http = 0x04;
constexpr uint32_t File = 0x08;
constexpr uint32_t Memory = 0x10;
}  // namespace ResourceFlag

// How the loader's HTTP client reaches the network.
namespace ConnectionConfig {
constexpr int32_t None = 0;
constexpr int32_t Direct = 1;
constexpr int32_t ProxySettings = 2;
}  // namespace ConnectionConfig

// The longest source text a resource holds.
constexpr size_t SourceTextLimit = 255;

class KVResource {
 public:
  KVResource(ExecEnvironment* environment, KVResourceLoader* loader);
  ~KVResource();
  KVResource(const KVResource&) = delete;
  KVResource& operator=(const KVResource&) = delete;

  // Closes the request and the connection handles if they are open.
  void CloseHttp();
  // Closes the file stream if it is open.
  void CloseFile();

  ExecEnvironment* Environment = nullptr;
  KVResourceLoader* Loader = nullptr;  // not owned
  uint32_t Flags = 0;
  HttpHandle Connection = 0;
  HttpHandle Request = 0;
  MemHandle OverflowCache = 0;
  MemHandle DataBlock = 0;
  uint32_t OverflowLength = 0;
  int32_t ConnectionConfiguration = ConnectionConfig::None;
  FILE* FileStream = nullptr;
  int32_t EndReached = 0;
  uint32_t Length = 0;
  uint32_t Position = 0;
  char Url[SourceTextLimit + 1] = {};
  char FilePath[SourceTextLimit + 1] = {};
  // Set when a read ended in a failure rather than at the end of the
  // content, so that a whole load does not pass a cut content off as whole.
  int32_t ReadFailed = 0;
};

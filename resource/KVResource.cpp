#include "resource/KVResource.h"

#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

KVResource::KVResource(ExecEnvironment* environment, KVResourceLoader* loader)
    : Environment(environment), Loader(loader) {
  LogTraceF(Environment, TraceNumber::Resource, "KVR7091T: A new KVResource instance has been created @%p.",
            static_cast<void*>(this));
}

KVResource::~KVResource() {
  CloseHttp();
  CloseFile();
  LogTraceF(Environment, TraceNumber::Resource, "KVR7092T: A KVResource instance @%p has been destroyed.",
            static_cast<void*>(this));
}

// The request is closed before the connection it was opened on.
void KVResource::CloseHttp() {
  if (Request != 0) {
    Environment->Http().CloseHandle(Request);
    Request = 0;
  }
  if (Connection != 0) {
    Environment->Http().CloseHandle(Connection);
    Connection = 0;
  }
}

void KVResource::CloseFile() {
  if (FileStream != nullptr) {
    fclose(FileStream);
    FileStream = nullptr;
  }
}

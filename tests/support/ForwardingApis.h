// Bases for fakes and wrappers that change a few operations of an interface:
// every operation is forwarded to the inner API, generated from the lists.
#pragma once

#include "platform/HttpApi.h"
#include "platform/NotesApi.h"
#include "platform/SystemApi.h"

#define FORWARDING_OPERATION(failure, result, name, parameters, arguments) \
  result name parameters override { return Inner_->name arguments; }

class ForwardingNotesApi : public NotesApi {
 public:
  explicit ForwardingNotesApi(NotesApi* inner) : Inner_(inner) {}
  NOTES_API_OPERATIONS(FORWARDING_OPERATION)

 protected:
  NotesApi* Inner_;
};

class ForwardingHttpApi : public HttpApi {
 public:
  explicit ForwardingHttpApi(HttpApi* inner) : Inner_(inner) {}
  HTTP_API_OPERATIONS(FORWARDING_OPERATION)

 protected:
  HttpApi* Inner_;
};

class ForwardingSystemApi : public SystemApi {
 public:
  explicit ForwardingSystemApi(SystemApi* inner) : Inner_(inner) {}
  SYSTEM_API_OPERATIONS(FORWARDING_OPERATION)

 protected:
  SystemApi* Inner_;
};

#undef FORWARDING_OPERATION

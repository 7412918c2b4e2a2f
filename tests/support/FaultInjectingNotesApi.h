// A NotesApi that forwards every call to another one, counts the calls of
// each operation, and makes chosen calls fail: the k-th call of an
// operation (1-based), for a number of calls in a row or for good.
// A failing call returns the code as its status (false, nullptr or 0 where
// it returns no status) without reaching the wrapped API; a failing void
// call is skipped. The library that LibraryLoad gives is the wrapper's own:
// its functions count and fail as operations of their names.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/NotesApi.h"
#include "tests/support/FaultPlan.h"

#define NOTES_LIBRARY_ENUMERATOR(name, parameters, arguments) name,
enum class NotesOp : uint16_t {
  NOTES_API_OPERATIONS(PLATFORM_ENUMERATOR) NOTES_LIBRARY_FUNCTIONS(NOTES_LIBRARY_ENUMERATOR) Count,
};
#undef NOTES_LIBRARY_ENUMERATOR

const char* NotesOpName(NotesOp op);
// false when no operation has that name.
bool ParseNotesOp(const char* name, NotesOp* op);

class FaultInjectingNotesApi : public NotesApi, public FaultPlanOf<NotesOp> {
 public:
  FaultInjectingNotesApi(NotesApi* inner);
  ~FaultInjectingNotesApi() override;

  NOTES_API_OPERATIONS(PLATFORM_OVERRIDE)

 private:
  class Libraries;
  // The wrapped API with the wrapper's libraries in front of its own.
  std::unique_ptr<Libraries> Inner_;
};

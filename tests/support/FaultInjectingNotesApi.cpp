/*
 * Puts one fault plan in front of both a wrapped NotesApi and the libraries it loads. API calls
 * ask the plan in the operations expanded at the end, then go through Libraries to the wrapped
 * API. Libraries hands out a FaultingLibrary for each loaded library, whose functions ask the same
 * plan before they call the real one.
 */
#include "tests/support/FaultInjectingNotesApi.h"

#include <vector>

#include "tests/support/ForwardingApis.h"

namespace {

#define NOTES_LIBRARY_NAME(name, parameters, arguments) #name,
const char* const OpNames[] = {NOTES_API_OPERATIONS(PLATFORM_NAME) NOTES_LIBRARY_FUNCTIONS(NOTES_LIBRARY_NAME)};
#undef NOTES_LIBRARY_NAME
// An operation's number is its index here, so the two lists must stand in the same order as in
// NotesOp; this checks only that the counts agree.
static_assert(sizeof OpNames / sizeof OpNames[0] == static_cast<size_t>(NotesOp::Count));

// What a failing call gives, by the failure of its operation.
template <class R>
R FailedStatus(uint32_t fault) {
  return static_cast<R>(fault);
}
template <class R>
R FailedValue(uint32_t) {
  return R{};
}
template <class R>
R FailedVoid(uint32_t) {}

// A library over the wrapped API's whose functions count and fail.
class FaultingLibrary final : public NotesLibrary {
 public:
  FaultingLibrary(FaultPlan& plan, LibraryHandle inner) : Plan_(plan), Inner_(inner) {}
  LibraryHandle Inner() const { return Inner_; }

#define FAULTING_FUNCTION(name, parameters, arguments)                                                 \
  NotesStatus name parameters override {                                                               \
    uint32_t fault = 0;                                                                                \
    if (Plan_.Next(static_cast<size_t>(NotesOp::name), &fault)) return static_cast<NotesStatus>(fault); \
    return static_cast<NotesLibrary*>(Inner_)->name arguments;                                          \
  }
  NOTES_LIBRARY_FUNCTIONS(FAULTING_FUNCTION)
#undef FAULTING_FUNCTION

 private:
  FaultPlan& Plan_;
  LibraryHandle Inner_;
};

}  // namespace

const char* NotesOpName(NotesOp op) { return OperationName(OpNames, op); }

bool ParseNotesOp(const char* name, NotesOp* op) { return ParseOperation(OpNames, name, op); }

class FaultInjectingNotesApi::Libraries final : public ForwardingNotesApi {
 public:
  Libraries(NotesApi* inner, FaultPlan& plan) : ForwardingNotesApi(inner), Plan_(plan) {}

  NotesStatus LibraryLoad(const char* path, LibraryHandle* out) override {
    LibraryHandle inner = nullptr;
    NotesStatus status = Inner_->LibraryLoad(path, &inner);
    if (status != 0) return status;
    // Held by pointer, so a handle already given out stays valid when the vector grows.
    Loaded_.push_back(std::make_unique<FaultingLibrary>(Plan_, inner));
    *out = Loaded_.back().get();
    return 0;
  }

  void LibraryUnload(LibraryHandle library) override {
    for (auto it = Loaded_.begin(); it != Loaded_.end(); ++it) {
      if (it->get() == library) {
        // Must come before the erase, which destroys the wrapper that holds the inner handle.
        Inner_->LibraryUnload((*it)->Inner());
        Loaded_.erase(it);
        return;
      }
    }
    // A handle that no wrapper here matches is passed on as it is.
    Inner_->LibraryUnload(library);
  }

 private:
  FaultPlan& Plan_;
  std::vector<std::unique_ptr<FaultingLibrary>> Loaded_;
};

// Plan_ lives in a base class, so it exists before Inner_ takes a reference to it and outlives
// Inner_ on destruction.
FaultInjectingNotesApi::FaultInjectingNotesApi(NotesApi* inner)
    : FaultPlanOf(OpNames), Inner_(std::make_unique<Libraries>(inner, Plan_)) {}

FaultInjectingNotesApi::~FaultInjectingNotesApi() = default;

#define FAULTING_OPERATION(...) FAULT_INJECTING_OPERATION(FaultInjectingNotesApi, NotesOp, __VA_ARGS__)
NOTES_API_OPERATIONS(FAULTING_OPERATION)
#undef FAULTING_OPERATION

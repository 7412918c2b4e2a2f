#include "platform/posix/NoThrowPlatform.h"

#include <new>
#include <stdexcept>

namespace {

// Runs an operation of an implementation; on an exception, failed() gives
// the result instead, told whether memory ran out.
template <class Call, class Failed>
auto Guarded(Call call, Failed failed) -> decltype(call()) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return failed(true);
  } catch (const std::length_error&) {
    return failed(true);
  } catch (...) {
    return failed(false);
  }
}

// What a call that threw gives, by the failure of its operation: a status
// says why, everything else is 0, false or nullptr.
template <class R>
R FailedStatus(bool outOfMemory) {
  return outOfMemory ? Err::OutOfMemory : Err::UnexpectedFailure;
}
template <class R>
R FailedValue(bool) {
  return R{};
}
template <class R>
R FailedError(bool) {
  return R{};
}
template <class R>
R FailedCode(bool) {
  return R{};
}
template <class R>
R FailedVoid(bool) {}

}  // namespace

template <class R>
R NoThrowHttpApi::FailedError(bool outOfMemory) {
  System_.SetLastError(outOfMemory ? HttpError::OutOfMemory : HttpError::InvalidParameter);
  return R{};
}

template <class R>
R NoThrowHttpApi::FailedVoid(bool outOfMemory) {
  FailedError<int>(outOfMemory);
}

// A list that could not be taken leaves the client without one, which costs
// only the downloads ahead.
template <class R>
R NoThrowHttpApi::FailedExpect(bool) {
  return false;
}

#define NO_THROW_OPERATION(wrapper, failure, result, name, parameters, arguments)           \
  result wrapper::name parameters {                                                         \
    return Guarded([&]() -> result { return Inner_.name arguments; },                      \
                   [&](bool outOfMemory) -> result { return Failed##failure<result>(outOfMemory); });   \
  }
#define NO_THROW_NOTES(...) NO_THROW_OPERATION(NoThrowNotesApi, __VA_ARGS__)
#define NO_THROW_HTTP(...) NO_THROW_OPERATION(NoThrowHttpApi, __VA_ARGS__)
#define NO_THROW_SYSTEM(...) NO_THROW_OPERATION(NoThrowSystemApi, __VA_ARGS__)
NOTES_API_OPERATIONS(NO_THROW_NOTES)
HTTP_API_OPERATIONS(NO_THROW_HTTP)
SYSTEM_API_OPERATIONS(NO_THROW_SYSTEM)
#undef NO_THROW_NOTES
#undef NO_THROW_HTTP
#undef NO_THROW_SYSTEM
#undef NO_THROW_OPERATION

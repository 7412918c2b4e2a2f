// The message table of the platform error codes this layer leaves as the last
// error (the HTTP codes of platform/HttpApi.h and the system codes below).
// Each text ends with "\r\n", as the system's message texts do.
#pragma once

#include <cstdint>

namespace SystemError {
constexpr uint32_t ProcedureNotFound = 127;
constexpr uint32_t MessageNotFound = 317;
constexpr uint32_t ResourceTypeNotFound = 1813;
constexpr uint32_t ResourceNameNotFound = 1814;
}  // namespace SystemError

// The text of a code of the table, or nullptr when the table has none.
const char* PlatformMessageText(uint32_t code);

// The calling thread's last platform error code, shared by the POSIX system
// services and the HTTP client so that SystemApi::LastError sees what a failed
// HTTP call left.
#pragma once

#include <cstdint>

uint32_t ThreadLastError();
void SetThreadLastError(uint32_t code);

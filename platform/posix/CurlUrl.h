// URL handling of the HTTP client: cracking a URL into the parts that
// HttpApi::CrackUrl names, and escaping a request's object name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/HttpApi.h"

// One part of an http or https URL into out; 0 on success, otherwise the
// HTTP error code (InvalidUrl, UnrecognizedScheme, InvalidParameter when out
// is too small).
uint32_t CrackUrlPart(const char* url, UrlPart part, char* out, size_t size);

// The object name as it goes on the request line: blanks, control bytes,
// bytes above 0x7E and " < > \ ^ ` { | } become %XX; so does "%" when
// escapePercent is set.
std::string EscapeObjectName(const char* path, bool escapePercent);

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

// The parts of a URL, as one parse gives them.
struct CrackedUrl {
  std::string Scheme;
  std::string Host;  // empty when the URL names none
  std::string Port;  // empty when the URL names none
  std::string Path;  // with its query; "/" when empty
};

// CrackUrlPart that keeps the last URL's parse: a caller that asks for the
// parts of one URL in turn has it parsed once.
class UrlCracker {
 public:
  uint32_t Part(const char* url, UrlPart part, char* out, size_t size);

 private:
  bool Valid_ = false;
  std::string Url_;
  uint32_t Error_ = 0;
  CrackedUrl Cracked_;
};

// The object name as it goes on the request line: blanks, control bytes,
// bytes above 0x7E and " < > \ ^ ` { | } become %XX; so does "%" when
// escapePercent is set.
std::string EscapeObjectName(const char* path, bool escapePercent);

// The URL a request goes to: the scheme of the flags (HttpFlagSecure), the
// host (an IPv6 address in brackets), the port and the escaped object name.
std::string RequestUrl(const std::string& host, uint16_t port, const char* path, uint32_t flags);

// The URL that the request for a resource URL goes to when it is made as the
// resource loader makes it (its host, port and path cracked, the percent sign
// escaped); false when the URL cannot be cracked so.
bool LoaderRequestUrl(const char* url, std::string* out);

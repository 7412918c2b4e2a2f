#include "platform/posix/CurlUrl.h"

#include <curl/curl.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using UrlText = std::unique_ptr<char, TextDeleter>;

UrlText GetPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return UrlText();
  return UrlText(text);
}

uint32_t CopyOut(const std::string& text, char* out, size_t size) {
  if (text.size() >= size) return HttpError::InvalidParameter;
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

bool IsUnsafe(unsigned char c, bool escapePercent) {
  if (c <= 0x20 || c >= 0x7F) return true;
  if (c == '%') return escapePercent;
  return strchr("\"<>\\^`{|}", c) != nullptr;
}

// Every part of a URL from one parse; 0 or the HttpError that CrackUrlPart
// gives for any part.
uint32_t CrackUrl(const char* url, CrackedUrl* out) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return HttpError::OutOfMemory;
  unsigned int flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS;
  if (curl_url_set(parsed.get(), CURLUPART_URL, url, flags) != CURLUE_OK) return HttpError::InvalidUrl;

  UrlText scheme = GetPart(parsed.get(), CURLUPART_SCHEME);
  if (!scheme) return HttpError::InvalidUrl;
  if (strcasecmp(scheme.get(), "http") != 0 && strcasecmp(scheme.get(), "https") != 0) {
    return HttpError::UnrecognizedScheme;
  }
  // libcurl reads "http:///m.xml" as the host "m.xml"; a URL names its host
  // right after "//" or has none.
  const char* authority = strstr(url, "://");
  if (authority != nullptr && authority[3] == '/') return HttpError::InvalidUrl;

  out->Scheme = scheme.get();
  UrlText host = GetPart(parsed.get(), CURLUPART_HOST);
  out->Host = host ? host.get() : "";
  UrlText port = GetPart(parsed.get(), CURLUPART_PORT);
  out->Port = port ? port.get() : "";
  UrlText path = GetPart(parsed.get(), CURLUPART_PATH);
  UrlText query = GetPart(parsed.get(), CURLUPART_QUERY);
  out->Path = path && path.get()[0] != '\0' ? path.get() : "/";
  if (query) {
    out->Path += '?';
    out->Path += query.get();
  }
  return 0;
}

uint32_t CopyPart(const CrackedUrl& cracked, UrlPart part, char* out, size_t size) {
  switch (part) {
    case UrlPart::Scheme:
      return CopyOut(cracked.Scheme, out, size);
    case UrlPart::Host:
      if (cracked.Host.empty()) return HttpError::InvalidUrl;
      return CopyOut(cracked.Host, out, size);
    case UrlPart::Port:
      return CopyOut(cracked.Port, out, size);
    case UrlPart::Path:
      return CopyOut(cracked.Path, out, size);
  }
  return HttpError::InvalidParameter;
}

}  // namespace

uint32_t CrackUrlPart(const char* url, UrlPart part, char* out, size_t size) {
  if (url == nullptr || out == nullptr || size == 0) return HttpError::InvalidParameter;
  CrackedUrl cracked;
  uint32_t error = CrackUrl(url, &cracked);
  return error != 0 ? error : CopyPart(cracked, part, out, size);
}

uint32_t UrlCracker::Part(const char* url, UrlPart part, char* out, size_t size) {
  if (url == nullptr || out == nullptr || size == 0) return HttpError::InvalidParameter;
  if (!Valid_ || Url_ != url) {
    Valid_ = false;
    Url_ = url;
    Cracked_ = CrackedUrl();
    Error_ = CrackUrl(url, &Cracked_);
    // A parse that found no memory is tried again on the next call.
    Valid_ = Error_ != HttpError::OutOfMemory;
  }
  return Error_ != 0 ? Error_ : CopyPart(Cracked_, part, out, size);
}

std::string EscapeObjectName(const char* path, bool escapePercent) {
  std::string escaped;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != '\0'; ++p) {
    // A percent sign that already begins an escape stays: escaping it again
    // would ask the server for another name ("a%20b" is not "a%2520b").
    bool escapeStart = *p == '%' && isxdigit(p[1]) && isxdigit(p[2]);
    if (!escapeStart && IsUnsafe(*p, escapePercent)) {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", *p);
      escaped += hex;
    } else {
      escaped += static_cast<char>(*p);
    }
  }
  return escaped;
}

std::string RequestUrl(const std::string& host, uint16_t port, const char* path, uint32_t flags) {
  std::string object(path[0] == '/' ? "" : "/");
  object.append(EscapeObjectName(path, (flags & HttpFlagEscapePercent) != 0));
  // A literal IPv6 address keeps (or gets) its brackets in the URL.
  bool bareIpv6 = host.find(':') != std::string::npos && host[0] != '[';
  std::string url((flags & HttpFlagSecure) != 0 ? "https://" : "http://");
  url.append(bareIpv6 ? "[" : "").append(host).append(bareIpv6 ? "]" : "");
  url.append(":").append(std::to_string(port)).append(object);
  return url;
}

bool LoaderRequestUrl(const char* url, std::string* out) {
  // The loader's parts each fit its 256-byte fields; one parse gives them all.
  CrackedUrl cracked;
  if (CrackUrl(url, &cracked) != 0 || cracked.Host.empty() || cracked.Scheme.size() > 255 ||
      cracked.Host.size() > 255 || cracked.Port.size() > 255 || cracked.Path.size() > 255) {
    return false;
  }
  bool secure = strcasecmp(cracked.Scheme.c_str(), "https") == 0;
  unsigned long number = secure ? 443 : 80;
  if (!cracked.Port.empty()) {
    char* end = nullptr;
    number = strtoul(cracked.Port.c_str(), &end, 10);
    if (*end != '\0' || number == 0 || number > 65535) return false;
  }
  *out = RequestUrl(cracked.Host, static_cast<uint16_t>(number), cracked.Path.c_str(),
                    HttpFlagEscapePercent | (secure ? HttpFlagSecure : 0));
  return true;
}

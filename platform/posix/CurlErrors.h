// Turns a libcurl result into the HTTP error code (platform/HttpApi.h) that
// a failed call leaves as the last error.
#pragma once

#include <curl/curl.h>

#include <cstdint>

uint32_t HttpErrorFromCurl(CURLcode code);

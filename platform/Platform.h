// What the program is handed to reach the platform: the three interfaces.
// main builds it from the real implementations; tests from fakes or wrappers.
#pragma once

class NotesApi;
class HttpApi;
class SystemApi;

struct Platform {
  NotesApi* Notes;
  HttpApi* Http;
  SystemApi* System;
};

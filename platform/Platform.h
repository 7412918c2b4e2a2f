// What the program is handed to reach the platform: the three interfaces
// and where its lines go. main builds it from the real implementations;
// tests from fakes or wrappers.
#pragma once

class NotesApi;
class HttpApi;
class SystemApi;
class LineSink;

struct Platform {
  NotesApi* Notes;
  HttpApi* Http;
  SystemApi* System;
  LineSink* Lines;
};

#include "runtime/StatusText.h"

#include <cstdio>

#include "platform/NotesApi.h"
#include "platform/SystemApi.h"
#include "runtime/ExecEnvironment.h"

void FormatPackageName(NotesStatus status, const ErrorPackageTable* table, char out[40]) {
  uint16_t code = StatusCode(status);
  // The last row lies above every code, so the walk ends inside the table.
  int row = 0;
  while (row + 1 < table->Count && table->Rows[row + 1].Base <= code) ++row;
  std::snprintf(out, 40, "PKG_%s+%i", table->Rows[row].Name, code - table->Rows[row].Base);
}

void FormatStatusText(NotesStatus status, ExecEnvironment* env, char out[512]) {
  uint16_t code = StatusCode(status);
  const char* origin = (status & StatusRemoteBit) ? "RMT" : "LCL";
  char explanation[512] = {};
  uint16_t length = env->Notes().ErrorText(code, explanation, sizeof explanation);
  explanation[length < sizeof explanation ? length : sizeof explanation - 1] = '\0';
  char package[40];
  const ErrorPackageTable* table = env->PackageTable ? env->PackageTable : GetErrorPackageTable();
  FormatPackageName(status, table, package);
  int written = std::snprintf(out, 512, "API ERROR: %s (0x%.4X - %s), means: %s", origin, code, package, explanation);
  (void)written;  // a longer line is cut at 511 characters
}

void FormatPlatformError(ExecEnvironment* env, uint32_t code, char out[512]) {
  char text[512] = {};
  SystemApi& system = env->System();
  if (system.MessageText(code, text, sizeof text) == 0) {
    // The first request's own failure explains why there is no text.
    if (system.MessageText(system.LastError(), text, sizeof text) == 0) text[0] = '\0';
  }
  int written = std::snprintf(out, 512, "KVR0022E: Platform API Error: 0x%04X - %s.", code, text);
  (void)written;  // a longer line is cut at 511 characters
}

void LogPlatformError(ExecEnvironment* env) {
  uint32_t code = env->System().LastError();
  char line[512];
  FormatPlatformError(env, code, line);
  env->LogMessage(line, 0);
}

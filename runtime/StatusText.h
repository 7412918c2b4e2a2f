// Turning a Notes status or a platform error code into its one-line text.
#pragma once

#include <cstdint>

#include "platform/NotesTypes.h"

class ExecEnvironment;

struct ErrorPackageRow {
  uint16_t Base;
  const char* Name;
};

// The Notes error packages in ascending order of base; the last row, base
// 0x4000 "Invalid", ends every search.
struct ErrorPackageTable {
  const ErrorPackageRow* Rows;
  int Count;
};

const ErrorPackageTable* GetErrorPackageTable();

// "PKG_NSF+3" into out (40 bytes).
void FormatPackageName(NotesStatus status, const ErrorPackageTable* table, char out[40]);
// "API ERROR: LCL (0x0103 - PKG_OS+3), means: ..." into out (512 bytes).
void FormatStatusText(NotesStatus status, ExecEnvironment* env, char out[512]);
// "KVR0022E: Platform API Error: 0x%04X - %s." into out (512 bytes).
void FormatPlatformError(ExecEnvironment* env, uint32_t code, char out[512]);
// Reads the thread's last error first, then logs its KVR0022E line.
void LogPlatformError(ExecEnvironment* env);

// What the hostile tables share in checking a run: its lines shown one a
// line, the key lines found in their order, and the room the sanitizers
// need for memory.
#pragma once

#include <string>
#include <vector>

// The sanitizers' own bookkeeping raises a run's peak memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MemoryScale = 4;
#else
constexpr long MemoryScale = 1;
#endif

// The lines, each indented on a line of its own, for a failure's message.
std::string Show(const std::vector<std::string>& lines);

// Every expected line, in that order, among the lines; a test failure
// naming the first that is missing.
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected);

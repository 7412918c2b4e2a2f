/*
 * Counts calls per operation and decides from the stored rules which of them fail.
 */
#include "tests/support/FaultPlan.h"

#include <cstring>

void FaultPlan::Fail(size_t op, uint32_t first, uint32_t code, uint32_t times) {
  Rules_.push_back(Rule{op, first, times, code});
}

bool FaultPlan::Next(size_t op, uint32_t* code) {
  // Counted before the rules are read, so the first call is number 1 and failing calls count too.
  uint32_t call = ++Calls_[op];
  // The latest rule that covers the call decides, so a test can override an earlier plan.
  for (auto rule = Rules_.rbegin(); rule != Rules_.rend(); ++rule) {
    if (rule->Op != op || call < rule->First) continue;
    // With First 3 and Times 2, calls 3 and 4 fail, while call 5 (5 >= 3 + 2) goes on to older
    // rules.
    if (rule->Times != 0 && call >= rule->First + rule->Times) continue;
    *code = rule->Code;
    return true;
  }
  return false;
}

std::map<std::string, uint32_t> FaultPlan::CallCounts() const {
  std::map<std::string, uint32_t> counts;
  for (size_t i = 0; i < Calls_.size(); ++i) {
    if (Calls_[i] != 0) counts[Names_[i]] = Calls_[i];
  }
  return counts;
}

bool FaultPlan::Find(const char* const* names, size_t operations, const char* name, size_t* op) {
  for (size_t i = 0; i < operations; ++i) {
    if (std::strcmp(names[i], name) == 0) {
      *op = i;
      return true;
    }
  }
  return false;
}

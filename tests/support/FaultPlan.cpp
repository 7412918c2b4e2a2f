#include "tests/support/FaultPlan.h"

void FaultPlan::Fail(size_t op, uint32_t first, uint32_t code, uint32_t times) {
  Rules_.push_back(Rule{op, first, times, code});
}

bool FaultPlan::Next(size_t op, uint32_t* code) {
  uint32_t call = ++Calls_[op];
  // The latest rule that covers the call decides, so a test can override an earlier plan.
  for (auto rule = Rules_.rbegin(); rule != Rules_.rend(); ++rule) {
    if (rule->Op != op || call < rule->First) continue;
    if (rule->Times != 0 && call >= rule->First + rule->Times) continue;
    *code = rule->Code;
    return true;
  }
  return false;
}

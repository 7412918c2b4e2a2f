// The bookkeeping of the fault-injecting wrappers: how many calls each
// operation has had, and which of its calls are to fail with which code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FaultPlan {
 public:
  explicit FaultPlan(size_t operations) : Calls_(operations, 0) {}

  // Calls first .. first + times - 1 of the operation fail with code; times 0: all from first on.
  void Fail(size_t op, uint32_t first, uint32_t code, uint32_t times);
  void Clear() { Rules_.clear(); }
  // Counts a call of the operation; true, with its code, when that call is to fail.
  bool Next(size_t op, uint32_t* code);
  uint32_t Calls(size_t op) const { return Calls_[op]; }

 private:
  struct Rule {
    size_t Op;
    uint32_t First;
    uint32_t Times;
    uint32_t Code;
  };
  std::vector<uint32_t> Calls_;
  std::vector<Rule> Rules_;
};

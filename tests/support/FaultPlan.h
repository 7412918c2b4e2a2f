// The bookkeeping of the fault-injecting wrappers: how many calls each
// operation has had, and which of its calls are to fail with which code.
// FaultPlanOf gives a wrapper its public face for an operation enum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FaultPlan {
 public:
  // names: one for each operation, in the order of their numbers.
  FaultPlan(const char* const* names, size_t operations) : Names_(names), Calls_(operations, 0) {}

  // Calls first .. first + times - 1 of the operation fail with code; times 0: all from first on.
  void Fail(size_t op, uint32_t first, uint32_t code, uint32_t times);
  void Clear() { Rules_.clear(); }
  // Counts a call of the operation; true, with its code, when that call is to fail.
  bool Next(size_t op, uint32_t* code);
  uint32_t Calls(size_t op) const { return Calls_[op]; }
  // The count of every operation called at least once, by name.
  std::map<std::string, uint32_t> CallCounts() const;
  // The number of the operation of a name; false when none has it.
  static bool Find(const char* const* names, size_t operations, const char* name, size_t* op);
  bool Find(const char* name, size_t* op) const { return Find(Names_, Calls_.size(), name, op); }

 private:
  struct Rule {
    size_t Op;
    uint32_t First;
    uint32_t Times;
    uint32_t Code;
  };
  const char* const* Names_;
  std::vector<uint32_t> Calls_;
  std::vector<Rule> Rules_;
};

// The planning and counting of a wrapper whose operations are the enum Op
// (ending in Count), named by names.
template <class Op>
class FaultPlanOf {
 public:
  explicit FaultPlanOf(const char* const* names) : Plan_(names, static_cast<size_t>(Op::Count)) {}

  // Calls first to first + times - 1 of op fail with code; times 0: every call from first on.
  void FailCall(Op op, uint32_t first, uint32_t code, uint32_t times = 1) {
    Plan_.Fail(static_cast<size_t>(op), first, code, times);
  }
  // The same by operation name; false for a name that is no operation.
  bool FailCall(const char* op, uint32_t first, uint32_t code, uint32_t times = 1) {
    size_t found = 0;
    if (!Plan_.Find(op, &found)) return false;
    Plan_.Fail(found, first, code, times);
    return true;
  }
  // Forgets every planned failure; the counts go on.
  void ClearFailures() { Plan_.Clear(); }
  uint32_t Calls(Op op) const { return Plan_.Calls(static_cast<size_t>(op)); }
  // The count of every operation called at least once, by name.
  std::map<std::string, uint32_t> CallCounts() const { return Plan_.CallCounts(); }

 protected:
  // Counts a call of op; true, with its code, when it is to fail.
  bool Fails(Op op, uint32_t* code) { return Plan_.Next(static_cast<size_t>(op), code); }

  FaultPlan Plan_;
};

// An operation of a list defined in a wrapper deriving from FaultPlanOf<op>
// with an Inner_ to forward to: a call planned to fail gives what the
// wrapper's Failed<failure><result>(code) gives, any other reaches Inner_.
#define FAULT_INJECTING_OPERATION(wrapper, op, failure, result, name, parameters, arguments) \
  result wrapper::name parameters {                                                         \
    uint32_t fault = 0;                                                                     \
    if (Fails(op::name, &fault)) return Failed##failure<result>(fault);                     \
    return Inner_->name arguments;                                                          \
  }

// The name of an operation and the operation of a name, over its names.
template <class Op>
const char* OperationName(const char* const* names, Op op) {
  return names[static_cast<size_t>(op)];
}
template <class Op>
bool ParseOperation(const char* const* names, const char* name, Op* op) {
  size_t found = 0;
  if (!FaultPlan::Find(names, static_cast<size_t>(Op::Count), name, &found)) return false;
  *op = static_cast<Op>(found);
  return true;
}

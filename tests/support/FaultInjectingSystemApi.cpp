/*
 * Forwards system calls unless the fault plan picks them to fail; one operation list yields both
 * the names and the methods, which keeps them in step.
 */
#include "tests/support/FaultInjectingSystemApi.h"

namespace {
const char* const OpNames[] = {SYSTEM_API_OPERATIONS(PLATFORM_NAME)};
}  // namespace

const char* SystemOpName(SystemOp op) { return OperationName(OpNames, op); }

bool ParseSystemOp(const char* name, SystemOp* op) { return ParseOperation(OpNames, name, op); }

FaultInjectingSystemApi::FaultInjectingSystemApi(SystemApi* inner) : FaultPlanOf(OpNames), Inner_(inner) {}

#define FAULTING_OPERATION(...) FAULT_INJECTING_OPERATION(FaultInjectingSystemApi, SystemOp, __VA_ARGS__)
SYSTEM_API_OPERATIONS(FAULTING_OPERATION)
#undef FAULTING_OPERATION

#include "tests/support/FaultInjectingSystemApi.h"

#include <cstring>

namespace {

const char* const OpNames[] = {
    "MonotonicMilliseconds", "Sleep",        "LastError",    "SetLastError", "MessageText",  "FindResource",
    "LoadResource",          "ResourceSize", "LockResource", "FreeResource", "FindFunction",
};

static_assert(sizeof OpNames / sizeof OpNames[0] == static_cast<size_t>(SystemOp::Count));

}  // namespace

const char* SystemOpName(SystemOp op) { return OpNames[static_cast<size_t>(op)]; }

bool ParseSystemOp(const char* name, SystemOp* op) {
  for (size_t i = 0; i < static_cast<size_t>(SystemOp::Count); ++i) {
    if (std::strcmp(OpNames[i], name) == 0) {
      *op = static_cast<SystemOp>(i);
      return true;
    }
  }
  return false;
}

FaultInjectingSystemApi::FaultInjectingSystemApi(SystemApi* inner)
    : Inner_(inner), Plan_(static_cast<size_t>(SystemOp::Count)) {}

bool FaultInjectingSystemApi::FailCall(const char* op, uint32_t first, uint32_t code, uint32_t times) {
  SystemOp parsed;
  if (!ParseSystemOp(op, &parsed)) return false;
  FailCall(parsed, first, code, times);
  return true;
}

std::map<std::string, uint32_t> FaultInjectingSystemApi::CallCounts() const {
  std::map<std::string, uint32_t> counts;
  for (size_t i = 0; i < static_cast<size_t>(SystemOp::Count); ++i) {
    if (Plan_.Calls(i) != 0) counts[OpNames[i]] = Plan_.Calls(i);
  }
  return counts;
}

int64_t FaultInjectingSystemApi::MonotonicMilliseconds() {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::MonotonicMilliseconds), &fault)) {
    Inner_->SetLastError(fault);
    return 0;
  }
  return Inner_->MonotonicMilliseconds();
}

void FaultInjectingSystemApi::Sleep(uint32_t milliseconds) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::Sleep), &fault)) {
    return;
  }
  Inner_->Sleep(milliseconds);
}

uint32_t FaultInjectingSystemApi::LastError() {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::LastError), &fault)) {
    return fault;
  }
  return Inner_->LastError();
}

void FaultInjectingSystemApi::SetLastError(uint32_t code) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::SetLastError), &fault)) {
    return;
  }
  Inner_->SetLastError(code);
}

size_t FaultInjectingSystemApi::MessageText(uint32_t code, char* out, size_t size) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::MessageText), &fault)) {
    Inner_->SetLastError(fault);
    return 0;
  }
  return Inner_->MessageText(code, out, size);
}

ResourceHandle FaultInjectingSystemApi::FindResource(const char* name, const char* type) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::FindResource), &fault)) {
    Inner_->SetLastError(fault);
    return 0;
  }
  return Inner_->FindResource(name, type);
}

ResourceHandle FaultInjectingSystemApi::LoadResource(ResourceHandle found) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::LoadResource), &fault)) {
    Inner_->SetLastError(fault);
    return 0;
  }
  return Inner_->LoadResource(found);
}

uint32_t FaultInjectingSystemApi::ResourceSize(ResourceHandle found) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::ResourceSize), &fault)) {
    Inner_->SetLastError(fault);
    return 0;
  }
  return Inner_->ResourceSize(found);
}

const void* FaultInjectingSystemApi::LockResource(ResourceHandle loaded) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::LockResource), &fault)) {
    Inner_->SetLastError(fault);
    return nullptr;
  }
  return Inner_->LockResource(loaded);
}

void FaultInjectingSystemApi::FreeResource(ResourceHandle loaded) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::FreeResource), &fault)) {
    return;
  }
  Inner_->FreeResource(loaded);
}

void* FaultInjectingSystemApi::FindFunction(LibraryHandle library, const char* name) {
  uint32_t fault = 0;
  if (Plan_.Next(static_cast<size_t>(SystemOp::FindFunction), &fault)) {
    Inner_->SetLastError(fault);
    return nullptr;
  }
  return Inner_->FindFunction(library, name);
}

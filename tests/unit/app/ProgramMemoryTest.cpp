// Runs whose settings or runtime environment get no memory. The program asks
// for them with the nothrow form of new, which this test program replaces.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tests/support/FakePlatform.h"
#include "tests/support/ProgramRun.h"

namespace {
// The nothrow allocation, counted from 1, that fails; 0 lets every one through.
int FailingAllocation = 0;
int Allocations = 0;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (FailingAllocation != 0 && ++Allocations == FailingAllocation) return nullptr;
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

using Lines = std::vector<std::string>;

class ProgramMemoryTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { FailingAllocation = 0; }
  FakePlatform Fakes;
};

TEST_P(ProgramMemoryTest, NoMemoryEndsTheRunWithOneLineAndExitCode16) {
  Allocations = 0;
  FailingAllocation = GetParam();
  ProgramRunResult result = RunProgramInChild({"Local", "a.nsf", "http://h/m"}, Fakes.Get());
  EXPECT_EQ(result.Lines, (Lines{"Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.",
                                 "QMB0043S: Insufficient memory to start program execution."}));
  EXPECT_EQ(result.ExitCode, 16);
}

// First the run settings, then the runtime environment.
INSTANTIATE_TEST_SUITE_P(Allocations, ProgramMemoryTest, ::testing::Values(1, 2));

}  // namespace

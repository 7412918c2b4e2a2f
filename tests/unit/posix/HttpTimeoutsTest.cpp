/*
 * Runs HttpTimeoutsFromEnvironment over a table of values for one environment variable. A positive
 * whole number replaces all three time-outs; the unset, empty, zero, negative or suffixed values
 * tried here leave every default in place.
 */
#include "platform/posix/HttpTimeouts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

struct SettingCase {
  const char* Setting;  // nullptr: unset
  // The period is the setting rounded up to whole seconds: 1000 gives 1, 1001 gives 2.
  uint32_t Expected[4];  // connect, send, receive (ms), the slow transfer's period (s)
};

TEST(HttpTimeoutsTest, TheEnvironmentSettingReplacesAllOrNone) {
  const SettingCase cases[] = {
      {nullptr, {60000, 30000, 30000, 30}}, {"", {60000, 30000, 30000, 30}},
      {"250", {250, 250, 250, 1}},          {"1000", {1000, 1000, 1000, 1}},
      {"1001", {1001, 1001, 1001, 2}},      {"0", {60000, 30000, 30000, 30}},
      {"12ms", {60000, 30000, 30000, 30}},  {"-5", {60000, 30000, 30000, 30}},
  };
  for (const SettingCase& c : cases) {
    if (c.Setting == nullptr) {
      unsetenv("TESSELD_HTTP_TIMEOUT_MS");
    } else {
      // The 1 overwrites the previous case's value.
      setenv("TESSELD_HTTP_TIMEOUT_MS", c.Setting, 1);
    }
    HttpTimeouts timeouts = HttpTimeoutsFromEnvironment();
    const char* shown = c.Setting != nullptr ? c.Setting : "(unset)";
    EXPECT_EQ(c.Expected[0], timeouts.ConnectMs) << shown;
    EXPECT_EQ(c.Expected[1], timeouts.SendMs) << shown;
    EXPECT_EQ(c.Expected[2], timeouts.ReceiveMs) << shown;
    EXPECT_EQ(c.Expected[3], timeouts.LowSpeedSeconds) << shown;
    EXPECT_EQ(1024u, timeouts.LowSpeedBytesPerSecond) << shown;
  }
  // Keeps the last setting from later tests in this process.
  unsetenv("TESSELD_HTTP_TIMEOUT_MS");
}

}  // namespace

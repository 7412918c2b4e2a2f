#include "platform/posix/HttpTimeouts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

struct SettingCase {
  const char* Setting;  // nullptr: unset
  uint32_t Expected[3];
};

TEST(HttpTimeoutsTest, TheEnvironmentSettingReplacesAllThreeOrNone) {
  const SettingCase cases[] = {
      {nullptr, {60000, 30000, 30000}}, {"", {60000, 30000, 30000}},      {"250", {250, 250, 250}},
      {"0", {60000, 30000, 30000}},     {"12ms", {60000, 30000, 30000}}, {"-5", {60000, 30000, 30000}},
  };
  for (const SettingCase& c : cases) {
    if (c.Setting == nullptr) {
      unsetenv("TESSELD_HTTP_TIMEOUT_MS");
    } else {
      setenv("TESSELD_HTTP_TIMEOUT_MS", c.Setting, 1);
    }
    HttpTimeouts timeouts = HttpTimeoutsFromEnvironment();
    const char* shown = c.Setting != nullptr ? c.Setting : "(unset)";
    EXPECT_EQ(c.Expected[0], timeouts.ConnectMs) << shown;
    EXPECT_EQ(c.Expected[1], timeouts.SendMs) << shown;
    EXPECT_EQ(c.Expected[2], timeouts.ReceiveMs) << shown;
  }
  unsetenv("TESSELD_HTTP_TIMEOUT_MS");
}

}  // namespace

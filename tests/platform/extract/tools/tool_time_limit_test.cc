/*
 * Checks how the text of a time limit setting becomes milliseconds: plain digits count as seconds,
 * null or empty text gives the default, and anything else must fail with a message that quotes the
 * setting.
 */
#include "platform/extract/tools/tool_time_limit.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ToolTimeLimitTest, WholeSecondsOrTheDefault) {
  using std::chrono::milliseconds;
  const struct {
    const char* setting;
    milliseconds limit;
  } cases[] = {
      {nullptr, kToolTimeLimit},
      {"", kToolTimeLimit},
      {"1", milliseconds(1000)},
      {"007", milliseconds(7000)},
      {"999999999", milliseconds(999'999'999'000)},
  };
  for (const auto& c : cases) {
    // Starts at zero, which no case expects, so a limit left unwritten fails the comparison.
    milliseconds limit{};
    Status s = toolTimeLimitFrom(c.setting, &limit);
    // Streaming a null `const char*` is undefined, hence the substitute text.
    EXPECT_TRUE(s.ok()) << (c.setting ? c.setting : "(unset)") << ": " << s.message();
    EXPECT_EQ(c.limit, limit) << (c.setting ? c.setting : "(unset)");
  }
  // Zero is refused however it is written, and so are ten digits, though nine pass above.
  for (const char* setting :
       {"0", "000", "-1", "+5", " 5", "5 ", "1.5", "1e3", "30s", "1234567890", "x"}) {
    milliseconds limit{};
    Status s = toolTimeLimitFrom(setting, &limit);
    EXPECT_FALSE(s.ok()) << setting;
    // Position 0 means the message must begin with this text.
    EXPECT_EQ(s.message().find(std::string("KORVANE_TOOL_TIME_LIMIT is \"") + setting),
              0u)
        << s.message();
  }
}

// The default that the manual and the README give: 30 seconds when the variable is
// not set or empty.
TEST(ToolTimeLimitTest, NoSettingGivesThirtySeconds) {
  // The cast gives both elements one type, without which the braced list would not compile.
  for (const char* setting : {static_cast<const char*>(nullptr), ""}) {
    std::chrono::milliseconds limit{};
    ASSERT_TRUE(toolTimeLimitFrom(setting, &limit).ok());
    // Compared with a literal, so changing `kToolTimeLimit` alone fails here.
    EXPECT_EQ(limit, std::chrono::seconds(30)) << (setting ? "empty" : "unset");
  }
}

}  // namespace
}  // namespace korvane

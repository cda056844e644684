// A fixture for tests of one phase: a RunContext on the fake platform with the paths
// of the worked example (listing C:\PCB\MAIN\DIR20, disk directory D:\DL20\), and
// command lines that act on the memory file system through effects given by their
// exact text. A line without an effect is recorded and does nothing.
#ifndef KORVANE_TESTS_SUPPORT_PHASE_TEST_H_
#define KORVANE_TESTS_SUPPORT_PHASE_TEST_H_

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/status.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {

inline const std::string kListing = "C:\\PCB\\MAIN\\DIR20";
inline const std::string kBackup = "C:\\PCB\\MAIN\\DIR20.BAK";
inline const std::string kTemp = "C:\\PCB\\MAIN\\DIR20.TMP";
inline const std::string kMarker = "C:\\PCB\\MAIN\\DIR20.MRG";
inline const std::string kDiskDir = "D:\\DL20\\";

// The four shell dialects the command lines are built for.
inline constexpr ShellDialect kPlain{};
inline constexpr ShellDialect kWindows95{.isWindows95 = true};
inline constexpr ShellDialect k4Dos{.is4Dos = true};
inline constexpr ShellDialect kBoth{.isWindows95 = true, .is4Dos = true};

class PhaseTest : public testing::Test {
 protected:
  PhaseTest() {
    context_.listingPath = kListing;
    context_.backupPath = kBackup;
    context_.tempPath = kTemp;
    context_.markerPath = kMarker;
    context_.diskDir = kDiskDir;
    context_.maxLines = 24;
    fake_.interpreter.setEffect([this](const std::string& line) {
      auto it = effects_.find(line);
      return it == effects_.end() ? Status::Ok() : it->second();
    });
  }

  // What running `line` does: `effect` returns the line's Status, or returns nothing
  // when the line runs.
  template <typename Effect>
  void onLine(const std::string& line, Effect effect) {
    if constexpr (std::is_void_v<std::invoke_result_t<Effect>>) {
      effects_[line] = [effect] {
        effect();
        return Status::Ok();
      };
    } else {
      effects_[line] = effect;
    }
  }
  // Running `line` removes `file`.
  void onLineRemove(const std::string& line, const std::string& file) {
    onLine(line, [this, file] { files().erase(file); });
  }
  std::map<std::string, std::string>& files() { return fake_.files.files; }
  const std::vector<std::string>& commands() const { return fake_.interpreter.lines(); }

  FakePlatform fake_;
  RunContext context_{fake_.platform};
  std::map<std::string, std::function<Status()>> effects_;
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_PHASE_TEST_H_

// ToolBudget is the time the outside tools asked for one archive may still take
// between them. The chain makes one per archive from the tool time limit; every run
// of a tool is charged what it took, and the next one may use only what is left, so
// that an archive whose tools all hang costs one limit, not one per tool. A budget
// with nothing left starts no tool.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_BUDGET_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_BUDGET_H_

#include <chrono>

namespace korvane {

class ToolBudget {
 public:
  explicit ToolBudget(std::chrono::milliseconds limit) : left_(limit) {}

  // What the next tool may use, in whole milliseconds; zero or less when none is left.
  std::chrono::milliseconds left() const {
    return std::chrono::floor<std::chrono::milliseconds>(left_);
  }
  bool spent() const { return left().count() <= 0; }
  void charge(std::chrono::steady_clock::duration used) { left_ -= used; }

 private:
  std::chrono::steady_clock::duration left_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_BUDGET_H_

// A file area for whole runs on plain Linux, without COMSPEC: a listing in Lists, the
// archives in Files, made at test time with the real archivers, and the program run in
// Work, so that the built-in command layer runs every command line.
#ifndef KORVANE_TESTS_E2E_BUILTIN_AREA_H_
#define KORVANE_TESTS_E2E_BUILTIN_AREA_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korvane::e2e {

using Lines = std::vector<std::string>;

inline const std::string kOldListing =
    "LISTED.ZIP        201  12-01-96  Already listed\r\n"
    "                               | and never read again\r\n";

// An entry line as the program writes it for a file of the area.
inline std::string entryLine(const std::string& name, std::uintmax_t size,
                             const std::string& date, const std::string& text) {
  std::string line = name;
  line.resize(13, ' ');
  std::string digits = std::to_string(size);
  line +=
      std::string(8 - digits.size(), ' ') + digits + "  " + date + "  " + text + "\r\n";
  return line;
}

class BuiltinArea : public testing::Test {
 protected:
  void SetUp() override {
    dir_.folder("Work");
    dir_.folder("Files");
    dir_.write("Lists/Dir20", kOldListing);
    dir_.write("src/README.TXT", "a member that is not a description\n");
  }

  // Makes an archive in Files from the members written into src.
  void make(const std::string& name, const Lines& command, const Lines& members,
            const std::string& diz = "", const std::string& member = "FILE_ID.DIZ") {
    if (!diz.empty()) dir_.write("src/" + member, diz);
    Lines argv = command;
    argv.push_back(dir_.path() + "/Files/" + name);
    if (!diz.empty()) argv.push_back(member);
    argv.insert(argv.end(), members.begin(), members.end());
    runTool(argv, dir_.path() + "/src");
    if (!diz.empty()) std::filesystem::remove(dir_.path() + "/src/" + member);
    dir_.setDate("Files/" + name, 1996, 1, 5);
  }

  std::uintmax_t sizeOf(const std::string& name) const {
    return std::filesystem::file_size(dir_.path() + "/Files/" + name);
  }

  Result run(Lines arguments, Lines environment = {}) {
    return runKorvane({.arguments = std::move(arguments),
                       .directory = dir_.path() + "/Work",
                       .environment = std::move(environment)});
  }

  ScratchDir dir_;
};

inline const Lines kZip = {"zip", "-q", "-X"};
inline const Lines kArj = {"arj", "a", "-i", "-y"};
inline const Lines kArc = {"arc", "a"};
inline const Lines kLha = {"jlha", "a"};

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_E2E_BUILTIN_AREA_H_

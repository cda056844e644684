// ScratchDirectory is a TempDirectory that is the current directory while it lives,
// with helpers to lay out files and read back what a command left, by names relative
// to it. Standard output can be captured around a call.
#ifndef KORVANE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define KORVANE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support/temp_directory.h"

namespace korvane {

// Name -> content; a directory shows as kDirectory.
using Entries = std::map<std::string, std::string>;
inline const std::string kDirectory = "<DIR>";

class ScratchDirectory {
 public:
  ScratchDirectory() : current_(directory_.path()) {}

  const std::string& path() const { return directory_.path(); }

  // Empties the directory and lays out `entries` in it.
  void reset(const Entries& entries) const {
    for (const auto& entry : std::filesystem::directory_iterator(path())) {
      std::filesystem::remove_all(entry.path());
    }
    for (const auto& [name, content] : entries) {
      if (content == kDirectory) {
        std::filesystem::create_directory(name);
      } else {
        writeFile(name, content);
      }
    }
  }

  // What the current directory holds, one level deep, hidden names included.
  static Entries entries() {
    Entries found;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::string name = entry.path().filename().string();
      found[name] = entry.is_directory() ? kDirectory : readFile(name);
    }
    return found;
  }

  static void writeFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Left before the directory is removed: members go in reverse order.
  TempDirectory directory_;
  CurrentDirectory current_;
};

// What `action` wrote on standard output (descriptor 1).
inline std::string captureStandardOutput(const std::function<void()>& action) {
  std::fflush(stdout);
  std::FILE* capture = std::tmpfile();
  int saved = ::dup(1);
  ::dup2(::fileno(capture), 1);
  action();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

// Shows bytes so that a failing comparison can be read: CR, LF and control bytes
// escaped.
inline std::string visible(const std::string& bytes) {
  std::ostringstream out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out << "\\r";
    } else if (c == '\n') {
      out << "\\n";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out << hex;
    } else {
      out << c;
    }
  }
  return out.str();
}

inline std::string visible(const Entries& entries) {
  std::string text;
  for (const auto& [name, content] : entries) {
    text += name + "=" + visible(content) + "; ";
  }
  return text;
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

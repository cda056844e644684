/*
 * Makes a uniquely named directory, reaches files by joining names to its resolved path, and
 * deletes the tree on destruction. A second class switches the current directory for a scope.
 * Constructors and write() report failure by throwing, while both destructors ignore errors.
 */
#include "support/temp_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace korvane {
namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
  // No '-' before the random part: the program takes "-V" anywhere in its command
  // line for its switch, and a path given to it must not turn into one.
  std::string pattern = (fs::temp_directory_path() / "korvane_test_XXXXXX").string();
  // mkdtemp writes the chosen characters over the X's in place, so pattern names the real
  // directory afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory " + pattern + ": " +
                             std::strerror(errno));
  }
  std::error_code error;
  fs::path real = fs::canonical(pattern, error);
  if (error) {
    // No destructor runs when a constructor throws, so the new directory is removed here.
    fs::remove(pattern, error);
    throw std::runtime_error("cannot resolve the temporary directory " + pattern);
  }
  path_ = real.string();
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDirectory::file(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

std::string TempDirectory::folder(std::string_view relative) const {
  std::string dir = file(relative);
  fs::create_directories(dir);
  return dir;
}

void TempDirectory::write(std::string_view relative, std::string_view bytes) const {
  fs::path target = file(relative);
  // For "deep/er/FILE" this makes deep and deep/er first, since ofstream creates no folders.
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

std::string TempDirectory::read(std::string_view relative) const {
  std::ifstream in(file(relative), std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

CurrentDirectory::CurrentDirectory(const std::string& dir)
    : previous_(fs::current_path()) {
  // previous_ is already recorded; if this throws, the process is still where it was.
  fs::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

}  // namespace korvane

// TempDirectory is a fresh directory under the temporary directory that one test owns,
// removed with everything in it when the object goes; CurrentDirectory makes a
// directory the current one for a scope. When the directory cannot be made or entered
// the constructor throws, which fails the test before it writes anywhere else.
#ifndef KORVANE_TESTS_SUPPORT_TEMP_DIRECTORY_H_
#define KORVANE_TESTS_SUPPORT_TEMP_DIRECTORY_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // Absolute, with no link in it, so that it compares equal to what getcwd reports
  // once a test has changed into it.
  const std::string& path() const { return path_; }
  // The path of `relative` inside; nothing is made.
  std::string file(std::string_view relative) const;
  // Makes the folder `relative` with any folders above it, and returns its path.
  std::string folder(std::string_view relative) const;
  // Writes file `relative`, making the folders above it; throws when it cannot.
  void write(std::string_view relative, std::string_view bytes) const;
  // The bytes of file `relative`, or "<missing>" when it cannot be read, so that a
  // failed comparison tells a missing file from an empty one.
  std::string read(std::string_view relative) const;

 private:
  std::string path_;
};

// Makes `dir` the current directory (throwing when it cannot) and goes back to the
// previous one when the object goes.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_TEMP_DIRECTORY_H_

// A file area for end-to-end runs through the test double of the command interpreter:
// drive C holds the listing, the double's VER and DIR output and description files
// come from fixtures, and the program runs in a work directory of its own.
#ifndef KORVANE_TESTS_E2E_FAKE_AREA_H_
#define KORVANE_TESTS_E2E_FAKE_AREA_H_

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korvane::e2e {

inline const std::string kPlainVersion = "\r\nMS-DOS Version 6.22\r\n";
inline const std::string kWindows95Version = "\r\nWindows 95. [Version 4.00.950]\r\n";
inline const std::string k4DosVersion = "\r\n4DOS 5.5  DOS 6.22\r\n";

class FakeArea {
 public:
  FakeArea();

  ScratchDir& dir() { return dir_; }
  // The listing C:\PCB\MAIN\DIR20.
  void writeListing(const std::string& bytes) { dir_.write("c/PCB/MAIN/DIR20", bytes); }
  std::string listing() const { return dir_.read("c/PCB/MAIN/DIR20"); }
  std::string backup() const { return dir_.read("c/PCB/MAIN/DIR20.BAK"); }
  void setVersion(const std::string& bytes) { dir_.write("ver.txt", bytes); }
  void setNoVersionFile() { noVersion_ = true; }
  // The lines DIR writes, each ended by CR LF.
  void setDirectory(const std::vector<std::string>& lines);
  // A description file that the archive's extraction writes.
  void addDescription(const std::string& archive, const std::string& member,
                      const std::string& bytes);

  // Runs the program in the work directory with the double as COMSPEC.
  Result run(std::vector<std::string> arguments, const std::string& keys = "",
             std::vector<std::string> environment = {});
  // As run, and the program is sent `signal` once `whenExists` names a file that
  // exists.
  Result runInterrupted(std::vector<std::string> arguments,
                        std::vector<std::string> environment, int signal,
                        const std::string& whenExists);
  // The command lines the double was given, in order.
  std::vector<std::string> commands() const;
  // What is left in the work directory.
  std::vector<std::string> workFiles() const { return dir_.list("work"); }

 private:
  Run runFor(std::vector<std::string> arguments, const std::string& keys,
             std::vector<std::string> environment) const;

  ScratchDir dir_;
  bool noVersion_ = false;
};

// The directory line DIR prints for a file in the plain layout.
std::string plainDirLine(const std::string& name, const std::string& extension,
                         const std::string& size, const std::string& date);

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_E2E_FAKE_AREA_H_

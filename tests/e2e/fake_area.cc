/*
 * Keeps the fixtures of a run as files in one scratch tree and points the program at them through
 * its environment. Both ways of running build their Run in runFor, which only passes paths, so the
 * fixture files must be written before the run starts. The log path set there is the one commands
 * reads back afterwards.
 */
#include "e2e/fake_area.h"

#include <sstream>

namespace korvane::e2e {

// Version and directory output get defaults here, but no listing is made: a test that needs one
// calls writeListing before the run.
FakeArea::FakeArea() {
  dir_.folder("work");
  dir_.folder("d/DL20");
  dir_.folder("archives");
  setVersion(kPlainVersion);
  setDirectory({});
}

void FakeArea::setDirectory(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  dir_.write("dir.txt", bytes);
}

void FakeArea::addDescription(const std::string& archive, const std::string& member,
                              const std::string& bytes) {
  dir_.write("archives/" + archive + "/" + member, bytes);
}

Result FakeArea::run(std::vector<std::string> arguments, const std::string& keys,
                     std::vector<std::string> environment) {
  return runKorvane(runFor(std::move(arguments), keys, std::move(environment)));
}

Result FakeArea::runInterrupted(std::vector<std::string> arguments,
                                std::vector<std::string> environment, int signal,
                                const std::string& whenExists) {
  Run run = runFor(std::move(arguments), "", std::move(environment));
  run.interruptSignal = signal;
  run.interruptWhenExists = whenExists;
  return runKorvane(run);
}

Run FakeArea::runFor(std::vector<std::string> arguments, const std::string& keys,
                     std::vector<std::string> environment) const {
  const std::string& top = dir_.path();
  std::vector<std::string> env = {
      "COMSPEC=" FAKE_COMSPEC_BINARY,
      "FAKE_COMSPEC_LOG=" + top + "/commands.log",
      "FAKE_VER=" + (noVersion_ ? std::string("none") : top + "/ver.txt"),
      "FAKE_DIR=" + top + "/dir.txt",
      "FAKE_ARCHIVES=" + top + "/archives",
      "KORVANE_DRIVE_C=" + top + "/c",
      "KORVANE_DRIVE_D=" + top + "/d",
  };
  env.insert(env.end(), environment.begin(), environment.end());
  return {.arguments = std::move(arguments),
          .directory = top + "/work",
          .environment = env,
          .keys = keys};
}

// getline splits at LF alone, so a CR in front of it would stay in the string.
std::vector<std::string> FakeArea::commands() const {
  std::vector<std::string> lines;
  std::istringstream log(dir_.read("commands.log"));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

// The size ends at column 25. For ONE, ZIP and 201 the name is padded to 9, the extension brings
// the line to 12, padding to 22 and the size to 25. resize also cuts, so a name over 9 characters
// loses its end, and the size must not exceed 25 characters.
std::string plainDirLine(const std::string& name, const std::string& extension,
                         const std::string& size, const std::string& date) {
  std::string line = name;
  line.resize(9, ' ');
  line += extension;
  line.resize(25 - size.size(), ' ');
  line += size + "  " + date + "  10:15p";
  return line;
}

}  // namespace korvane::e2e

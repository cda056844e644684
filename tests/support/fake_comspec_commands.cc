/*
 * Provides the command table of the test interpreter: the real delete, attribute and copy commands
 * beside doubles for version, directory and archivers. The doubles take their answers from files
 * named by environment variables, so a test sets the scene without real tools. A command returns
 * false for arguments it does not take; trouble met later is printed or passed over, and the
 * command still counts as handled.
 */
#include "support/fake_comspec_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/commands/archiver_commands.h"
#include "platform/commands/basic_commands.h"
#include "platform/commands/copy_command.h"
#include "platform/extract/extractor_chain.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

constexpr std::string_view kPlainVersion = "\r\nMS-DOS Version 6.22\r\n";

bool readWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// Prints the file named by `variable`; a test that names none gets `fallback`.
bool printFixture(CommandContext& context, const char* variable,
                  std::string_view fallback) {
  const char* path = std::getenv(variable);
  std::string bytes(fallback);
  // The fallback stands only while the variable is unset. A named file that cannot be read is
  // reported instead, so a mistyped path does not pass for the default answer.
  if (path != nullptr && !readWhole(path, &bytes)) {
    std::fprintf(stderr, "fake_comspec: cannot read %s=%s\n", variable, path);
    context.writeLine(kFileNotFound);
    return true;
  }
  context.write(bytes);
  return true;
}

bool fakeVer(CommandContext& context, CommandArguments args) {
  if (!args.empty()) return false;
  const char* fixture = std::getenv("FAKE_VER");
  // "none" leaves before the output is opened, so not even an empty version text is written.
  if (fixture != nullptr && std::string_view(fixture) == "none") return true;
  if (!context.openOutput()) return true;
  return printFixture(context, "FAKE_VER", kPlainVersion);
}

bool fakeDir(CommandContext& context, CommandArguments args) {
  if (args.size() != 1) return false;
  return printFixture(context, "FAKE_DIR", "");
}

// The archive's name as written, without drive or directory.
std::string archiveName(const std::string& dosPath) {
  // The colon is a separator too, so "C:DEMO.ZIP" gives "DEMO.ZIP" just as a full path does.
  std::size_t cut = dosPath.find_last_of("\\/:");
  return cut == std::string::npos ? dosPath : dosPath.substr(cut + 1);
}

bool fakeArchiver(CommandContext& context, CommandArguments args) {
  std::string archive;
  std::vector<std::string> members;
  if (!splitArchiverArguments(args, &archive, &members)) return false;
  const char* archives = std::getenv("FAKE_ARCHIVES");
  if (archives == nullptr) return true;
  // An archive is played by a folder of its name: member A.TXT of DEMO.ZIP is the file
  // DEMO.ZIP/A.TXT under FAKE_ARCHIVES.
  std::string folder = std::string(archives) + "/" + archiveName(archive) + "/";
  for (const std::string& member : members) {
    std::string bytes;
    struct stat status {};
    std::string held = folder + member;
    if (::stat(held.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !readWhole(held, &bytes)) {
      // A member the archive does not hold is passed over, and the remaining ones are still
      // extracted.
      continue;
    }
    std::string target;
    if (!context.resolve(member, &target)) return true;
    std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
    context.resolver().noteCreated(target);
  }
  return true;
}

}  // namespace

BuiltinCommandTable fakeComspecCommands() {
  BuiltinCommandTable table = {
      {"VER", fakeVer, true}, {"DIR", fakeDir},    {"DIR/E/H/K/M/OA/Z", fakeDir},
      {"DEL", runDel},        {"DEL/QYZ", runDel}, {"ATTRIB -H -R -S", runAttrib},
      {"COPY", runCopy},      {"COPY/Y", runCopy},
  };
  // Added before the count below is taken, so the archivers get their starred forms as well.
  for (std::string_view archiver : chainedArchiverCommands()) {
    table.push_back({std::string(archiver), fakeArchiver});
  }
  // 4DOS reaches its internal commands, and the archivers, with a leading "*".
  std::size_t plain = table.size();
  // The bound is fixed beforehand because the loop grows the table; otherwise starred entries
  // would be starred again without end. Each entry is copied first, as push_back may move the
  // table's storage.
  for (std::size_t i = 0; i < plain; ++i) {
    BuiltinCommand starred = table[i];
    starred.name = "*" + starred.name;
    table.push_back(std::move(starred));
  }
  return table;
}

void appendToCommandLog(const char* logPath, std::string_view commandLine) {
  int fd = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "fake_comspec: cannot open FAKE_COMSPEC_LOG=%s\n", logPath);
    // A log that cannot be opened is only reported; the caller goes on to carry out the command.
    return;
  }
  std::string line(commandLine);
  line += '\n';
  // One write, so that the lines of commands run one after another never mix.
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::fprintf(stderr, "fake_comspec: cannot write FAKE_COMSPEC_LOG=%s\n", logPath);
  }
  ::close(fd);
}

}  // namespace korvane

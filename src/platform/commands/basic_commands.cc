#include "platform/commands/basic_commands.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

bool fitsOnePath(CommandArguments args) { return args.size() == 1; }

}  // namespace

std::string versionText(std::string_view system, std::string_view release) {
  std::string kernel(system);
  kernel += ' ';
  kernel += release;
  std::string text = "KORVANE built-in command layer";
  // The program picks its command forms by these words; this layer speaks neither.
  if (kernel.find("Windows 95") == std::string::npos &&
      kernel.find("4DOS") == std::string::npos) {
    text += " [" + kernel + "]";
  }
  return text;
}

bool runVer(CommandContext& context, CommandArguments args) {
  if (!args.empty()) return false;
  struct utsname names {};
  std::string line = ::uname(&names) == 0 ? versionText(names.sysname, names.release)
                                          : versionText("", "");
  context.writeLine("");
  context.writeLine(line);
  return true;
}

// A file kept in memory goes, and so does one of that name on disk (left from a run
// that wrote it there), so that the name is free afterwards either way.
bool runDel(CommandContext& context, CommandArguments args) {
  if (!fitsOnePath(args)) return false;
  bool inMemory = context.inMemory(args[0]);
  if (inMemory) context.memory()->remove(args[0]);
  if (!context.diskMayHold(args[0])) {
    if (!inMemory) context.writeLine(kFileNotFound);
    return true;
  }
  std::string hostPath;
  if (!context.resolve(args[0], &hostPath)) return true;
  struct stat status {};
  if (!context.entryStatus(hostPath, &status)) {
    context.noteAbsentFromDisk(args[0]);
    if (!inMemory) context.writeLine(kFileNotFound);
    return true;
  }
  if (S_ISDIR(status.st_mode) || ::unlink(hostPath.c_str()) != 0) {
    context.writeLine(kAccessDenied);
    return true;
  }
  context.resolver().noteRemoved(hostPath);
  context.noteAbsentFromDisk(args[0]);
  return true;
}

bool runAttrib(CommandContext& context, CommandArguments args) {
  if (!fitsOnePath(args)) return false;
  if (!context.diskMayHold(args[0])) {
    // A file in memory has no read-only flag.
    if (!context.inMemory(args[0])) context.writeLine(kFileNotFound);
    return true;
  }
  std::string hostPath;
  if (!context.resolve(args[0], &hostPath)) return true;
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) {
    // A file in memory has no read-only flag.
    if (!context.inMemory(args[0])) context.writeLine(kFileNotFound);
    return true;
  }
  if (::chmod(hostPath.c_str(), (status.st_mode & 07777) | S_IWUSR) != 0) {
    context.writeLine(kAccessDenied);
  }
  return true;
}

}  // namespace korvane

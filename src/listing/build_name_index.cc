#include "listing/build_name_index.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "listing/listing_line.h"
#include "platform/base/dos_case.h"
#include "platform/file_system.h"
#include "run/context/failure_guard.h"
#include "run/context/run_context.h"
#include "run/context/text_reader.h"

namespace korvane {
namespace {

// The names the area's folder holds, as DIR names them (letter case aside), for a
// listing too large to keep whole; null when the listing is kept whole.
std::unique_ptr<NameIndex> areaNamesFor(RunContext& context) {
  FileSystem& files = context.platform.files;
  std::uint64_t size = 0;
  if (!files.fileSize(context.listingPath, &size).ok() ||
      size <= context.keepWholeListingUpTo) {
    return nullptr;
  }
  std::string folder = context.diskDir;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' &&
      folder.back() != ':') {
    folder += '\\';
  }
  auto names = std::make_unique<NameIndex>();
  std::string upper;
  files.forEachNameBeside(folder + "X", [&](std::string_view name) {
    upper.assign(name);
    for (char& c : upper) c = dosUpper(c);
    names->add(upper);
  });
  return names;
}

// Whether the listing names `fileName`, read again from its start: for a name the
// area did not hold when the index was built (a file added since). A listing that
// cannot be read again counts as naming it, so that no entry is added twice.
bool listedInFile(FileSystem& files, const std::string& listingPath,
                  std::string_view fileName) {
  std::unique_ptr<ByteSource> source;
  if (!files.openForReading(listingPath, &source).ok()) return true;
  TextReader reader(*source, listingPath);
  bool found = false;
  Status s = reader.forEachLine(kNameFieldWidth, [&](std::string_view line) {
    if (found) return;
    std::optional<std::string> name = listingNameOf(line);
    found = name.has_value() && *name == fileName;
  });
  return found || !s.ok();
}

}  // namespace

Status buildNameIndex(RunContext& context, bool* opened) {
  *opened = guarded(context, Guard::kListing, [&] {
    return context.channel1.open(context.platform.files, context.listingPath);
  });
  if (!*opened) return Status::Ok();

  context.console.printLine("Building list of files already in the " +
                            context.listingPath + " file listing...");
  context.console.printLine("");

  // A listing of millions of lines is streamed past the names the area holds: only
  // those can be asked for (the main loop asks for the names of the area's files).
  if (std::unique_ptr<NameIndex> area = areaNamesFor(context)) {
    context.nameIndex.holdOnly(
        std::move(area),
        [&files = context.platform.files, path = context.listingPath](
            std::string_view fileName) { return listedInFile(files, path, fileName); });
  }
  // Only the name field of each line matters here.
  Status s = context.channel1.forEachLine(kNameFieldWidth, [&](std::string_view line) {
    std::optional<std::string> name = listingNameOf(line);
    if (name) context.nameIndex.add(*name);
  });
  if (!s.ok()) return s;
  context.nameIndex.shrinkToFit();
  context.listingEndsWithoutLineEnd = context.channel1.textEndsWithoutLineEnd();
  context.channel1.close();
  return Status::Ok();
}

}  // namespace korvane

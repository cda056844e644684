#include "listing/build_name_index.h"

#include <optional>
#include <string>
#include <string_view>

#include "listing/listing_line.h"
#include "run/context/failure_guard.h"
#include "run/context/run_context.h"

namespace korvane {

Status buildNameIndex(RunContext& context, bool* opened) {
  *opened = guarded(context, Guard::kListing, [&] {
    return context.channel1.open(context.platform.files, context.listingPath);
  });
  if (!*opened) return Status::Ok();

  context.console.printLine("Building list of files already in the " +
                            context.listingPath + " file listing...");
  context.console.printLine("");

  // Only the name field of each line matters here.
  Status s = context.channel1.forEachLine(kNameFieldWidth, [&](std::string_view line) {
    if (std::optional<std::string> name = listingNameOf(line)) {
      context.nameIndex.add(*name);
    }
  });
  if (!s.ok()) return s;
  context.listingEndsWithoutLineEnd = context.channel1.textEndsWithoutLineEnd();
  context.channel1.close();
  return Status::Ok();
}

}  // namespace korvane

#include "listing/build_name_index.h"

#include <optional>
#include <string>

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

  std::string line;
  for (;;) {
    bool atEnd = false;
    Status s = context.channel1.atEndOfText(&atEnd);
    if (!s.ok()) return s;
    if (atEnd) break;
    s = context.channel1.readTextLine(&line);
    if (!s.ok()) return s;
    if (std::optional<std::string> name = listingNameOf(line)) {
      context.nameIndex.add(*name);
    }
  }
  context.listingEndsWithoutLineEnd = context.channel1.textEndsWithoutLineEnd();
  context.channel1.close();
  return Status::Ok();
}

}  // namespace korvane

/*
 * Scans a path once from left to right, copying plain characters and putting the value in place of
 * each closed %NAME%. A value goes to the output only, so a "%" inside it is not expanded again. A
 * failure leaves the part before the unset name in the output.
 */
#include "areas/environment_names.h"

#include "areas/config/config_text.h"

namespace korvane {
namespace {

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '_';
}

// The length of the name that starts at `from`, when a "%" closes it.
std::size_t nameLength(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && isNameCharacter(text[end])) ++end;
  // 0 stands for no name: "%%", "100%" and "%TMP" without its closing "%" stay as they are.
  return end > from && end < text.size() && text[end] == '%' ? end - from : 0;
}

}  // namespace

Status expandEnvironmentNames(std::string_view text, const DriveMap::Environment& lookup,
                              std::string* expanded) {
  expanded->clear();
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t length = text[at] == '%' ? nameLength(text, at + 1) : 0;
    if (length == 0) {
      *expanded += text[at];
      continue;
    }
    const std::string name(text.substr(at + 1, length));
    const char* value = lookup(name.c_str());
    if (value == nullptr) {
      return Status::Failure(printable(text) + ": %" + name +
                             "% is not set in the environment");
    }
    *expanded += value;
    // Moves to the closing "%", which the loop's ++at then passes: in "%TMP%\A", at goes from 0 to
    // 4, then to 5.
    at += length + 1;
  }
  return Status::Ok();
}

}  // namespace korvane

/*
 * Splits a hand-written areas file into words and builds one AreaLine for each line that has any.
 * Reading stops at the first malformed line with a failure that says where it is.
 */
#include "areas/config/areas_file.h"

#include <utility>

#include "areas/config/config_text.h"

namespace korvane {
namespace {

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(" \t", at);
    // A "#" is looked for at the start of a word only, so "LIST#1" stays one word while "LIST #1"
    // ends after "LIST".
    if (at == std::string_view::npos || text[at] == '#') return words;
    std::size_t end = text.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end;
  }
}

}  // namespace

Status readAreasFile(std::string_view bytes, std::string_view path,
                     std::vector<AreaLine>* areas) {
  // Lines before a bad one are already in the vector when a failure is returned, so its contents
  // count only on Ok.
  areas->clear();
  for (const TextLine& line : dosLines(bytes)) {
    std::vector<std::string_view> words = wordsOf(line.text);
    if (words.empty()) continue;
    const std::string where = lineLocation(path, line.number, line.offset);
    if (words.size() < 2 || words.size() > 3) {
      return Status::Failure(where + ": " + std::to_string(words.size()) +
                             (words.size() == 1 ? " word" : " words") +
                             ", not LISTING DIRECTORY [MAX-LINES]");
    }
    AreaLine area;
    area.listing = std::string(words[0]);
    area.directory = std::string(words[1]);
    area.where = where;
    area.line = line.number;
    if (words.size() == 3) {
      area.maxLines = wholeNumber(words[2], kMostMaxLines);
      // The upper limit went into the call above; the lower one is tested here, which turns away
      // 0.
      if (!area.maxLines || *area.maxLines < kFewestMaxLines) {
        return Status::Failure(where + ": the line limit \"" + printable(words[2]) +
                               "\" is not a whole number from 1 to 96");
      }
    }
    areas->push_back(std::move(area));
  }
  return Status::Ok();
}

}  // namespace korvane

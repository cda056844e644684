// The pieces of JSON the run's report is written in: a string as a JSON string, text of
// code page 437 as UTF-8, a file name that may not be UTF-8, bytes in hex, and the time
// in ISO 8601 with its zone. Nothing here fails.
#ifndef KORVANE_RUN_CONTEXT_JSON_TEXT_H_
#define KORVANE_RUN_CONTEXT_JSON_TEXT_H_

#include <ctime>
#include <string>
#include <string_view>

namespace korvane {

// `utf8` as a JSON string, quotes included, appended to `out`; `utf8` must be UTF-8.
void appendJsonString(std::string* out, std::string_view utf8);
// The same for `text` as a quoted JSON string.
std::string jsonString(std::string_view utf8);

// `text` of code page 437 as UTF-8; a CR LF becomes "\n".
std::string cp437ToUtf8(std::string_view text);

// Whether `bytes` are valid UTF-8.
bool isUtf8(std::string_view bytes);

// `bytes` in lower-case hex, two digits a byte.
std::string hexOf(std::string_view bytes);

// `when` in local time as "2027-01-03T17:30:05+01:00".
std::string isoTime(std::time_t when);

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_JSON_TEXT_H_

// What the readers of the BBS's configuration files share: the lines of a DOS text file
// with where each starts, the fixed-size text fields of the binary files, whole
// numbers, and the way a message names a place in a file ("PCBOARD.DAT: line 31 (byte
// offset 812)"). Nothing here can fail.
#ifndef KORVANE_AREAS_CONFIG_CONFIG_TEXT_H_
#define KORVANE_AREAS_CONFIG_CONFIG_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct TextLine {
  std::string_view text;   // without its line end
  std::size_t number = 0;  // from 1
  std::size_t offset = 0;  // of its first byte in the file
};

// The lines of `bytes`: a LF ends a line, a CR right before it goes with it, and a
// Ctrl-Z ends the text, as DOS editors leave it. A last line without a line end counts.
std::vector<TextLine> dosLines(std::string_view bytes);

// A text field of `size` bytes at `offset` of `record`: cut at its first NUL, trailing
// blanks dropped. `*terminated` (when given) tells whether a NUL stood in the field.
std::string fixedField(std::string_view record, std::size_t offset, std::size_t size,
                       bool* terminated = nullptr);

// `text` without blanks and tabs at either end.
std::string_view trimmed(std::string_view text);

// The value of `text` when it is digits only (after trimming), at most `most`.
std::optional<std::uint32_t> wholeNumber(std::string_view text, std::uint32_t most);

// "PATH: line N (byte offset O)" and "PATH: record N (byte offset O)".
std::string lineLocation(std::string_view path, std::size_t line, std::size_t offset);
std::string recordLocation(std::string_view path, std::size_t record, std::size_t offset);

// `text` for a message: bytes outside printable ASCII written as \xNN, so that a
// CP437 path cannot garble a terminal or a log.
std::string printable(std::string_view text);

}  // namespace korvane

#endif  // KORVANE_AREAS_CONFIG_CONFIG_TEXT_H_

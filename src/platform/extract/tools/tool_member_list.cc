/*
 * Cuts a tool's printed list into lines and hands them to the reader for its format, which turns
 * them into members in the order printed. Lines and tokens are views into the caller's text, which
 * must outlive the parse; names are copied into strings as members are made. Where the list prints
 * numbers of its own, members carry those; otherwise they are counted from 0. Readers for lists
 * with a heading collect nothing until its rule line has appeared.
 */
#include "platform/extract/tools/tool_member_list.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

// Blank lines inside the text stay as empty views, but a final newline adds none: "a\r\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end offset lets a reader cut a name out of the original line, so that spaces inside the name
// survive the split.
struct Token {
  std::string_view text;
  std::size_t end;  // position in the line just after the token
};

std::vector<Token> tokensOf(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    std::size_t end = std::min(line.find(' ', at), line.size());
    tokens.push_back({line.substr(at, end - at), end});
    at = end;
  }
  return tokens;
}

// "-rw-r--r--", "drwxr-xr-x", "lrwxrwxrwx": the Unix mode as ls shows it.
bool isModeString(std::string_view token) {
  return token.size() == 10 &&
         std::string_view("-dlcbpsu").find(token[0]) != std::string_view::npos &&
         std::all_of(token.begin() + 1, token.end(), [](char c) {
           return std::string_view("rwxsStT-").find(c) != std::string_view::npos;
         });
}

// A mode string or a set of DOS attribute letters: is it a directory or link?
bool attributesShowNonRegular(std::string_view attributes) {
  // Each token is judged alone, since both notations can stand in one value: "D drwxr-xr-x" is
  // caught by its first token, while "A -rw-r--r--" passes both tests.
  for (const Token& token : tokensOf(attributes)) {
    if (isModeString(token.text)) {
      if (token.text[0] != '-') return true;
    } else if (std::all_of(token.text.begin(), token.text.end(),
                           [](char c) {
                             // Capitals and dots must fill the whole token before its D counts, so
                             // a month such as "Dec" is not taken for a directory. The cast is
                             // needed because isupper is undefined for negative values.
                             return std::isupper(static_cast<unsigned char>(c)) ||
                                    c == '.';
                           }) &&
               token.text.find('D') != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Reads a number at the start of `text`; false when there is none.
bool leadingNumber(std::string_view text, std::size_t* number, std::size_t* length) {
  std::size_t n = 0;
  std::size_t i = 0;
  // Nine digits at most, which cannot overflow; a line with more is passed over.
  for (; i < text.size() && isDigit(text[i]) && i < 9; ++i) n = n * 10 + (text[i] - '0');
  *number = n;
  *length = i;
  // After nine digits of a longer number the next character is still a digit, so the separator
  // test in lsarLong or arjVerbose fails and the line is dropped.
  return i > 0;
}

std::vector<ListedMember> namePerLine(const std::vector<std::string_view>& lines) {
  std::vector<ListedMember> members;
  for (std::string_view line : lines) {
    // Blank lines take no number, and skipping them keeps back() below from reading an empty view.
    if (line.empty()) continue;
    members.push_back({std::string(line), members.size(), line.back() != '/'});
  }
  return members;
}

std::vector<ListedMember> sevenZipTechnical(const std::vector<std::string_view>& lines) {
  std::vector<ListedMember> members;
  // Lines above the dashes describe the archive itself and may include a "Path = " of its own,
  // which would otherwise become a member.
  auto started = std::find(lines.begin(), lines.end(), "----------");
  if (started == lines.end()) return members;
  for (auto it = started + 1; it != lines.end(); ++it) {
    std::string_view line = *it;
    auto value = [&](std::string_view key, std::string_view* out) {
      if (!line.starts_with(key)) return false;
      *out = line.substr(key.size());
      return true;
    };
    std::string_view v;
    if (value("Path = ", &v)) {
      // A path opens a new member, and the property lines after it apply to that one until the
      // next path.
      members.push_back({std::string(v), members.size()});
    } else if (members.empty()) {
      continue;
    } else if (value("Folder = ", &v)) {
      // Folder and Attributes can only clear the flag, so their order does not matter and "Folder
      // = -" does not undo what the attributes showed.
      if (v == "+") members.back().regular = false;
    } else if (value("Attributes = ", &v)) {
      if (attributesShowNonRegular(v)) members.back().regular = false;
    } else if (value("Encrypted = ", &v)) {
      members.back().encrypted = v == "+";
    }
  }
  return members;
}

// "  2. D----           0  -----  None  2011-07-05 11:39  Empty/"
std::vector<ListedMember> lsarLong(const std::vector<std::string_view>& lines) {
  constexpr std::size_t kFlagsLength = 5;
  constexpr std::size_t kColumnsBeforeName = 5;  // size, ratio, mode, date, time
  std::vector<ListedMember> members;
  for (std::string_view line : lines) {
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    std::size_t number = 0;
    std::size_t length = 0;
    if (!leadingNumber(line, &number, &length) || line.substr(length, 2) != ". ")
      continue;
    // For "2. D----" the number is 2 and its length 1, so three characters go and the flags stand
    // at the front.
    line.remove_prefix(length + 2);
    if (line.size() < kFlagsLength) continue;
    std::string_view flags = line.substr(0, kFlagsLength);
    std::vector<Token> columns = tokensOf(line.substr(kFlagsLength));
    // Needs a sixth token, the start of the name; this also makes the index of the time column
    // below valid.
    if (columns.size() <= kColumnsBeforeName) continue;
    // Token ends count from after the flags, so their length is added back. Exactly two spaces are
    // then skipped, which keeps any further leading spaces as part of the name.
    std::size_t nameAt = kFlagsLength + columns[kColumnsBeforeName - 1].end + 2;
    if (nameAt >= line.size()) continue;
    bool regular = flags.find_first_of("DL") == std::string_view::npos;
    members.push_back({std::string(line.substr(nameAt)), number, regular,
                       flags.find('E') != std::string_view::npos});
  }
  return members;
}

// "001) EXE/TEST.EXE", then a line with the host, sizes and attributes.
std::vector<ListedMember> arjVerbose(const std::vector<std::string_view>& lines) {
  std::vector<ListedMember> members;
  bool inList = false;
  std::size_t nameLine = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // The first rule line opens the list and the second closes it, so the totals below are not
    // read.
    if (line.starts_with("------------")) {
      if (inList) break;
      inList = true;
      continue;
    }
    if (!inList) continue;
    std::size_t number = 0;
    std::size_t length = 0;
    if (leadingNumber(line, &number, &length) && line.substr(length, 2) == ") " &&
        line.size() > length + 2) {
      members.push_back({std::string(line.substr(length + 2)), number});
      // Remembering the line lets attributes count only on the line directly after the name; later
      // lines cannot change the member.
      nameLine = i;
    } else if (!members.empty() && i == nameLine + 1 && attributesShowNonRegular(line)) {
      members.back().regular = false;
    }
  }
  return members;
}

// "[generic]                    4 100.0% Dec 22 14:39 file_id.diz": the name follows
// the ratio and the three words of the time stamp.
std::vector<ListedMember> lhasaList(const std::vector<std::string_view>& lines) {
  constexpr std::size_t kStampWords = 3;
  std::vector<ListedMember> members;
  bool inList = false;
  for (std::string_view line : lines) {
    if (line.starts_with("----------")) {
      if (inList) break;
      inList = true;
      continue;
    }
    if (!inList) continue;
    std::vector<Token> tokens = tokensOf(line);
    // The ratio is searched for because the number of columns before it varies. A token made only
    // of asterisks stands in its place for entries without a percentage.
    auto ratio = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) {
      return t.text.ends_with('%') ||
             t.text.find_first_not_of('*') == std::string_view::npos;
    });
    // In the example above the ratio is the third of seven tokens, leaving five from it onwards,
    // which passes; without a name there would be four.
    if (ratio == tokens.end() ||
        tokens.end() - ratio <= static_cast<long>(kStampWords) + 1) {
      continue;
    }
    // Three tokens after the ratio is the time, 14:39 in the example; the name starts one space
    // later and runs to the end of the line, spaces included.
    std::size_t nameAt = (ratio + kStampWords)->end + 1;
    std::string_view name = line.substr(std::min(nameAt, line.size()));
    if (name.empty()) continue;
    bool regular =
        name.back() != '/' && !(isModeString(tokens[0].text) && tokens[0].text[0] != '-');
    members.push_back({std::string(name), members.size(), regular});
  }
  return members;
}

std::vector<ListedMember> arcList(const std::vector<std::string_view>& lines) {
  std::vector<ListedMember> members;
  bool inList = false;
  for (std::string_view line : lines) {
    if (line.starts_with("============")) {
      inList = true;
      continue;
    }
    if (!inList) continue;
    // Leaves the loop for good, whereas an empty line is merely skipped.
    if (line.starts_with(" ")) break;  // the totals
    std::vector<Token> tokens = tokensOf(line);
    if (!tokens.empty()) members.push_back({std::string(tokens[0].text), members.size()});
  }
  return members;
}

}  // namespace

std::vector<ListedMember> parseMemberList(MemberListFormat format,
                                          std::string_view text) {
  // Empty text gives no lines, and so no members in any format.
  std::vector<std::string_view> lines = linesOf(text);
  switch (format) {
    case MemberListFormat::kNamePerLine:
      return namePerLine(lines);
    case MemberListFormat::kSevenZipTechnical:
      return sevenZipTechnical(lines);
    case MemberListFormat::kLsarLong:
      return lsarLong(lines);
    case MemberListFormat::kArjVerbose:
      return arjVerbose(lines);
    case MemberListFormat::kLhasaList:
      return lhasaList(lines);
    case MemberListFormat::kArcList:
      return arcList(lines);
  }
  return {};
}

}  // namespace korvane

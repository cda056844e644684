// The benchmark's floor: the least a program must do to add the archives of a file area
// to a PCBoard listing. It reads the listing's names, lists the area, and for each ZIP or
// LZH archive the listing does not name opens it with libarchive (the ZIP or the LHA
// reader alone, read from the descriptor in 64 KiB blocks), reads its FILE_ID.DIZ and
// formats the entry; nothing is written but the entries, to one output file at the end.
//
//   bench_floor LISTING DISKDIR OUT [MAXLINES]
//
// Exit status 0 when every archive could be read (one without FILE_ID.DIZ gets no
// entry), 1 when one could not, 2 on bad arguments or when LISTING, DISKDIR or OUT fail.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kMemberLimit = 1024 * 1024;
constexpr std::size_t kTextWidth = 45;

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

// The listing's names: the first 13 columns of each line, upper-cased, right-trimmed.
bool readListedNames(const char* path, std::unordered_set<std::string>& names) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string name = upper(std::string_view(line).substr(0, 13));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) names.insert(std::move(name));
  }
  return true;
}

// The ZIP and LZH archives of the directory whose 8.3 name the listing lacks, by name.
bool listNewArchives(const char* dir, const std::unordered_set<std::string>& listed,
                     std::vector<std::string>& found) {
  DIR* d = opendir(dir);
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    std::string name = upper(e->d_name);
    std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 8 || name.size() - dot != 4) {
      continue;
    }
    std::string_view ext = std::string_view(name).substr(dot + 1);
    if ((ext == "ZIP" || ext == "LZH") && listed.count(name) == 0) {
      found.push_back(e->d_name);
    }
  }
  closedir(d);
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return upper(a) < upper(b);
  });
  return true;
}

bool isDescription(const char* stored) {
  const char* base = stored;
  for (const char* p = stored; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return upper(base) == "FILE_ID.DIZ";
}

// FILE_ID.DIZ of the archive open on fd, at most 1 MiB of it; false when the archive
// cannot be read. An archive without one gives true and an empty text.
bool readDescription(int fd, bool zip, std::vector<char>& block, std::string& text) {
  archive* a = archive_read_new();
  int r = zip ? archive_read_support_format_zip(a) : archive_read_support_format_lha(a);
  if (r == ARCHIVE_OK) r = archive_read_open_fd(a, fd, kBlockSize);
  bool ok = r == ARCHIVE_OK;
  archive_entry* entry = nullptr;
  while (ok && (r = archive_read_next_header(a, &entry)) != ARCHIVE_EOF) {
    if (r < ARCHIVE_WARN) {
      ok = false;
    } else if (archive_entry_filetype(entry) == AE_IFREG &&
               archive_entry_pathname(entry) != nullptr &&
               isDescription(archive_entry_pathname(entry))) {
      la_ssize_t n;
      while ((n = archive_read_data(a, block.data(), block.size())) > 0) {
        text.append(block.data(), std::min<std::size_t>(static_cast<std::size_t>(n),
                                                        kMemberLimit - text.size()));
        if (text.size() == kMemberLimit) break;
      }
      ok = n >= 0;
      break;
    }
  }
  archive_read_free(a);
  return ok;
}

// The entry: bytes 32-255 kept, LF ends a line, other control bytes dropped; each line
// cut to 45 bytes and right-trimmed; blank lines skipped; at most maxLines lines.
void appendEntry(const std::string& name, off_t size, time_t mtime, std::string_view text,
                 int maxLines, std::string& out) {
  char head[64];
  tm t;
  localtime_r(&mtime, &t);
  std::snprintf(head, sizeof head, "%-13s%8lld  %02d-%02d-%02d  ", name.c_str(),
                static_cast<long long>(size), t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
  int lines = 0;
  std::string line;
  std::size_t pos = 0;
  while (pos <= text.size() && lines < maxLines) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line.clear();
    for (std::size_t i = pos; i < end && line.size() < kTextWidth; ++i) {
      if (static_cast<unsigned char>(text[i]) >= 32) line.push_back(text[i]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    pos = end + 1;
    if (line.empty()) continue;
    out += lines++ == 0 ? head : "                               | ";
    out += line;
    out += "\r\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: bench_floor LISTING DISKDIR OUT [MAXLINES]\n");
    return 2;
  }
  int maxLines = argc == 5 ? std::atoi(argv[4]) : 24;
  std::unordered_set<std::string> listed;
  std::vector<std::string> archives;
  if (!readListedNames(argv[1], listed) || !listNewArchives(argv[2], listed, archives)) {
    std::perror("bench_floor");
    return 2;
  }
  std::string dir = argv[2];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::vector<char> block(kBlockSize);
  std::string out, text;
  int status = 0;
  for (const std::string& name : archives) {
    int fd = open((dir + name).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    text.clear();
    bool zip = upper(name).ends_with(".ZIP");
    if (fd < 0 || fstat(fd, &st) != 0 || !readDescription(fd, zip, block, text)) {
      std::fprintf(stderr, "bench_floor: cannot read %s\n", name.c_str());
      status = 1;
    } else {
      appendEntry(upper(name), st.st_size, st.st_mtime, text, maxLines, out);
    }
    if (fd >= 0) close(fd);
  }
  std::FILE* f = std::fopen(argv[3], "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() ||
      std::fclose(f) != 0) {
    std::perror(argv[3]);
    return 2;
  }
  return status;
}

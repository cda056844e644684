#include "platform/extract/formats/libarchive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/extract/formats/lzh_header_reader.h"
#include "platform/extract/members/member_writer.h"

namespace korvane {

namespace {

// Large enough that a description and the headers around it arrive in one read.
constexpr std::size_t kBlockSize = 64 * 1024;

using ArchiveHandle = std::unique_ptr<struct archive, int (*)(struct archive*)>;

// `err` is the errno of a failure outside libarchive; without one, the reason is
// libarchive's own message for `a`.
Status libarchiveFailure(struct archive* a, std::string_view operation,
                         const std::string& path, int err = 0) {
  if (err != 0) return Status::FromErrno(operation, path, err);
  const char* reason = a != nullptr ? archive_error_string(a) : nullptr;
  return Status::Failure(std::string(operation) + " " + path + ": " +
                         (reason != nullptr ? reason : "libarchive failed"));
}

// Notes why libarchive gave up on the member of `request`: it calls a method it does
// not have unsupported, which the tools may still decode; anything else (a CRC, data
// that does not decode, headers it cannot read) is damage.
void noteLibarchiveFailure(MemberRequest& request, const Status& failure) {
  if (failure.message().find("nsupported") != std::string::npos) {
    noteMethodNotDecoded(request, failure.message());
  } else {
    noteReason(request, ExtractionReason::kDamaged, failure.message());
  }
}

enum class Decoded { kNothing, kWritten, kUndecoded, kEncrypted, kTargetFailed };

// One wanted member during the pass: the choice so far and what came of decoding it.
struct Pending {
  MemberRequest* request = nullptr;
  MemberChoice choice;
  Decoded decoded = Decoded::kNothing;
  std::unique_ptr<MemberWriter> writer;
};

// What the archive's own headers store as the file type of a member that libarchive
// presents as a regular file: its ZIP reader takes a FIFO for one on purpose (Info-ZIP's
// zip -FI stores what it read from a FIFO), and its LHA reader keeps only the
// permission bits of a stored Unix mode. A ZIP's directory is read before the pass, an
// LZH's headers as the wanted members come by; headers that cannot be read (a null
// directory) leave libarchive's judgement standing.
class StoredTypes {
 public:
  StoredTypes(LibarchiveReader::Format format, const ArchiveFile& archive,
              const ZipDirectory* zipDirectory)
      : format_(format), zip_(zipDirectory), lzh_(archive) {}

  // True when the archive stores the member of libarchive's `index`-th header (from
  // 0), which libarchive names `name`, as a FIFO, folder, link, socket or device.
  bool nonRegular(std::size_t index, std::string_view name) {
    return format_ == LibarchiveReader::Format::kZip ? zipNonRegular(name)
                                                     : lzhNonRegular(index, name);
  }

 private:
  bool zipNonRegular(std::string_view name);
  bool lzhNonRegular(std::size_t index, std::string_view name);

  LibarchiveReader::Format format_;
  const ZipDirectory* zip_;
  LzhHeaderReader lzh_;
  std::size_t lzhHeadersRead_ = 0;
  LzhMember lzhMember_;  // the last header read
};

// libarchive presents the entries in the order of their data, not of the directory;
// rather than pair the two orders, a name stored under a non-regular type anywhere in
// the directory is passed over wherever it stands, even if it is stored again as a
// regular file.
bool StoredTypes::zipNonRegular(std::string_view name) {
  if (zip_ == nullptr) return false;
  return std::any_of(zip_->entries().begin(), zip_->entries().end(),
                     [&](const ZipEntry& e) { return e.name == name && !e.regular(); });
}

// The headers follow one another in both readers; a member whose name differs from
// libarchive's shows that they parted ways, and libarchive's judgement stands.
bool StoredTypes::lzhNonRegular(std::size_t index, std::string_view name) {
  while (lzhHeadersRead_ <= index) {
    if (!lzh_.next(&lzhMember_)) return false;
    ++lzhHeadersRead_;
  }
  return lzhHeadersRead_ == index + 1 &&
         memberBaseName(lzhMember_.name) == memberBaseName(name) && !lzhMember_.regular();
}

// One pass over the headers of one archive. The ZIP and LZH readers decompress by
// themselves, so no filter is registered.
class Pass {
 public:
  Pass(struct archive* a, const ArchiveFile& archive, std::span<MemberRequest> requests,
       TargetDirectory& target, std::vector<char>& buffer, StoredTypes& storedTypes)
      : a_(a),
        archive_(archive),
        target_(target),
        buffer_(buffer),
        storedTypes_(storedTypes) {
    for (MemberRequest& request : requests) {
      if (request.state == RequestState::kOpen)
        pending_.emplace_back().request = &request;
    }
  }

  Status run();

 private:
  bool allFinal() const {
    return std::all_of(pending_.begin(), pending_.end(),
                       [](const Pending& p) { return p.choice.final(); });
  }
  // False when the archive cannot be read any further.
  bool offer(struct archive_entry* entry);
  bool decode(const std::vector<Pending*>& targets);
  void settle(bool readToEnd);

  struct archive* a_;
  const ArchiveFile& archive_;
  TargetDirectory& target_;
  std::vector<char>& buffer_;
  StoredTypes& storedTypes_;
  std::vector<Pending> pending_;
  std::size_t headers_ = 0;  // read so far
  Status failure_;
};

Status Pass::run() {
  bool readToEnd = false;
  Status headerFailure;
  while (!allFinal()) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a_, &entry);
    if (r == ARCHIVE_EOF) {
      readToEnd = true;
      break;
    }
    if (r < ARCHIVE_WARN) {
      headerFailure = libarchiveFailure(a_, "reading", archive_.path);
      if (failure_.ok()) failure_ = headerFailure;
      break;
    }
    if (!offer(entry)) break;
  }
  settle(readToEnd);
  // The members the pass did not reach may lie behind the damage.
  for (Pending& p : pending_) {
    if (!headerFailure.ok() && p.request->state == RequestState::kOpen) {
      noteLibarchiveFailure(*p.request, headerFailure);
    }
  }
  return failure_;
}

bool Pass::offer(struct archive_entry* entry) {
  std::size_t index = headers_++;
  const char* name = archive_entry_pathname(entry);
  if (name == nullptr) name = archive_entry_pathname_utf8(entry);
  if (name == nullptr || archive_entry_filetype(entry) != AE_IFREG ||
      archive_entry_hardlink(entry) != nullptr) {
    return true;  // only regular members count
  }
  bool wanted = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
    return memberMatches(name, p.request->wantedName);
  });
  if (!wanted || storedTypes_.nonRegular(index, name)) return true;
  std::vector<Pending*> targets;
  for (Pending& p : pending_) {
    if (memberMatches(name, p.request->wantedName) && p.choice.offer(name)) {
      p.writer.reset();  // a member at the top replaces one from a folder
      p.decoded = Decoded::kNothing;
      targets.push_back(&p);
    }
  }
  if (targets.empty()) return true;  // its data is skipped with the next header
  if (archive_entry_is_encrypted(entry)) {
    for (Pending* p : targets) {
      p->decoded = Decoded::kEncrypted;
      noteReason(*p->request, ExtractionReason::kEncrypted,
                 std::string(name) + " is encrypted");
    }
    return true;
  }
  return decode(targets);
}

bool Pass::decode(const std::vector<Pending*>& targets) {
  std::vector<Pending*> active;
  for (Pending* p : targets) {
    p->writer = std::make_unique<MemberWriter>(target_, p->request->wantedName);
    Status s = p->writer->begin();
    p->decoded = s.ok() ? Decoded::kWritten : Decoded::kTargetFailed;
    if (s.ok()) active.push_back(p);
    if (!s.ok() && failure_.ok()) failure_ = s;
  }
  while (!active.empty()) {
    la_ssize_t n = archive_read_data(a_, buffer_.data(), buffer_.size());
    if (n == 0) return true;
    if (n < 0) {
      Status undecoded = libarchiveFailure(a_, "decoding", archive_.path);
      for (Pending* p : active) {
        p->decoded = Decoded::kUndecoded;
        noteLibarchiveFailure(*p->request, undecoded);
      }
      if (failure_.ok()) failure_ = undecoded;
      // Only a fatal error leaves no next header to read.
      return n != ARCHIVE_FATAL;
    }
    std::erase_if(active, [&](Pending* p) {
      Status s = p->writer->append(buffer_.data(), static_cast<std::size_t>(n));
      if (!s.ok()) {
        p->decoded = Decoded::kTargetFailed;
        if (failure_.ok()) failure_ = s;
      }
      return !s.ok() || p->writer->full();  // the rest of a full member is dropped
    });
  }
  return true;
}

// A choice from a folder stands only when the whole archive was read: a member at the
// top could have followed it.
void Pass::settle(bool readToEnd) {
  for (Pending& p : pending_) {
    MemberRequest& request = *p.request;
    if (!p.choice.chosen() || (!p.choice.final() && !readToEnd)) {
      if (readToEnd) request.state = RequestState::kSettled;
      continue;
    }
    switch (p.decoded) {
      case Decoded::kWritten: {
        Status s = p.writer->commit();
        request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
        if (!s.ok() && failure_.ok()) failure_ = s;
        break;
      }
      case Decoded::kUndecoded:
        request.storedName = p.choice.storedName();
        break;
      case Decoded::kNothing:  // the pass stopped before its data
        break;
      case Decoded::kEncrypted:
      case Decoded::kTargetFailed:
        request.state = RequestState::kSettled;
        break;
    }
  }
}

}  // namespace

LibarchiveReader::LibarchiveReader(Format format)
    : format_(format), buffer_(kBlockSize) {}

Status LibarchiveReader::extract(const ArchiveFile& archive,
                                 std::span<MemberRequest> requests,
                                 TargetDirectory& target) {
  if (!anyOpen(requests)) return Status::Ok();
  const ZipDirectory* zipDirectory = nullptr;
  bool excerpt = false;
  if (format_ == Format::kZip && zipDirectory_.read(archive).ok()) {
    zipDirectory = &zipDirectory_;
    excerpt = zipExcerpt_.make(archive, zipDirectory_, [&](const ZipEntry& entry) {
      return std::any_of(requests.begin(), requests.end(), [&](const MemberRequest& q) {
        return q.state == RequestState::kOpen && memberMatches(entry.name, q.wantedName);
      });
    });
    // Most archives hold their description stored or deflated: inflated here from the
    // bytes the directory points at; anything else goes through libarchive.
    if (excerpt) {
      if (std::optional<Status> done =
              zipInflater_.extract(archive, zipDirectory_, requests, target)) {
        return *done;
      }
    }
  }
  ArchiveHandle a(archive_read_new(), archive_read_free);
  if (a == nullptr) return libarchiveFailure(nullptr, "reading", archive.path);
  int r = format_ == Format::kZip ? archive_read_support_format_zip(a.get())
                                  : archive_read_support_format_lha(a.get());
  if (r == ARCHIVE_OK && excerpt) {
    r = zipExcerpt_.open(a.get());
  } else if (r == ARCHIVE_OK) {
    if (::lseek(archive.fd, 0, SEEK_SET) < 0) {
      Status s = libarchiveFailure(nullptr, "reading", archive.path, errno);
      noteReasonForOpen(requests, ExtractionReason::kUnreadable, s.message());
      return s;
    }
    r = archive_read_open_fd(a.get(), archive.fd, kBlockSize);
  }
  if (r != ARCHIVE_OK) {
    // libarchive knows an LZH by the method of its first member, and does not know
    // every method the LHA family wrote (PMarc's, LArc's): one it does not know may be
    // one for the tools. A ZIP it does not know is no ZIP.
    Status s = libarchiveFailure(a.get(), "opening", archive.path);
    for (MemberRequest& request : requests) {
      if (request.state != RequestState::kOpen) continue;
      if (format_ == Format::kLha) {
        noteMethodNotDecoded(request, s.message());
      } else {
        noteLibarchiveFailure(request, s);
      }
    }
    return s;
  }
  StoredTypes storedTypes(format_, archive, zipDirectory);
  return Pass(a.get(), archive, requests, target, buffer_, storedTypes).run();
}

}  // namespace korvane

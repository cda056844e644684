/*
 * Gathers the file areas of a run from PCBOARD.DAT with its conference file, from DIR.LST files
 * and from an areas file into one AreaList. collectAreas clears the list and drives a Collector
 * over the sources in that order; PCBOARD.DAT goes first because the base directory and line limit
 * it yields also serve the later ones. An area that fails or is left out stays in the list with
 * its reason, while a source that cannot be read as a whole ends the collection with a failed
 * Status, except a DIR.LST, which becomes a failed area. A last pass over the finished list marks
 * the areas reached twice.
 */
#include "areas/area_collection.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "areas/area_paths.h"
#include "areas/config/areas_file.h"
#include "areas/config/conference_file.h"
#include "areas/config/config_text.h"
#include "areas/config/dir_list.h"
#include "areas/config/pcboard_dat.h"
#include "areas/environment_names.h"
#include "platform/base/absolute_path.h"

namespace korvane {
namespace {

// A slash at position 0 is the root itself: "/PCBOARD.DAT" gives "/", not an empty string, while
// "/pcb/PCBOARD.DAT" gives "/pcb".
std::string directoryOf(const std::string& hostPath) {
  const std::string absolute = absoluteHostPath(hostPath);
  const std::size_t slash = absolute.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
}

// Follows symbolic links, and is false on every stat failure, not just for a file that is missing.
bool exists(const std::string& hostPath) {
  struct stat status;
  return stat(hostPath.c_str(), &status) == 0;
}

// Overwrites whatever state and reason the area had. Callers that want the first reason to stand
// test for kRuns before they call.
void fail(Area& area, std::string outcome, std::string reason) {
  area.state = AreaState::kFails;
  area.outcome = std::move(outcome);
  area.reason = std::move(reason);
}

void leaveOut(Area& area, std::string reason) {
  area.state = AreaState::kLeftOut;
  area.outcome = "left out";
  area.reason = std::move(reason);
}

// Holds references to the sources, the drive map and the list, so all three must outlive it.
class Collector {
 public:
  Collector(const AreaSources& sources, const DriveMap& drives, AreaList& list)
      : sources_(sources),
        drives_(drives),
        lookup_([&drives](const char* name) { return drives.lookup(name); }),
        paths_(drives),
        list_(list) {}

  Status pcboard();
  void dirListFile(const std::string& hostPath);
  Status areasFile();

 private:
  Status conferenceFile(const PcboardDat& dat, ConferenceFile* file);
  void conference(const Conference& c);
  // Areas 1 to N of the DIR.LST at `host`, for a conference or named on the command
  // line; N.
  std::size_t dirListAreas(const Area& prototype, const std::string& host,
                           const std::string& where);
  // Returns the number of records in the DIR.LST, or 0 when it cannot be read; the public upload
  // area is numbered from it.
  std::size_t conferenceDirList(const Area& prototype, const ConferenceField& field);
  void uploadArea(const Area& prototype, std::string number,
                  const ConferenceField& listing, const ConferenceField& directory);
  std::string expanded(Area& area, const std::string& path);
  void add(Area area, const std::string& base);

  const AreaSources& sources_;
  const DriveMap& drives_;
  DriveMap::Environment lookup_;
  AreaPaths paths_;
  AreaList& list_;
  // The directory that configured paths are resolved against. It stays empty until PCBOARD.DAT has
  // been parsed, and dirListFile tests for that.
  std::string pcbBase_;
  // The last fallback for an area's line limit, unset when no PCBOARD.DAT was read.
  std::optional<std::uint32_t> datMaxLines_;
};

Status Collector::pcboard() {
  std::string bytes;
  Status s = readWholeFile(sources_.pcboard, &bytes);
  if (!s.ok()) return s;
  PcboardDat dat;
  s = readPcboardDat(bytes, sources_.pcboard, &dat);
  if (!s.ok()) return s;
  // The limit and the base must be set before the conference file is looked up: its path is
  // resolved against pcbBase_, and add() uses both for the areas that follow.
  datMaxLines_ = dat.maxLines;
  pcbBase_ = sources_.pcbDir.empty() ? directoryOf(sources_.pcboard) : sources_.pcbDir;
  ConferenceFile file;
  s = conferenceFile(dat, &file);
  if (!s.ok()) return s;
  // A bad tail does not discard the conferences read before it; they are still collected below.
  if (!file.tailProblem.empty()) list_.problems.push_back(file.tailProblem);
  // The highest conference is included, as numbering starts at 0. With a highest of 5 and three
  // records, conferences 0 to 2 are collected, then n = 3 reports "conference 3 to 5" once and the
  // loop stops.
  for (std::size_t n = 0; n <= dat.highestConference; ++n) {
    if (n >= file.conferences.size()) {
      list_.problems.push_back(
          "the conference file holds no record for conference " + std::to_string(n) +
          (n < dat.highestConference ? " to " + std::to_string(dat.highestConference)
                                     : std::string()) +
          ", which PCBOARD.DAT line 108 names as the highest: their areas are not known");
      break;
    }
    conference(file.conferences[n]);
  }
  return Status::Ok();
}

// Finds the conference file in one of two forms: records under the configured name plus ".@@@", or
// a text under the name itself. Failures to resolve the name are prefixed with the place in
// PCBOARD.DAT that gives it.
Status Collector::conferenceFile(const PcboardDat& dat, ConferenceFile* file) {
  std::string base;
  Status s = expandEnvironmentNames(dat.conferenceFile, lookup_, &base);
  if (!s.ok()) return Status::Failure(dat.conferenceFileWhere + ": " + s.message());
  base = AreaPaths::argumentFor(base, pcbBase_);
  std::string records, text;
  s = paths_.hostPath(base + ".@@@", &records);
  if (s.ok()) s = paths_.hostPath(base, &text);
  if (!s.ok()) return Status::Failure(dat.conferenceFileWhere + ": " + s.message());
  std::string bytes;
  // The records win when both files exist. With neither present this branch is taken too, so that
  // the message can name both paths.
  if (exists(records) || !exists(text)) {
    s = readWholeFile(records, &bytes);
    if (!s.ok()) {
      return Status::Failure(dat.conferenceFileWhere +
                             ": the conference file: " + s.message() +
                             " (nor is there a text " + printable(text) + ")");
    }
    return readConferenceRecords(bytes, records, file);
  }
  s = readWholeFile(text, &bytes);
  if (!s.ok()) return s;
  return readConferenceText(bytes, text, file);
}

// Adds the conference's areas in number order: private uploads as 0, the DIR.LST areas as 1 to N,
// public uploads as N + 1. A conference without a name adds nothing.
void Collector::conference(const Conference& c) {
  if (c.name.text.empty()) return;
  Area prototype;
  prototype.conference = c.number;
  prototype.conferenceName = c.name.text;
  prototype.label =
      "conference " + std::to_string(c.number) + " (" + printable(c.name.text) + ")";
  uploadArea(prototype, "0", c.privateListing, c.privateDir);
  std::size_t count = 0;
  if (c.dirList.text.empty()) {
    Area none = prototype;
    none.label += " areas 1 to N";
    none.source = c.dirList.where;
    leaveOut(none, none.label +
                       ": DirNameLoc is empty: no DIR.LST, no areas but the "
                       "uploads");
    // Goes into the list directly instead of through add(), as this entry stands for a whole group
    // and has no listing or directory to settle.
    list_.areas.push_back(std::move(none));
  } else if (!c.dirList.fits) {
    Area cut = prototype;
    cut.label += " areas 1 to N";
    cut.source = c.dirList.where;
    fail(cut, "failed: DIR.LST path cut",
         cut.source + ": \"" + printable(c.dirList.text) +
             "\" fills its field without the NUL that ends it: the path is too long for "
             "the field and was cut");
    list_.areas.push_back(std::move(cut));
  } else {
    count = conferenceDirList(prototype, c.dirList);
  }
  // With 12 records in DIR.LST the public uploads are area 13. If the DIR.LST is empty, cut or
  // unreadable, count is still 0 and they become area 1.
  uploadArea(prototype, std::to_string(count + 1), c.publicListing, c.publicDir);
}

std::size_t Collector::dirListAreas(const Area& prototype, const std::string& host,
                                    const std::string& where) {
  Area failure = prototype;
  failure.label += (failure.label.empty() ? "" : " ") + std::string("areas of DIR.LST");
  failure.source = where;
  std::string bytes;
  std::vector<DirListRecord> records;
  Status s = readWholeFile(host, &bytes);
  if (s.ok()) s = readDirList(bytes, host, &records);
  // One failed entry stands for all the areas of an unreadable DIR.LST; the rest of the collection
  // goes on.
  if (!s.ok()) {
    fail(failure, "failed: DIR.LST", failure.label + " (" + where + "): " + s.message());
    list_.areas.push_back(std::move(failure));
    return 0;
  }
  for (const DirListRecord& record : records) {
    Area area = prototype;
    area.number = std::to_string(record.number);
    // The label must be complete before expanded() runs, since a failure message starts with it.
    // Without a conference label, the path of the DIR.LST takes its place.
    area.label +=
        (area.label.empty() ? printable(host) : std::string()) + " area " + area.number;
    area.source = record.where;
    area.listing = expanded(area, record.listing);
    area.directory = expanded(area, record.directory);
    // The state is tested first so that an unset %NAME% found by expanded() keeps its reason.
    // Emptiness is judged on the configured text, not on the expanded one.
    if (area.state == AreaState::kRuns && record.listing.empty()) {
      leaveOut(area, area.label + ": its listing (DirPath) is empty");
    } else if (area.state == AreaState::kRuns && record.directory.empty()) {
      leaveOut(area, area.label + ": its directory (DskPath) is empty");
    }
    add(std::move(area), pcbBase_);
  }
  // Counts the records that failed or were left out as well, so that the number of the public
  // upload area after them does not shift.
  return records.size();
}

// The host path of the DIR.LST a conference names; the failure is its areas'.
std::size_t Collector::conferenceDirList(const Area& prototype,
                                         const ConferenceField& field) {
  Area failure = prototype;
  failure.label += " areas of DIR.LST";
  failure.source = field.where;
  // An unset %NAME% turns `failure` itself into a failed area, which is why its state decides
  // below whether to go on.
  std::string path = expanded(failure, field.text);
  std::string host;
  if (failure.state == AreaState::kRuns) {
    Status s = paths_.hostPath(AreaPaths::argumentFor(path, pcbBase_), &host);
    if (!s.ok()) {
      fail(failure, "unmapped drive",
           failure.label + " (" + field.where + "): " + s.message());
    }
  }
  if (failure.state != AreaState::kRuns) {
    list_.areas.push_back(std::move(failure));
    return 0;
  }
  // Passes the untouched prototype, because the label of `failure` already carries the DIR.LST
  // suffix that dirListAreas would add again.
  return dirListAreas(prototype, host, field.where + ": " + printable(path));
}

void Collector::uploadArea(const Area& prototype, std::string number,
                           const ConferenceField& listing,
                           const ConferenceField& directory) {
  // No listing means no upload area at all: unlike an empty DirNameLoc, this leaves no entry in
  // the list.
  if (listing.text.empty()) return;
  Area area = prototype;
  area.number = std::move(number);
  area.label += " area " + area.number;
  area.source = listing.where;
  area.listing = expanded(area, listing.text);
  area.directory = expanded(area, directory.text);
  const char* kind = area.number == "0" ? "private" : "public";
  for (const ConferenceField* field : {&listing, &directory}) {
    if (!field->fits && area.state == AreaState::kRuns) {
      fail(area, "failed: path cut",
           field->where + ": \"" + printable(field->text) +
               "\" fills its field without the NUL that ends it: the path is too long "
               "for the field and was cut");
    }
  }
  // An area that already failed keeps its reason, even under --no-upload-areas; the empty branch
  // keeps the later cases from overwriting it.
  if (area.state != AreaState::kRuns) {
  } else if (!sources_.uploadAreas) {
    leaveOut(area, area.label + ": the " + kind +
                       " uploads, left out by "
                       "--no-upload-areas");
  } else if (directory.text.empty()) {
    leaveOut(area, area.label + ": the " + kind +
                       " uploads have a listing but no "
                       "directory (" +
                       directory.where + " is empty)");
  }
  add(std::move(area), pcbBase_);
}

std::string Collector::expanded(Area& area, const std::string& path) {
  std::string result;
  Status s = expandEnvironmentNames(path, lookup_, &result);
  if (!s.ok() && area.state == AreaState::kRuns) {
    fail(area, "failed: unset %NAME%", area.label + ": " + s.message());
  }
  // On failure the configured text is returned unexpanded, so the area still shows what was
  // written. A second failure in the same area leaves the first reason in place.
  return s.ok() ? result : path;
}

void Collector::add(Area area, const std::string& base) {
  // A limit set by the caller stands. Otherwise the one from the sources comes before the one from
  // PCBOARD.DAT.
  if (!area.maxLines)
    area.maxLines = sources_.maxLines ? sources_.maxLines : datMaxLines_;
  paths_.settle(area, base);
  list_.areas.push_back(std::move(area));
}

void Collector::dirListFile(const std::string& hostPath) {
  // The base is put back afterwards so that each list can get its own: without PCBOARD.DAT or a
  // configured base, /a/DIR.LST resolves against /a and a following /b/DIR.LST against /b.
  const std::string saved = pcbBase_;
  if (pcbBase_.empty()) {
    pcbBase_ = sources_.pcbDir.empty() ? directoryOf(hostPath) : sources_.pcbDir;
  }
  const std::string absolute = absoluteHostPath(hostPath);
  dirListAreas(Area(), absolute, "--dir-list " + printable(hostPath));
  pcbBase_ = saved;
}

Status Collector::areasFile() {
  std::string bytes;
  Status s = readWholeFile(sources_.areasFile, &bytes);
  if (!s.ok()) return s;
  std::vector<AreaLine> lines;
  s = readAreasFile(bytes, sources_.areasFile, &lines);
  if (!s.ok()) return s;
  // Paths in an areas file are resolved against that file's own directory, not against pcbBase_.
  const std::string base = directoryOf(sources_.areasFile);
  for (AreaLine& line : lines) {
    Area area;
    area.number = std::to_string(line.line);
    area.label = printable(sources_.areasFile) + " line " + area.number;
    area.source = line.where;
    area.listing = std::move(line.listing);
    area.directory = std::move(line.directory);
    // A limit from the sources overrides the line's own. If both are unset, add() still falls back
    // to the one from PCBOARD.DAT.
    area.maxLines = sources_.maxLines ? sources_.maxLines : line.maxLines;
    add(std::move(area), base);
  }
  return Status::Ok();
}

// A file as the file system knows it, or its path when nothing stands there.
std::string identityOf(const std::string& hostPath) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) return "path " + hostPath;
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// An area reached twice runs once (and one that fails is reported once); two areas
// that share only their listing or only their directory both run, each with a warning.
void markReachedTwice(std::vector<Area>& areas) {
  // The maps hold indexes into `areas`, which does not change size here; emplace keeps the first
  // index seen for a key.
  std::map<std::pair<std::string, std::string>, std::size_t> both, failed;
  std::map<std::string, std::size_t> listings, directories;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    Area& area = areas[i];
    // Failures are compared by their arguments, not by file identity. Those without a listing
    // argument, such as an unreadable DIR.LST, are not merged.
    if (area.state == AreaState::kFails && !area.listingArgument.empty()) {
      auto [first, fresh] =
          failed.emplace(std::make_pair(area.listingArgument, area.directoryArgument), i);
      if (!fresh) {
        leaveOut(area, area.label +
                           ": reached twice, the same listing and directory as " +
                           areas[first->second].label + ", which fails");
      }
    }
    if (area.state != AreaState::kRuns) continue;
    const std::string listing = identityOf(area.listingHost);
    const std::string directory = identityOf(area.directoryHost);
    auto [pair, fresh] = both.emplace(std::make_pair(listing, directory), i);
    if (!fresh) {
      leaveOut(area, area.label + ": reached twice, the same listing and directory as " +
                         areas[pair->second].label + ", which runs");
      continue;
    }
    auto [sameListing, newListing] = listings.emplace(listing, i);
    if (!newListing) {
      Area& first = areas[sameListing->second];
      // Refers to the first area with this listing, not the nearest one. For (L, D1), (L, D2), (L,
      // D3) at indexes 0 to 2, both later areas get 0.
      area.sameListingAs = sameListing->second;
      first.warnings.push_back("the same listing as " + area.label +
                               ", with another directory: both run, one after the other");
      area.warnings.push_back("the same listing as " + first.label +
                              ", with another directory: both run, one after the other");
    }
    auto [sameDirectory, newDirectory] = directories.emplace(directory, i);
    if (!newDirectory) {
      Area& first = areas[sameDirectory->second];
      first.warnings.push_back("the same directory as " + area.label +
                               ", with another listing: both run");
      area.warnings.push_back("the same directory as " + first.label +
                              ", with another listing: both run");
    }
  }
}

}  // namespace

Status collectAreas(const AreaSources& sources, const DriveMap& drives, AreaList* list) {
  *list = AreaList();
  Collector collector(sources, drives, *list);
  if (!sources.pcboard.empty()) {
    Status s = collector.pcboard();
    if (!s.ok()) return s;
  }
  // The order of the sources also decides which of two equal areas runs: the one collected first.
  for (const std::string& dirList : sources.dirLists) collector.dirListFile(dirList);
  if (!sources.areasFile.empty()) {
    Status s = collector.areasFile();
    if (!s.ok()) return s;
  }
  // Needs the complete list, since duplicates may come from different sources. After an early
  // failure above it does not run, and the list holds what was collected until then.
  markReachedTwice(list->areas);
  return Status::Ok();
}

}  // namespace korvane

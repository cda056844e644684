#include "areas/areas_program.h"

#include <set>
#include <string>
#include <vector>

#include "areas/area_collection.h"
#include "areas/area_files.h"
#include "areas/area_paths.h"
#include "areas/area_report.h"
#include "areas/areas_options.h"
#include "areas/duplicates.h"

namespace korvane {
namespace {

void printDuplicates(const DuplicateReport& report, std::ostream& out) {
  for (const std::string& line : report.sameName) out << "same name: " << line << "\n";
  for (const std::string& line : report.sameContent) {
    out << "same content: " << line << "\n";
  }
  for (const std::string& line : report.unreadable)
    out << "not compared: " << line << "\n";
}

// --check: what each area's listing says against its directory, then the files that
// areas share. True when something was found.
bool checkAreas(const AreaList& list, std::ostream& out) {
  bool found = anyFailure(list);
  std::vector<AreaDirectory> directories;
  std::set<std::string> seen;
  for (const Area& area : list.areas) {
    if (area.state == AreaState::kFails) {
      out << area.reason << "\n";
      continue;
    }
    if (area.state != AreaState::kRuns) continue;
    AreaDirectory directory{area.label, area.directoryHost, {}};
    std::string text;
    Status s = readAreaFiles(area.directoryHost, &directory.files);
    if (s.ok()) s = readWholeFile(area.listingHost, &text);
    if (!s.ok()) {
      out << area.label << ": " << s.message() << "\n";
      found = true;
      continue;
    }
    for (const std::string& finding :
         checkListing(listingEntries(text), directory.files)) {
      out << area.label << ": " << finding << "\n";
      found = true;
    }
    if (seen.insert(area.directoryHost).second)
      directories.push_back(std::move(directory));
  }
  for (const std::string& problem : list.problems) out << "problem: " << problem << "\n";
  printDuplicates(findDuplicates(directories), out);
  return found;
}

}  // namespace

int runAreasProgram(int argc, const char* const* argv, std::ostream& out,
                    std::ostream& err) {
  AreasOptions options;
  int status = kAreasOk;
  if (!parseAreasOptions(argc, argv, &options, &status, out, err)) return status;
  DriveMap drives;
  for (const std::string& drive : options.drives) {
    Status s = drives.set(drive);
    if (!s.ok()) {
      err << "korvane-areas: " << s.message() << "\n";
      return kAreasUsage;
    }
  }
  AreaSources sources;
  sources.pcboard = options.pcboard;
  sources.dirLists = options.dirLists;
  sources.areasFile = options.areasFile;
  sources.pcbDir = options.pcbDir;
  sources.uploadAreas = !options.noUploadAreas;
  sources.maxLines = options.maxLines;
  AreaList list;
  Status s = collectAreas(sources, drives, &list);
  if (!s.ok()) {
    err << "korvane-areas: " << s.message() << "\n";
    return kAreasUsage;
  }
  switch (options.mode) {
    case AreasMode::kListAreas:
      printAreaList(list, out);
      status = anyFailure(list) ? kAreasFailed : kAreasOk;
      break;
    case AreasMode::kCheck:
      status = checkAreas(list, out) ? kAreasFailed : kAreasOk;
      break;
    case AreasMode::kRun:
      err << "korvane-areas: running the areas is not built yet; --list-areas shows what "
             "a run would take, --check what the listings say against their "
             "directories\n";
      return kAreasUsage;
  }
  out.flush();
  if (!out) {
    err << "korvane-areas: FATAL ERROR: writing standard output failed\n";
    return kAreasFatal;
  }
  return status;
}

}  // namespace korvane

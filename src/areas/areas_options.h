// The command line of korvane-areas: GNU-style options read by CLI11. parseAreasOptions
// fills AreasOptions, or says that the program is to end at once (after --help or
// --version, status 0; after a usage error, which it prints, status 1).
#ifndef KORVANE_AREAS_AREAS_OPTIONS_H_
#define KORVANE_AREAS_AREAS_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {

enum class AreasMode { kRun, kListAreas, kCheck };

struct AreasOptions {
  std::string pcboard;
  std::vector<std::string> dirLists;
  std::string areasFile;
  std::string pcbDir;
  std::vector<std::string> drives;  // X=/path
  bool noUploadAreas = false;
  std::optional<std::uint32_t> maxLines;
  AreasMode mode = AreasMode::kRun;
  // Running the areas.
  std::string korvane;  // empty: the korvane beside this program
  std::optional<unsigned> jobs;
  std::optional<unsigned> areaTimeLimit;  // seconds
  std::optional<std::string> comspec;
  bool quiet = false;
  bool dryRun = false;
  std::string log;   // --log FILE
  std::string json;  // --json FILE, "-" for standard output
};

// The version korvane-areas prints.
const char* areasVersion();

// Reads the arguments; true when the program goes on with `*options`, false when it
// ends with `*status`, what it printed being on `out` (help, version) or `err`.
bool parseAreasOptions(int argc, const char* const* argv, AreasOptions* options,
                       int* status, std::ostream& out, std::ostream& err);

}  // namespace korvane

#endif  // KORVANE_AREAS_AREAS_OPTIONS_H_

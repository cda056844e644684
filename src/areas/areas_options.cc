/*
 * Binds the command line to the caller's AreasOptions through CLI11 and settles which mode the
 * program runs in. Most options write straight into a field of that struct while parsing; the two
 * mode flags go to locals and become options->mode after the parse has succeeded. Help, version
 * and usage errors all leave through one catch block, which prints and sets the status. Paths and
 * drive mappings are kept as text without a look at the disk, while the numeric limits are
 * range-checked during the parse.
 */
#include "areas/areas_options.h"

#include <CLI/CLI.hpp>

namespace korvane {
namespace {

constexpr const char* kDescription =
    "korvane-areas brings every file area of a PCBoard BBS up to date with korvane,\n"
    "reading the areas from the BBS's own configuration (PCBOARD.DAT, its conference\n"
    "file and each conference's DIR.LST), from DIR.LST files, or from a plain areas\n"
    "file of LISTING DIRECTORY [MAX-LINES] lines.";

}  // namespace

const char* areasVersion() { return "korvane-areas " KORVANE_VERSION; }

bool parseAreasOptions(int argc, const char* const* argv, AreasOptions* options,
                       int* status, std::ostream& out, std::ostream& err) {
  CLI::App app(kDescription, "korvane-areas");
  app.set_version_flag("--version", areasVersion());
  app.add_option("--pcboard", options->pcboard,
                 "the system's PCBOARD.DAT: every conference's file areas")
      ->type_name("FILE");
  // One value per use, with the uses added up: "--dir-list A --dir-list B" gives {A, B}. Without
  // expected(1) a vector option would also swallow the words that follow its value.
  app.add_option("--dir-list", options->dirLists, "the areas of one DIR.LST (repeatable)")
      ->type_name("FILE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--areas", options->areasFile,
                 "a plain areas file: LISTING DIRECTORY [MAX-LINES] a line, # comments")
      ->type_name("FILE");
  app.add_option("--pcb-dir", options->pcbDir,
                 "what relative paths of PCBoard's files are relative to (default: the "
                 "directory of PCBOARD.DAT)")
      ->type_name("DIR");
  app.add_option("--drive", options->drives,
                 "map DOS drive X to a directory, for this program and korvane "
                 "(KORVANE_DRIVE_X; repeatable)")
      ->type_name("X=DIR")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--no-upload-areas", options->noUploadAreas,
               "leave out each conference's private (0) and public (N + 1) upload areas");
  // The field is an optional, so "not given" stays distinct from any number. The range is the one
  // the plain areas file accepts for its third word.
  app.add_option("--max-lines", options->maxLines,
                 "the most description lines of a new entry, for every area")
      ->type_name("N")
      ->check(CLI::Range(1, 96));
  app.add_option("--korvane", options->korvane,
                 "the korvane to run (default: the one installed beside korvane-areas)")
      ->type_name("PATH");
  // Left empty when not given; settingsFor then works out the default from the CPUs. The lower
  // bound of 1 matters there, because the job count is used as a divisor.
  app.add_option("--jobs", options->jobs,
                 "areas run at once (default: the CPUs this process may use, at most 4)")
      ->type_name("N")
      ->check(CLI::Range(1, 8));
  app.add_option("--area-time-limit", options->areaTimeLimit,
                 "end an area that runs longer (SIGTERM, then SIGKILL); it fails")
      ->type_name("SECONDS")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--comspec", options->comspec,
                 "the COMSPEC of each korvane run (default: none, korvane's built-in "
                 "commands)")
      ->type_name("PROG");
  app.add_flag("--quiet", options->quiet, "print the areas that fail only");
  app.add_flag("--dry-run", options->dryRun,
               "run every area as a dry run (KORVANE_DRY_RUN=1): no listing changes");
  app.add_option("--log", options->log,
                 "append a line with a timestamp for each area's start and end and each "
                 "file skipped or ignored")
      ->type_name("FILE");
  app.add_option("--json", options->json,
                 "append JSON Lines: the runs' per-file records with their area, one "
                 "record per area, a summary (- for standard output)")
      ->type_name("FILE");
  bool list = false;
  bool check = false;
  CLI::Option* listOption =
      app.add_flag("--list-areas", list,
                   "print the areas found, their paths on this system and why an area "
                   "would be left out; run nothing");
  // Giving this with --list-areas is a usage error, so list and check are not both true once the
  // parse succeeds.
  app.add_flag("--check", check,
               "report listing entries whose file is gone or has another size, and "
               "files found in two areas; change nothing")
      ->excludes(listOption);
  app.footer(
      "Exit status: 0 every area ok; 1 bad usage, or a configuration file that cannot "
      "be\n"
      "read; 2 a fatal error of korvane-areas itself; 4 one or more areas failed, or\n"
      "--check found something. See korvane-areas(1).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as ParseError too, with exit code 0 and their text on
    // out. Its codes for real errors are various nonzero numbers, folded here into the one
    // documented status 1.
    const int code = app.exit(e, out, err);
    *status = code == 0 ? 0 : 1;
    return false;
  }
  // Tested after the parse, so --help works without a source of areas. --pcb-dir alone does not
  // count, as it merely says where relative paths start.
  if (options->pcboard.empty() && options->dirLists.empty() &&
      options->areasFile.empty()) {
    err << "korvane-areas: no areas: give --pcboard, --dir-list or --areas\n"
        << "Run with --help for more information.\n";
    *status = 1;
    return false;
  }
  options->mode = list    ? AreasMode::kListAreas
                  : check ? AreasMode::kCheck
                          : AreasMode::kRun;
  // *status is not written on this path; the caller keeps the value it started with.
  return true;
}

}  // namespace korvane

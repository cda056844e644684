// Extraction of one archive's description: the progress text, the removal of old
// description files, the archiver's command line, and the probe that opens FILE_ID.DIZ
// or, failing that, DESC.SDI on channel 3. Also the one-time removal of description
// files left over from before the run. Failures of commands come back as a Status.
#ifndef KORVANE_IMPORT_EXTRACT_DESCRIPTION_H_
#define KORVANE_IMPORT_EXTRACT_DESCRIPTION_H_

#include "import/description_source.h"
#include "platform/base/status.h"

namespace korvane {

struct DirEntry;
struct RunContext;
struct ShellDialect;

Status clearStaleDescriptions(RunContext& context);

// Removes FILE_ID.DIZ and DESC.SDI where they are, with DEL in the form of `dialect`:
// the run's before each extraction, a plain one after each import.
Status removeDescriptionFiles(RunContext& context, const ShellDialect& dialect);

// Tells the command interpreter that the archive's extraction will be asked for soon,
// so that it may begin early; nothing is printed or run.
void announceExtraction(RunContext& context, const DirEntry& entry);

// `*source` is the file left open on channel 3, or kNone when the archive was
// reported as skipped.
Status extractDescription(RunContext& context, const DirEntry& entry,
                          DescriptionSource* source);

}  // namespace korvane

#endif  // KORVANE_IMPORT_EXTRACT_DESCRIPTION_H_

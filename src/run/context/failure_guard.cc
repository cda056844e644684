/*
 * Maps each guard to its reaction through a table, which guarded() reaches by way of
 * reactToFailure when a step fails. A guard without a row would be passed over silently, so a new
 * one needs its row here.
 */
#include "run/context/failure_guard.h"

#include "run/context/reports.h"
#include "run/context/run_context.h"

namespace korvane {
namespace {

void versionFailure(RunContext& context, const Status&) {
  reportVersionFailure(context.console);
  // The failure may have come while reading, with VER.TMP still open, and the channel must be free
  // for the next open.
  context.channel1.close();
}

// Neither description file could be opened.
void noDescription(RunContext& context, const Status&) {
  context.console.printLine("No descriptions found...   SKIPPED");
}

// A missing FILE_ID.DIZ is not reported; the message belongs to the DESC.SDI guard.
void nothing(RunContext&, const Status&) {}

struct GuardReaction {
  Guard guard;
  void (*react)(RunContext&, const Status&);
};

constexpr GuardReaction kReactions[] = {
    {Guard::kVersion, versionFailure},        {Guard::kListing, reportListingFailure},
    {Guard::kFileList, reportListingFailure}, {Guard::kTempFile, reportTempFailure},
    {Guard::kFileIdProbe, nothing},           {Guard::kDescSdiProbe, noDescription},
};

}  // namespace

void reactToFailure(RunContext& context, Guard guard, const Status& failure) {
  for (const GuardReaction& reaction : kReactions) {
    if (reaction.guard == guard) return reaction.react(context, failure);
  }
}

}  // namespace korvane

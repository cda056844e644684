// Platform gathers the services the program takes from its surroundings. The program
// holds references only; whoever builds a Platform owns the services behind it. A
// setting of the surroundings that could not be taken comes along as a failure, which
// the run reports before it does anything. The services are the main thread's: none is
// called from another thread or a signal handler.
#ifndef KORVANE_PLATFORM_PLATFORM_H_
#define KORVANE_PLATFORM_PLATFORM_H_

#include "platform/base/status.h"

namespace korvane {

class CommandInterpreter;
class ConsoleOutput;
class FileSystem;
class Interrupts;
class KeySource;
class ListingStore;
class RunLock;
class RunReport;

// What the environment asks of the run beyond its command tail.
struct RunOptions {
  // Do everything up to the finish and change nothing: the entries are counted, not
  // added.
  bool dryRun = false;
  // The report also has a record for each file the listing names already.
  bool reportListed = false;
  // Ok, or which setting holds a value it cannot take; the run reports it and ends.
  Status problem;
};

struct Platform {
  ConsoleOutput& console;
  KeySource& keys;
  FileSystem& files;
  ListingStore& listings;
  CommandInterpreter& interpreter;
  Interrupts& interrupts;
  RunLock& locks;
  RunReport& report;
  // Ok, or why a setting in the environment could not be taken.
  Status settings;
  RunOptions options;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_PLATFORM_H_

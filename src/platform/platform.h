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

struct Platform {
  ConsoleOutput& console;
  KeySource& keys;
  FileSystem& files;
  ListingStore& listings;
  CommandInterpreter& interpreter;
  Interrupts& interrupts;
  RunLock& locks;
  // Ok, or why a setting in the environment could not be taken.
  Status settings;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_PLATFORM_H_

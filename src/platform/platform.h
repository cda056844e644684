// Platform gathers the services the program takes from its surroundings. The program
// holds references only; whoever builds a Platform owns the services behind it.
#ifndef KORVANE_PLATFORM_PLATFORM_H_
#define KORVANE_PLATFORM_PLATFORM_H_

namespace korvane {

class CommandInterpreter;
class ConsoleOutput;
class FileSystem;
class Interrupts;
class KeySource;

struct Platform {
  ConsoleOutput& console;
  KeySource& keys;
  FileSystem& files;
  CommandInterpreter& interpreter;
  Interrupts& interrupts;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_PLATFORM_H_

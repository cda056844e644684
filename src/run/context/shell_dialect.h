// ShellDialect says which command interpreter runs the program's command lines, as
// recognised from its version text. Both flags may be set at once.
#ifndef KORVANE_RUN_CONTEXT_SHELL_DIALECT_H_
#define KORVANE_RUN_CONTEXT_SHELL_DIALECT_H_

namespace korvane {

struct ShellDialect {
  bool isWindows95 = false;
  bool is4Dos = false;
};

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_SHELL_DIALECT_H_

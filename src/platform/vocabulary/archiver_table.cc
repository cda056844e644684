/*
 * Scans the constant table row by row; a returned row stays valid for the whole run.
 */
#include "platform/vocabulary/archiver_table.h"

namespace korvane {

const Archiver* archiverFor(std::string_view extension) {
  for (const Archiver& archiver : kArchiverTable) {
    if (archiver.extension == extension) return &archiver;
  }
  return nullptr;
}

}  // namespace korvane

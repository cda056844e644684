// `%NAME%` in the paths of PCBoard's files, replaced from the environment as PCBoard
// does. A name that is not set fails, naming it: the path it stands in cannot be known.
#ifndef KORVANE_AREAS_ENVIRONMENT_NAMES_H_
#define KORVANE_AREAS_ENVIRONMENT_NAMES_H_

#include <string>
#include <string_view>

#include "areas/drive_map.h"
#include "platform/base/status.h"

namespace korvane {

// `text` with each %NAME% (a name of letters, digits and "_") replaced by its value; a
// "%" that does not start one stays.
Status expandEnvironmentNames(std::string_view text, const DriveMap::Environment& lookup,
                              std::string* expanded);

}  // namespace korvane

#endif  // KORVANE_AREAS_ENVIRONMENT_NAMES_H_

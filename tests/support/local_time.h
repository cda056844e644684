// The time_t of a moment given in local time, as the clock of the sysop's machine
// shows it: for tests that set file times and read back the dates listed for them.
#ifndef KORVANE_TESTS_SUPPORT_LOCAL_TIME_H_
#define KORVANE_TESTS_SUPPORT_LOCAL_TIME_H_

#include <ctime>

namespace korvane {

// Noon unless an hour is given; mktime decides whether summer time is in force.
inline std::time_t localTime(int year, int month, int day, int hour = 12,
                             int minute = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_LOCAL_TIME_H_

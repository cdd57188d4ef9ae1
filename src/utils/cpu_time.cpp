/*
 * Sums the user and system time of this process and its waited-for children, each timeval
 * converted to nanoseconds.
 */
#include "utils/cpu_time.hpp"

#include <sys/resource.h>

namespace utils {
namespace {

std::chrono::nanoseconds of(const timeval& t) {
  return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
}

std::chrono::nanoseconds used_by(int who) {
  rusage usage{};
  // A failed call counts as zero time.
  if (::getrusage(who, &usage) != 0) return {};
  return of(usage.ru_utime) + of(usage.ru_stime);
}

}  // namespace

std::chrono::nanoseconds cpu_time_used() { return used_by(RUSAGE_SELF) + used_by(RUSAGE_CHILDREN); }

}  // namespace utils

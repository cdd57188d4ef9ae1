#pragma once
// How much processor time the program has used.

#include <chrono>

namespace utils {

// User and system time of every thread of this process so far, and of the
// child processes it has waited for (the git a look runs counts with it).
std::chrono::nanoseconds cpu_time_used();

}  // namespace utils

#pragma once
// Commit times as the log and the details show them, in the local time zone,
// and the calendar arithmetic beneath them.

#include <cstdint>
#include <string>

namespace utils {

// Days from 1970-01-01 to the given proleptic Gregorian date.
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "%b %-d, %Y" in English, such as "Mar 5, 2024"; empty when out of range.
std::string format_date(std::int64_t seconds);

// "%-I:%M %p" in English, such as "9:07 AM"; empty when out of range.
std::string format_time(std::int64_t seconds);

}  // namespace utils

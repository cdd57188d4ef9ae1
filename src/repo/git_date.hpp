#pragma once
// The dates a commit may be given through GIT_AUTHOR_DATE and
// GIT_COMMITTER_DATE, read in the forms git documents for them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace repo {

struct GitTime {
  std::int64_t seconds = 0;
  int offset_minutes = 0;  // east of UTC
  friend bool operator==(const GitTime&, const GitTime&) = default;
};

// git's internal form "1700000000 +0100" (an "@" before the seconds
// allowed), RFC 2822 "Thu, 07 Apr 2005 22:13:13 +0200" and ISO 8601
// "2005-04-07T22:13:13+02:00" (or a blank for the T); a date without a
// zone is in the local time zone. Absent for any other text.
std::optional<GitTime> parse_git_date(std::string_view text);

// The moment in the local time zone.
GitTime local_git_time(std::int64_t seconds);

}  // namespace repo

/*
 * Reads a commit date text in the three forms git accepts, trying git's internal seconds form,
 * then ISO 8601, then RFC 2822, each on its own copy of the cursor so that a failed try consumes
 * nothing. A Cursor takes tokens from the front of the text, and every parser fills Fields from
 * it. with_zone then either ends on an explicit offset, which turns the fields into UTC seconds
 * directly, or on nothing, in which case mktime places them in the local zone. Any leftover text,
 * any out-of-range field or a failed conversion gives no result.
 */
#include "repo/git_date.hpp"

#include <time.h>

#include <array>
#include <ctime>

#include "utils/dates.hpp"

namespace repo {
namespace {

// The unread rest of the text; a method that fails leaves it as it was, since prefixes are removed
// only after a match.
struct Cursor {
  std::string_view rest;

  bool eat(char c) {
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }
  // At least one blank.
  bool blanks() {
    const std::size_t n = rest.find_first_not_of(" \t");
    const std::size_t taken = n == std::string_view::npos ? rest.size() : n;
    rest.remove_prefix(taken);
    return taken > 0;
  }
  // A run of digits, of a length between the two; with `whole`, no digit
  // may follow.
  std::optional<std::int64_t> number(std::size_t fewest, std::size_t most, bool whole = true) {
    std::size_t n = 0;
    while (n < rest.size() && n < most && rest[n] >= '0' && rest[n] <= '9') ++n;
    // With fewest and most both 2 and `whole` set, "123" fails because a third digit follows; zone
    // passes `whole` false so "0530" yields hours 5 and leaves "30".
    if (n < fewest || (whole && n < rest.size() && rest[n] >= '0' && rest[n] <= '9')) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value = value * 10 + (rest[i] - '0');
    rest.remove_prefix(n);
    return value;
  }
  // One of the words, in any case; its index.
  template <std::size_t N>
  std::optional<unsigned> word(const std::array<std::string_view, N>& words) {
    for (unsigned i = 0; i < N; ++i) {
      const std::string_view w = words[i];
      if (rest.size() < w.size()) continue;
      bool same = true;
      // OR-ing 0x20 folds ASCII capitals to lower case, so "APR" and "Apr" match the lower-case
      // tables; the match is by prefix only.
      for (std::size_t k = 0; k < w.size() && same; ++k) same = (rest[k] | 0x20) == (w[k] | 0x20);
      if (!same) continue;
      rest.remove_prefix(w.size());
      return i;
    }
    return std::nullopt;
  }
};

constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// "+0130", "-05", "+05:30"; "Z" where ISO 8601 allows it.
std::optional<int> zone(Cursor& c, bool z_allowed) {
  // "+0530" gives 330, "-05" gives -300, "+05:30" gives 330.
  if (z_allowed && (c.eat('Z') || c.eat('z'))) return 0;
  int sign = 0;
  if (c.eat('+'))
    sign = 1;
  else if (c.eat('-'))
    sign = -1;
  else
    return std::nullopt;
  const auto hours = c.number(2, 2, false);
  if (!hours) return std::nullopt;
  std::int64_t minutes = 0;
  if (c.eat(':')) {
    const auto m = c.number(2, 2);
    if (!m) return std::nullopt;
    minutes = *m;
  } else if (!c.rest.empty() && c.rest.front() >= '0' && c.rest.front() <= '9') {
    const auto m = c.number(2, 2);
    if (!m) return std::nullopt;
    minutes = *m;
  }
  if (*hours > 23 || minutes > 59) return std::nullopt;
  return sign * static_cast<int>(*hours * 60 + minutes);
}

struct Fields {
  std::int64_t year = 0;
  std::int64_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool valid(const Fields& f) {
  // Second may be 60 for a leap second; the day is bounded only by 31 here.
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 && f.hour <= 23 && f.minute <= 59 &&
         f.second <= 60;
}

// "HH:MM" or "HH:MM:SS", a fraction of a second allowed and dropped.
bool clock_time(Cursor& c, Fields& f, bool fraction_allowed) {
  const auto h = c.number(1, 2);
  if (!h || !c.eat(':')) return false;
  const auto m = c.number(2, 2);
  if (!m) return false;
  f.hour = *h;
  f.minute = *m;
  if (c.eat(':')) {
    const auto s = c.number(2, 2);
    if (!s) return false;
    f.second = *s;
    // A fraction is taken only after seconds, and only where the caller allows it (ISO 8601).
    if (fraction_allowed && c.eat('.') && !c.number(1, 9)) return false;
  }
  return true;
}

std::optional<GitTime> at(const Fields& f, std::optional<int> offset) {
  if (!valid(f)) return std::nullopt;
  if (offset) {
    // The offset is subtracted from the wall-clock seconds: 22:13:13 at +0200 (offset 120) becomes
    // 20:13:13 UTC of the same day.
    const std::int64_t days =
        utils::days_from_civil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
    return GitTime{days * 86400 + f.hour * 3600 + f.minute * 60 + f.second - *offset * 60, *offset};
  }
  std::tm local{};
  local.tm_year = static_cast<int>(f.year - 1900);
  local.tm_mon = static_cast<int>(f.month - 1);
  local.tm_mday = static_cast<int>(f.day);
  local.tm_hour = static_cast<int>(f.hour);
  local.tm_min = static_cast<int>(f.minute);
  local.tm_sec = static_cast<int>(f.second);
  // -1 lets mktime decide whether daylight saving applies to that moment.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return local_git_time(t);
}

// The moment of the fields in the zone that ends the text, else in the
// local one.
std::optional<GitTime> with_zone(Cursor c, const Fields& f, bool z_allowed) {
  c.blanks();
  if (c.rest.empty()) return at(f, std::nullopt);
  const auto offset = zone(c, z_allowed);
  // Text after the zone, or something that is not a zone, rejects the whole date.
  if (!offset || !c.rest.empty()) return std::nullopt;
  return at(f, offset);
}

// "@1700000000 +0100"; without the "@", more than eight digits, as git
// takes a number for seconds.
std::optional<GitTime> internal_form(Cursor c) {
  const bool at_sign = c.eat('@');
  // Without "@" at least nine digits are needed, so shorter runs fall through to the other forms;
  // at most 18 digits keeps the value within int64.
  const auto seconds = c.number(at_sign ? 1 : 9, 18);
  if (!seconds) return std::nullopt;
  // Seconds without a zone take the local zone's offset at that moment.
  if (c.rest.empty()) return local_git_time(*seconds);
  if (!c.blanks()) return std::nullopt;
  const auto offset = zone(c, false);
  if (!offset || !c.rest.empty()) return std::nullopt;
  return GitTime{*seconds, *offset};
}

// "2005-04-07T22:13:13.5+02:00", a blank allowed for the T and before the zone.
std::optional<GitTime> iso_8601(Cursor c) {
  Fields f;
  const auto y = c.number(4, 4);
  if (!y || !c.eat('-')) return std::nullopt;
  const auto m = c.number(2, 2);
  if (!m || !c.eat('-')) return std::nullopt;
  const auto d = c.number(2, 2);
  if (!d) return std::nullopt;
  f.year = *y;
  f.month = *m;
  f.day = *d;
  if (!c.eat('T') && !c.eat('t') && !c.blanks()) return std::nullopt;
  if (!clock_time(c, f, true)) return std::nullopt;
  return with_zone(c, f, true);
}

// "Thu, 07 Apr 2005 22:13:13 +0200", the day's name optional.
std::optional<GitTime> rfc_2822(Cursor c) {
  // The day name and its comma are optional; an unknown word then fails at the day number.
  if (c.word(kDays)) {
    c.eat(',');
    c.blanks();
  }
  Fields f;
  const auto d = c.number(1, 2);
  if (!d || !c.blanks()) return std::nullopt;
  const auto month = c.word(kMonths);
  if (!month || !c.blanks()) return std::nullopt;
  const auto y = c.number(4, 4);
  if (!y || !c.blanks()) return std::nullopt;
  f.day = *d;
  // kMonths is 0-based, so "Apr" (index 3) becomes month 4.
  f.month = *month + 1;
  f.year = *y;
  if (!clock_time(c, f, false)) return std::nullopt;
  return with_zone(c, f, false);
}

}  // namespace

GitTime local_git_time(std::int64_t seconds) {
  // The zone as TZ names it now.
  ::tzset();
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return GitTime{seconds, 0};
  // tm_gmtoff is seconds east of UTC: 3600 becomes 60 minutes.
  return GitTime{seconds, static_cast<int>(local.tm_gmtoff / 60)};
}

std::optional<GitTime> parse_git_date(std::string_view text) {
  Cursor c{text};
  c.blanks();
  while (!c.rest.empty() && (c.rest.back() == ' ' || c.rest.back() == '\t')) c.rest.remove_suffix(1);
  if (c.rest.empty()) return std::nullopt;
  if (auto t = internal_form(c)) return t;
  if (auto t = iso_8601(c)) return t;
  return rfc_2822(c);
}

}  // namespace repo

#include "repo/git_date.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "support/env_guard.hpp"
#include "support/temp_repo.hpp"
#include "utils/process.hpp"

namespace {

using testing_support::EnvGuard;
using testing_support::TempRepo;

// What git records for the date, in New York: "1700000000 +0100", or
// nothing when git refuses it.
std::optional<std::string> gits_reading(const TempRepo& t, const std::string& date) {
  utils::ProcessOptions options;
  options.cwd = t.path();
  options.set_env = {{"GIT_AUTHOR_NAME", "A"},
                     {"GIT_AUTHOR_EMAIL", "a@x"},
                     {"GIT_AUTHOR_DATE", date},
                     {"TZ", "America/New_York"},
                     {"GIT_CONFIG_NOSYSTEM", "1"}};
  const auto ran = utils::run_process({"git", "var", "GIT_AUTHOR_IDENT"}, options);
  if (!ran || !ran->success()) return std::nullopt;
  std::string ident = ran->out;
  if (ident.ends_with('\n')) ident.pop_back();
  return ident.substr(ident.rfind('>') + 2);
}

std::string zone_text(int minutes) {
  const int a = minutes < 0 ? -minutes : minutes;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%02d%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}

// The forms git documents for GIT_AUTHOR_DATE and GIT_COMMITTER_DATE, read
// as git reads them, in a zone with summer time; git itself is the oracle.
TEST(GitDate, ReadsGitsDocumentedForms) {
  TempRepo t;
  EnvGuard zone{{"TZ", "America/New_York"}};
  const char* forms[] = {
      "@1700000000 +0100",
      "1700000000 -0130",
      "@1700000000",  // no zone: the local one
      "1112892193",
      "2005-04-07T22:13:13",  // summer time in the local zone
      "2005-01-07 22:13:13",  // winter time
      "2005-04-07T22:13:13+0530",
      "2005-04-07 22:13:13 +05:30",
      "2005-04-07T22:13:13Z",
      "2005-04-07T22:13:13.123+02",
      "Thu, 07 Apr 2005 22:13:13 +0200",
      "07 Apr 2005 22:13:13 -0700",
      "Thu, 7 apr 2005 22:13:13",
      "  @1700000000 +0000  ",
  };
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    const auto want = gits_reading(t, form);
    ASSERT_TRUE(want);
    const auto got = repo::parse_git_date(form);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::to_string(got->seconds) + " " + zone_text(got->offset_minutes), *want);
  }
  // Refused by git, and here.
  for (const char* form : {"now", "yesterday", "garbage", "2005-04-07", "@"}) {
    SCOPED_TRACE(form);
    EXPECT_FALSE(gits_reading(t, form));
    EXPECT_FALSE(repo::parse_git_date(form));
  }
}

}  // namespace

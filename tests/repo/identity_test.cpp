/*
 * Tests for repo::signature_from_ident on git var's identity form, "Name <email> seconds ±hhmm".
 * The parse helper flattens the resulting git_signature into a Parsed value so each case can be
 * compared with ==. A refused identity must fail with an error that quotes the first line of the
 * input.
 */
#include "repo/identity.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The sign is kept apart from the offset because "-0000" and "+0000" both give an offset of 0 and
// differ only in sign.
struct Parsed {
  std::string name;
  std::string email;
  git_time_t time = 0;
  int offset = 0;
  char sign = '+';
  friend bool operator==(const Parsed&, const Parsed&) = default;
};

std::optional<Parsed> parse(const std::string& ident) {
  auto sig = repo::signature_from_ident(ident);
  if (!sig) {
    // The error wording is checked here, so every refused case is checked too; with no '\n', find
    // returns npos and the whole identity is quoted.
    EXPECT_EQ(sig.error(), "unexpected identity from git: " + ident.substr(0, ident.find('\n')));
    return std::nullopt;
  }
  const git_signature* s = sig->get();
  return Parsed{s->name, s->email, s->when.time, s->when.offset, s->when.sign};
}

// git var's form, and what it is not: a date the library would read as the
// epoch is refused rather than recorded.
TEST(Identity, ReadsGitsForm) {
  // Offsets are minutes: "+0530" gives 5*60+30 = 330, and "-0130" gives -90.
  const std::pair<std::string, std::optional<Parsed>> cases[] = {
      {"A U Thor <a@example.com> 1700000000 +0530\n",
       Parsed{"A U Thor", "a@example.com", 1700000000, 330, '+'}},
      {"Ann <ann@x> 1112892193 -0130", Parsed{"Ann", "ann@x", 1112892193, -90, '-'}},
      {"Zero <z@x> 0 -0000", Parsed{"Zero", "z@x", 0, 0, '-'}},
      {"Empty Mail <> 5 +0000", Parsed{"Empty Mail", "", 5, 0, '+'}},
      {"Caf\xc3\xa9 <c@x> 5 +0100", Parsed{"Caf\xc3\xa9", "c@x", 5, 60, '+'}},
      {"No Date <n@x>", std::nullopt},
      {"No Zone <n@x> 5", std::nullopt},
      {"Short Zone <n@x> 5 +05", std::nullopt},
      {"Letters <n@x> 17e9 +0000", std::nullopt},
      {"No Brackets n@x 5 +0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [ident, want] : cases) {
    SCOPED_TRACE(ident);
    EXPECT_EQ(parse(ident), want);
  }
}

}  // namespace

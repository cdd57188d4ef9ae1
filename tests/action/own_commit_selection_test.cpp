// Where the log's selection stands after the program's own commit, amend or
// revert: on HEAD's new commit when it stood on HEAD's commit before,
// otherwise where it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fake_programs.hpp"
#include "support/program_git.hpp"
#include "support/repositories.hpp"
#include "support/session.hpp"
#include "support/temp_repo.hpp"

namespace {

using testing_support::open_repo;
using testing_support::Session;
using testing_support::TempRepo;

TEST(OwnCommitSelection, FollowsHeadOnlyFromHeadsCommit) {
  struct Case {
    const char* name;
    std::size_t selected;  // the row selected before the keys: 0 is HEAD's commit
    std::function<void(TempRepo&)> prepare;
    std::string keys;
    bool follows;  // the selection then on HEAD's new commit; else on the same commit
  };
  const auto stage = [](TempRepo& t) { t.write("a.txt", "staged\n").git({"add", "a.txt"}); };
  const Case cases[] = {
      {"commit, HEAD selected", 0, stage, "<tab>c", true},
      {"commit, another selected", 1, stage, "<tab>c", false},
      {"amend, HEAD selected", 0, stage, "ac", true},
      {"revert of HEAD's commit", 0, [](TempRepo&) {}, "R<enter>", true},
      {"revert of another", 1, [](TempRepo&) {}, "R<enter>", false},
  };
  testing_support::ProgramGitEnv env;
  testing_support::MessageEditor editor("Made by the program");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    t.set_identity();
    t.write("a.txt", "one\n").commit("first");
    t.write("b.txt", "b\n").commit("second");
    t.write("a.txt", "three\n").commit("third");
    c.prepare(t);
    Session s(open_repo(t));
    ASSERT_EQ(s.repo.commits[0].id.hex(), t.rev_parse("HEAD"));
    s.state.selected = c.selected;
    const repo::Oid was = s.repo.commits[c.selected].id;

    s.press(c.keys);

    const std::string head = t.rev_parse("HEAD");
    ASSERT_NE(head, was.hex()) << s.status();
    EXPECT_EQ(s.repo.commits[s.state.selected].id.hex(), c.follows ? head : was.hex());
  }
}

// The amend that follows a commit made from HEAD's commit is taken at once.
TEST(OwnCommitSelection, ACommitFromHeadIsAmendedNext) {
  testing_support::ProgramGitEnv env;
  testing_support::MessageEditor editor("Made by the program");
  TempRepo t;
  t.set_identity();
  t.write("a.txt", "one\n").commit("first");
  t.write("a.txt", "two\n").git({"add", "a.txt"});
  Session s(open_repo(t));
  s.press("<tab>c");
  ASSERT_EQ(s.status(), "committed successfully");
  s.press("a");
  EXPECT_EQ(s.status(), "amending HEAD \u2014 edit staging, c to commit, esc to cancel");
  EXPECT_TRUE(s.state.commit_view);
}

}  // namespace

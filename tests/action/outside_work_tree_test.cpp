// The commands that run git, on a repository whose work tree lies outside
// its git directory: each acts on that repository alone, as git told the
// same git directory and work tree acts, whether or not another repository
// encloses the work tree. A twin of the layout, where git itself does the
// same, is the oracle for both repositories.

#include "support/outside_work_tree.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "action/move_branch.hpp"
#include "support/env_guard.hpp"
#include "support/program_git.hpp"
#include "support/repositories.hpp"
#include "support/session.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::EnvGuard;
using testing_support::open_repo;
using testing_support::OutsideWorkTree;
using testing_support::row_of;
using testing_support::Session;

using testing_support::Layout;

using LayoutParam = std::tuple<Layout, bool>;

std::string layout_name(const testing::TestParamInfo<LayoutParam>& info) {
  const auto [layout, enclosed] = info.param;
  const char* name = layout == Layout::CoreWorktree     ? "CoreWorktree"
                     : layout == Layout::SeparateGitDir ? "SeparateGitDir"
                                                        : "Linked";
  return std::string(name) + (enclosed ? "Enclosed" : "Alone");
}

// The program's git runs and the twin's make the same commits: one
// identity, one date.
class OutsideWorkTreeCommands : public testing::TestWithParam<LayoutParam> {
 protected:
  OutsideWorkTree ours{std::get<0>(GetParam()), std::get<1>(GetParam())},
      twin{std::get<0>(GetParam()), std::get<1>(GetParam())};

  Session session() { return Session(open_repo(ours.opened_path())); }
  void twin_git(const std::vector<std::string>& args) {
    auto run = twin.git_as_program(args);
    ASSERT_TRUE(run.success()) << run.err;
  }

 private:
  testing_support::ProgramGitEnv env_{"true"};
  EnvGuard dates_{{"GIT_AUTHOR_DATE", "1800000000 +0000"}, {"GIT_COMMITTER_DATE", "1800000000 +0000"}};
};

INSTANTIATE_TEST_SUITE_P(Layouts, OutsideWorkTreeCommands,
                         testing::Combine(testing::Values(Layout::CoreWorktree, Layout::SeparateGitDir,
                                                          Layout::Linked),
                                          testing::Bool()),
                         layout_name);

TEST_P(OutsideWorkTreeCommands, DiscardingAFileRestoresItFromThisIndex) {
  for (OutsideWorkTree* layout : {&ours, &twin}) layout->write("b.txt", "edited\n");
  Session s = session();
  s.press("<tab>");
  ASSERT_TRUE(s.state.commit_view);
  ASSERT_EQ(s.state.commit_view->selected_path, "b.txt");
  s.press("Dy");

  twin_git({"checkout", "--", "b.txt"});
  EXPECT_EQ(ours.read("b.txt"), "vendor b\n");
  EXPECT_EQ(ours.state(), twin.state());
}

// The hook runs where git runs it and sees what git gives it, also from a
// folder of the work tree, as hooks that change directory before running
// git do (git hands them the work tree it was told as ".").
TEST_P(OutsideWorkTreeCommands, ACommitThroughAHookIsMadeHere) {
  for (OutsideWorkTree* layout : {&ours, &twin}) {
    layout->write("b.txt", "vendor b, staged\n").write("d/e.txt", "e\n").git({"add", "b.txt", "d/e.txt"});
    const std::string hook = layout->common_dir() + "/hooks/pre-commit";
    testing_support::write_file(
        hook,
        "#!/bin/sh\nran=\"$(git rev-parse --git-dir)/hook-ran\"\necho ran >> \"$ran\"\n"
        "cd d && git rev-parse --show-toplevel >> \"$ran\"\n");
    fs::permissions(hook, fs::perms::owner_all);
  }
  testing_support::TempDir bin;
  const std::string editor = bin.path() + "/editor";
  testing_support::write_file(editor, "#!/bin/sh\nprintf 'Vendor change\\n' > \"$1\"\n");
  fs::permissions(editor, fs::perms::owner_all);
  EnvGuard editor_value{{"EDITOR", editor}, {"VISUAL", std::nullopt}};

  Session s = session();
  s.press("<tab>");
  ASSERT_TRUE(s.state.commit_view);
  s.press("c");
  EXPECT_EQ(s.status(), "committed successfully");

  twin_git({"commit", "-q", "-m", "Vendor change"});
  // Each layout's paths as seen from its own work tree.
  auto hook_ran = [](const OutsideWorkTree& layout) {
    std::string ran = testing_support::read_file(layout.git_dir() + "/hook-ran");
    for (std::size_t at; (at = ran.find(layout.work_tree())) != std::string::npos;)
      ran.replace(at, layout.work_tree().size(), "WORK_TREE");
    return ran;
  };
  EXPECT_EQ(hook_ran(ours), hook_ran(twin));
  EXPECT_TRUE(hook_ran(ours).starts_with("ran\nWORK_TREE")) << hook_ran(ours);
  EXPECT_EQ(ours.v_head(), twin.v_head());
  EXPECT_EQ(ours.p_state(), twin.p_state());
  EXPECT_EQ(ours.files(), twin.files());
}

TEST_P(OutsideWorkTreeCommands, RevertCommitsHere) {
  Session s = session();
  ASSERT_EQ(s.repo.commits[s.state.selected].id.hex(), ours.second);
  s.press("R<enter>");
  EXPECT_EQ(s.status(), "reverted " + ours.second.substr(0, 7));

  twin_git({"revert", "--no-edit", twin.second});
  EXPECT_EQ(ours.state(), twin.state());
  EXPECT_EQ(s.repo.commits.front().summary, "Revert \"V second\"");
}

TEST_P(OutsideWorkTreeCommands, MovesTheBranchesOfThisRepository) {
  Session s = session();
  s.press("m");
  ASSERT_TRUE(s.state.selecting_move_target);
  s.state.selected = row_of(s.repo, ours.base);
  s.press("<enter>y");
  EXPECT_EQ(s.status(), "moved main to " + ours.base.substr(0, 7));
  // Another branch than HEAD's: its name is P's branch's too.
  s.state.selected = row_of(s.repo, ours.topic);
  s.press("m");
  s.state.selected = row_of(s.repo, ours.base);
  s.press("<enter>y");
  EXPECT_EQ(s.status(), "moved topic to " + ours.base.substr(0, 7));

  twin_git(action::move_branch_args(repo::HeadBranch{"main"}, "main", testing_support::oid_of(twin.base)));
  twin_git(action::move_branch_args(repo::HeadBranch{"main"}, "topic", testing_support::oid_of(twin.base)));
  EXPECT_EQ(ours.state(), twin.state());
}

// The stop shows this repository's conflict, the continue finishes this
// repository's rebase.
TEST_P(OutsideWorkTreeCommands, RebaseStopsAndContinuesHere) {
  Session s = session();
  s.state.selected = row_of(s.repo, ours.topic);
  s.press("r");
  ASSERT_TRUE(s.state.entering_rebase_target);
  s.press("main<enter>");

  ASSERT_FALSE(twin.git_as_program({"rebase", "main", "topic"}).success());
  EXPECT_EQ(ours.state(), twin.state());
  EXPECT_TRUE(s.state.rebase_in_progress);
  EXPECT_EQ(s.repo.detect_conflict_context().kind, repo::ConflictKind::Rebase);
  ASSERT_TRUE(s.state.commit_view);
  ASSERT_EQ(s.state.commit_view->selected_path, "c.txt");

  s.press("2S");
  s.press("c");
  EXPECT_EQ(s.status(), "rebase complete");
  EXPECT_FALSE(s.state.rebase_in_progress);

  twin.write("c.txt", "c topic\n");
  twin_git({"add", "c.txt"});
  EnvGuard no_editor{{"GIT_EDITOR", "true"}};
  twin_git({"rebase", "--continue"});
  EXPECT_EQ(ours.state(), twin.state());
}

}  // namespace

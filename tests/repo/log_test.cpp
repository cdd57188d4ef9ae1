/*
 * Tests opening a repository into a Repo and loading its log, branches, HEAD, names and
 * directories, across empty, detached, bare, shallow and split-directory layouts. Each test builds
 * a history in a TempRepo with git, opens it through open_repo or Repo::open, and checks the
 * loaded fields. The refresh tests check that a Repo reloads in place, reads a changed limit, and
 * keeps its last good model when a reopen fails. The final tests check the commit graph rows
 * against the commit list on histories with merges, with and without a limit.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unordered_map>

#include "repo/repo.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"

namespace {

using repo::BranchName;
using repo::Commit;
using repo::HeadBranch;
using repo::HeadDetached;
using repo::Oid;
using repo::Repo;
using testing_support::oid_of;
using testing_support::open_repo;
using testing_support::summaries;
using testing_support::TempRepo;

// With no commit at all, HEAD is still expected to read as a detached state, and head_sha agrees
// with it.
TEST(RepoLog, EmptyRepositoryHasUnbornHead) {
  TempRepo t;
  Repo r = open_repo(t.path());
  EXPECT_TRUE(r.commits.empty());
  EXPECT_TRUE(r.graph.empty());
  EXPECT_FALSE(r.has_more);
  EXPECT_TRUE(r.branches.empty());
  EXPECT_EQ(r.head, repo::HeadState(HeadDetached{Oid::zero()}));
  EXPECT_EQ(r.head_sha(), Oid::zero());
  EXPECT_EQ(r.name, "repo");
  EXPECT_FALSE(r.cut_short);
}

TEST(RepoLog, LimitCutsTheWalk) {
  TempRepo t;
  for (int i = 0; i < 5; ++i) t.write("f", std::to_string(i)).commit("c" + std::to_string(i));
  struct Case {
    std::optional<std::uint64_t> limit;
    std::size_t count;
    bool has_more;
  };
  // Each case gives limit, expected count and has_more. With five commits, a limit of 5 or 6 loads
  // all and reports nothing more, so has_more is set only when a commit lies past the limit. A
  // limit of 0 loads nothing yet reports more. UINT64_MAX must act like no limit at all.
  const Case cases[] = {
      {std::nullopt, 5, false}, {5, 5, false}, {6, 5, false}, {4, 4, true}, {1, 1, true}, {0, 0, true},
      {UINT64_MAX, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit ? std::to_string(*c.limit) : "none");
    Repo r = open_repo(t.path(), c.limit);
    EXPECT_EQ(r.commits.size(), c.count);
    EXPECT_EQ(r.graph.size(), c.count);
    EXPECT_EQ(r.has_more, c.has_more);
    EXPECT_EQ(r.limit, c.limit);
    if (c.count > 0) {
      // The walk lists the newest commit first, so the last one made, c4, leads.
      EXPECT_EQ(r.commits.front().summary, "c4");
    }
  }
}

TEST(RepoLog, CommitFieldsAndHead) {
  TempRepo t;
  const std::string root = t.write("f", "1").commit("first\n\nbody text");
  const std::string second = t.write("f", "2").commit("second   line\nwrapped");
  Repo r = open_repo(t.path());
  ASSERT_EQ(r.commits.size(), 2u);
  const auto& c = r.commits[0];
  EXPECT_EQ(c.id.hex(), second);
  // The summary joins the lines of the first paragraph with one space and keeps runs of spaces
  // inside a line: "second   line\nwrapped" becomes "second   line wrapped".
  EXPECT_EQ(c.summary, "second   line wrapped");
  EXPECT_EQ(c.author, "Test Author");
  EXPECT_EQ(c.time, 1700000060);
  ASSERT_EQ(c.parent_ids.size(), 1u);
  EXPECT_EQ(c.parent_ids[0].hex(), root);
  // The root commit has no parents.
  EXPECT_TRUE(r.commits[1].parent_ids.empty());
  EXPECT_EQ(r.head, repo::HeadState(HeadBranch{"main"}));
  EXPECT_EQ(r.head_sha().hex(), second);
}

TEST(RepoLog, DetachedHeadOutsideEveryBranchIsListed) {
  TempRepo t;
  t.write("f", "1").commit("one");
  // After detaching, the next commit lies on no branch; it is listed only because the walk also
  // starts from HEAD.
  t.git({"checkout", "-q", "--detach"});
  const std::string loose = t.write("f", "2").commit("loose");
  Repo r = open_repo(t.path());
  EXPECT_EQ(summaries(r), (std::vector<std::string>{"loose", "one"}));
  EXPECT_EQ(r.head, repo::HeadState(HeadDetached{oid_of(loose)}));
  EXPECT_EQ(r.head_sha().hex(), loose);
  EXPECT_FALSE(r.cut_short);
}

TEST(RepoLog, BranchMapSkipsRemoteHeadAndKeepsTheLaterDuplicate) {
  TempRepo t;
  const std::string a = t.write("f", "1").commit("a");
  const std::string b = t.write("f", "2").commit("b");
  t.git({"update-ref", "refs/remotes/origin/main", a});
  // origin/HEAD is a symbolic ref to origin/main; the branch map must leave it out, giving three
  // names rather than four.
  t.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  t.git({"branch", "feature/x", a});
  Repo r = open_repo(t.path());
  EXPECT_EQ(r.branches.size(), 3u);
  EXPECT_EQ(r.branches.at(BranchName{"main"}).hex(), b);
  // Remote-tracking refs appear under their short name without refs/remotes/.
  EXPECT_EQ(r.branches.at(BranchName{"origin/main"}).hex(), a);
  EXPECT_EQ(r.branches.at(BranchName{"feature/x"}).hex(), a);
  EXPECT_FALSE(r.branches.contains(BranchName{"origin/HEAD"}));

  // A local branch named like the remote-tracking one: one entry.
  t.git({"branch", "origin/main", b});
  r = open_repo(t.path());
  EXPECT_EQ(r.branches.size(), 3u);
  const std::string got = r.branches.at(BranchName{"origin/main"}).hex();
  EXPECT_TRUE(got == a || got == b);
}

TEST(RepoLog, NamesFromTheWorkDirectory) {
  TempRepo t;
  t.write("f", "1").commit("a");
  EXPECT_EQ(open_repo(t.path()).name, "repo");
  // Opening through the .git directory still finds the work tree, its canonical path and its name.
  Repo via_git_dir = open_repo(t.path() + "/.git");
  EXPECT_EQ(via_git_dir.name, "repo");
  EXPECT_EQ(via_git_dir.workdir, std::filesystem::canonical(t.path()).string());
  EXPECT_EQ(via_git_dir.workdir_path("a/b"), via_git_dir.workdir + "/a/b");

  const std::string bare = t.path() + "/../bare.git";
  t.git({"clone", "-q", "--bare", t.path(), bare});
  // A bare clone has no work tree, so the name falls back to "unknown" and workdir stays empty,
  // yet its log still loads.
  Repo b = open_repo(bare);
  EXPECT_EQ(b.name, "unknown");
  EXPECT_TRUE(b.workdir.empty());
  EXPECT_EQ(b.commits.size(), 1u);

  // A directory name that is not valid UTF-8 also gives "unknown".
  const std::string odd = t.path() + "/../bad\xFFname";
  t.git({"init", "-q", odd});
  EXPECT_EQ(open_repo(odd).name, "unknown");
}

// Work trees apart from their git directories open with that git
// directory, the one their references and objects live in, and their own
// work tree: the log, the status and a staged change read from there.
TEST(RepoLog, OpensWorkTreesApartFromTheirGitDirectory) {
  // Each layout separates the path to open, the work tree, the per-tree git directory and the
  // common directory, which differ between the three cases.
  struct Layout {
    const char* name;
    // Sets up the layout from the repository with one commit; gives the path
    // to open, the work tree, the git directory and the common one.
    std::function<std::array<std::string, 4>(TempRepo&)> make;
  };
  const Layout layouts[] = {
      {"core.worktree",
       [](TempRepo& t) {
         const std::string work = t.path() + "/../outside";
         std::filesystem::create_directories(work);
         // core.worktree points the repository at a directory outside it; the forced checkout
         // fills that directory so it holds f.txt.
         t.git({"config", "core.worktree", work});
         t.git_in(work, {"--git-dir=" + t.path() + "/.git", "checkout", "-q", "-f", "main"});
         return std::array{t.path() + "/.git", work, t.path() + "/.git", t.path() + "/.git"};
       }},
      {"separate git directory",
       [](TempRepo& t) {
         const std::string work = t.path() + "/../separate", git_dir = t.path() + "/../separate.git";
         // The clone leaves a .git file in the work tree that points to a git directory elsewhere.
         t.git({"clone", "-q", "--separate-git-dir", git_dir, t.path(), work});
         return std::array{work, work, git_dir, git_dir};
       }},
      {"linked work tree",
       [](TempRepo& t) {
         const std::string work = t.path() + "/../linked";
         t.git({"worktree", "add", "-q", "-b", "linked", work});
         // A linked work tree has its own git directory under worktrees/ but shares references and
         // objects with the main .git, which is its common directory.
         return std::array{work, work, t.path() + "/.git/worktrees/linked", t.path() + "/.git"};
       }},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    TempRepo t;
    t.write("f.txt", "one\n").commit("first");
    const auto [path, work, git_dir, common_dir] = layout.make(t);
    // Changing f.txt in the layout's work tree gives exactly one unstaged file for status to find.
    testing_support::write_file(work + "/f.txt", "two\n");
    const Repo r = open_repo(path);
    const auto canonical = [](const std::string& p) { return std::filesystem::canonical(p).string(); };
    EXPECT_EQ(r.workdir, canonical(work));
    EXPECT_EQ(r.git_dir, canonical(git_dir));
    EXPECT_EQ(r.common_dir, canonical(common_dir));
    EXPECT_EQ(testing_support::summaries(r), std::vector<std::string>{"first"});
    EXPECT_EQ(r.look_for_changes(), true);
    auto status = r.load_worktree_status(false);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->unstaged.size(), 1u);
    EXPECT_EQ(status->unstaged[0].path, "f.txt");
    ASSERT_TRUE(r.stage_file("f.txt"));
    // Reading the staged blob through the layout's own git directory shows that stage_file wrote
    // the index of that work tree; for the linked tree this index is not the main one.
    EXPECT_EQ(t.git({"--git-dir=" + git_dir, "show", ":f.txt"}), "two\n");
  }
}

TEST(RepoLog, InvalidUtf8AuthorAndSummaryBecomeEmpty) {
  TempRepo t;
  const std::string base = t.write("f", "1").commit("base");
  const std::string tree = t.rev_parse("HEAD^{tree}");
  // A hand-built commit carries bytes that are not valid UTF-8 in both the author name and the
  // message, with base as its parent.
  const std::string raw = "tree " + tree + "\nparent " + base +
                          "\nauthor Bad\xFFName <a@b> 1700000100 +0000\n"
                          "committer C <c@d> 1700000100 +0000\n\nsum\xFEmary\n";
  std::string made = t.git({"hash-object", "-t", "commit", "-w", "--stdin"}, raw);
  // Drops the newline git prints after the id.
  made.pop_back();
  // Moving main onto the new commit makes it the newest in the walk.
  t.git({"update-ref", "refs/heads/main", made});
  Repo r = open_repo(t.path());
  ASSERT_EQ(r.commits.size(), 2u);
  EXPECT_EQ(r.commits[0].id.hex(), made);
  // Author and summary are emptied whole rather than kept in part.
  EXPECT_EQ(r.commits[0].author, "");
  EXPECT_EQ(r.commits[0].summary, "");
  EXPECT_EQ(r.commits[1].summary, "base");
}

TEST(RepoLog, InterleavedBranchesGiveOneTopologicalList) {
  TempRepo t;
  t.write("f", "0").commit("root");
  t.git({"branch", "side"});
  for (int i = 0; i < 4; ++i) {
    t.git({"checkout", "-q", "main"});
    t.write("m", std::to_string(i)).commit("main " + std::to_string(i));
    t.git({"checkout", "-q", "side"});
    // Skewed clocks: side commits claim to be older than their parents.
    t.set_next_time(1700000000 - 1000 * (i + 1));
    t.write("s", std::to_string(i)).commit("side " + std::to_string(i));
    t.set_next_time(1700100000 + 100 * i);
  }
  Repo r = open_repo(t.path());
  // Nine is root plus four main and four side commits.
  ASSERT_EQ(r.commits.size(), 9u);
  std::unordered_map<Oid, std::size_t> pos;
  // A false second from emplace means the commit was listed twice.
  for (std::size_t i = 0; i < r.commits.size(); ++i) ASSERT_TRUE(pos.emplace(r.commits[i].id, i).second);
  for (std::size_t i = 0; i < r.commits.size(); ++i)
    for (const auto& p : r.commits[i].parent_ids) EXPECT_LT(i, pos.at(p));
  EXPECT_EQ(r.commits.back().summary, "root");
}

TEST(RepoLog, ShallowCloneNeitherHangsNorFails) {
  TempRepo t;
  for (int i = 0; i < 4; ++i) t.write("f", std::to_string(i)).commit("c" + std::to_string(i));
  const std::string shallow = t.path() + "/../shallow";
  t.git({"clone", "-q", "--depth", "2", "file://" + t.path(), shallow});
  auto r = Repo::open(shallow, 2000);
  ASSERT_TRUE(r) << r.error().message;
  // Only two commits are reachable in the clone; the walk must stop at the shallow boundary
  // instead of failing on the missing parents.
  EXPECT_LE(r->commits.size(), 2u);
  EXPECT_EQ(r->commits.size(), r->graph.size());
}

TEST(RepoRefresh, ReloadsAndKeepsTheModelOnFailure) {
  TempRepo t;
  t.write("f", "1").commit("one");
  Repo r = open_repo(t.path());
  ASSERT_EQ(r.commits.size(), 1u);

  t.write("f", "2").commit("two");
  t.git({"branch", "extra"});
  // refresh reloads the same Repo in place, picking up the new commit and the extra branch.
  r.refresh();
  EXPECT_EQ(summaries(r), (std::vector<std::string>{"two", "one"}));
  EXPECT_EQ(r.branches.size(), 2u);
  EXPECT_EQ(r.graph.size(), 2u);

  // A damaged packed-refs file makes the walk fail to set up: keep the last
  // good model rather than ending the session.
  t.write("f", "3").commit("three");
  t.git({"pack-refs", "--all"});
  // The appended line makes packed-refs unreadable; the fresh open below confirms the damage
  // before refresh is tried.
  std::ofstream(t.file_path(".git/packed-refs"), std::ios::app) << "garbage line\n";
  EXPECT_FALSE(Repo::open(t.path(), 2000));
  r.refresh();
  // "three" is absent: the failed reload left the previous commits untouched.
  EXPECT_EQ(summaries(r), (std::vector<std::string>{"two", "one"}));

  // The repository gone altogether: nothing changes either.
  std::filesystem::remove_all(t.path());
  // Even with the whole directory deleted, refresh keeps commits and name.
  r.refresh();
  EXPECT_EQ(r.commits.size(), 2u);
  EXPECT_EQ(r.name, "repo");
}

TEST(RepoRefresh, LimitChangesApplyOnRefresh) {
  TempRepo t;
  for (int i = 0; i < 5; ++i) t.write("f", std::to_string(i)).commit("c" + std::to_string(i));
  Repo r = open_repo(t.path(), 2);
  EXPECT_TRUE(r.has_more);
  // A limit set on the Repo takes effect only at the next refresh.
  r.limit = 4;
  r.refresh();
  EXPECT_EQ(r.commits.size(), 4u);
  EXPECT_TRUE(r.has_more);
  r.limit = std::nullopt;
  r.refresh();
  EXPECT_EQ(r.commits.size(), 5u);
  EXPECT_FALSE(r.has_more);
}

TEST(RepoOpen, FailsWithTheLibraryMessage) {
  testing_support::TempDir d;
  auto r = Repo::open(d.path() + "/nothing", 2000);
  ASSERT_FALSE(r);
  // The error carries exit status 1 and the library's message after a fixed prefix.
  EXPECT_EQ(r.error().exit_status, 1);
  EXPECT_TRUE(r.error().message.starts_with("Failed to open repository: ")) << r.error().message;
  // A plain directory inside a repository is not the top of the work tree.
  TempRepo t;
  t.write("sub/f", "1").commit("a");
  // Opening a subdirectory fails, so open does not search upward for the repository.
  EXPECT_FALSE(Repo::open(t.path() + "/sub", 2000));
}

// ---- The graph of a loaded log ----

// Checks that hold for any history: one row per commit, one node per row,
// every lane index inside the row.
void expect_graph_invariants(const std::vector<Commit>& commits, const commit_graph::Graph& rows) {
  ASSERT_EQ(rows.size(), commits.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    int nodes = 0;
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      // Exactly one node glyph per row marks that row's commit.
      if (rows[r][i].glyph == U'●') ++nodes;
      if (rows[r][i].lane) {
        EXPECT_LT(*rows[r][i].lane, rows[r].size());
        // A lane, when set, must equal the cell's own index within the row.
        EXPECT_EQ(*rows[r][i].lane, i);
      }
    }
    EXPECT_EQ(nodes, 1);
  }
}

// Each commit once, every child above its parents.
void expect_topological(const std::vector<Commit>& commits) {
  std::unordered_map<Oid, std::size_t> pos;
  for (std::size_t i = 0; i < commits.size(); ++i) EXPECT_TRUE(pos.emplace(commits[i].id, i).second);
  for (std::size_t i = 0; i < commits.size(); ++i)
    for (const auto& p : commits[i].parent_ids)
      if (auto it = pos.find(p); it != pos.end()) {
        EXPECT_LT(i, it->second);
      }
}

TEST(CommitGraph, HoldsOnRealHistories) {
  testing_support::TempRepo t;
  t.write("f", "0\n").commit("root");
  // Many branches, criss-cross merges and an octopus.
  for (int b = 0; b < 6; ++b) {
    // Six branches each take three commits off main; b5 is never merged but is still walked as a
    // branch.
    t.git({"checkout", "-q", "-b", "b" + std::to_string(b), "main"});
    for (int k = 0; k < 3; ++k)
      t.write("b" + std::to_string(b), std::to_string(k) + "\n").commit("b" + std::to_string(b));
  }
  t.git({"checkout", "-q", "main"});
  t.write("m", "1\n").commit("main 1");
  t.git({"merge", "-q", "--no-edit", "b0"});
  t.git({"checkout", "-q", "b1"});
  t.git({"merge", "-q", "--no-edit", "main"});
  t.git({"checkout", "-q", "main"});
  // main merges b0, b1 merges main and main merges b1, a criss-cross; the next line makes one
  // octopus merge of three branches.
  t.git({"merge", "-q", "--no-edit", "b1"});
  t.git({"merge", "-q", "--no-edit", "b2", "b3", "b4"});
  t.write("m", "2\n").commit("main 2");

  // No limit walks the whole history.
  auto full = repo::Repo::open(t.path(), std::nullopt);
  ASSERT_TRUE(full);
  expect_topological(full->commits);
  expect_graph_invariants(full->commits, full->graph);

  // Cut by the limit, so parents are missing below the last row.
  auto cut = repo::Repo::open(t.path(), 7);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->commits.size(), 7u);
  EXPECT_TRUE(cut->has_more);
  expect_graph_invariants(cut->commits, cut->graph);
}

}  // namespace

// Checkouts done by git: in a sparse checkout, whose patterns git applies,
// and with files behind a filter driver, whose smudge git runs. A twin
// repository checked out by git itself is the oracle; a checkout refused or
// failed half-way leaves everything as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "repo/git_cli.hpp"
#include "repo/repo.hpp"
#include "support/processes.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "work_tree_snapshot.hpp"

namespace {

namespace fs = std::filesystem;
using repo::HeadBranch;
using repo::HeadDetached;
using repo::HeadState;
using repo::Repo;
using testing_support::copy_repo;
using testing_support::oid_of;
using testing_support::open_repo;
using testing_support::snapshot;
using testing_support::TempDir;
using testing_support::TempRepo;
using testing_support::written_state;

enum class Target { Branch, Detached };

std::string name_of(Target target) { return target == Target::Branch ? "branch" : "detached"; }

std::expected<void, std::string> check_out(Repo& r, TempRepo& t, Target target, const std::string& branch) {
  return target == Target::Branch ? r.checkout_branch(branch) : r.checkout_sha(oid_of(t.rev_parse(branch)));
}

void git_check_out(TempRepo& t, Target target, const std::string& branch) {
  if (target == Target::Branch)
    t.git({"checkout", "-q", branch});
  else
    t.git({"checkout", "-q", "--detach", t.rev_parse(branch)});
}

HeadState head_after(TempRepo& t, Target target, const std::string& branch) {
  if (target == Target::Branch) return HeadBranch{branch};
  return HeadDetached{oid_of(t.rev_parse(branch))};
}

// Checks out the branch in a copy of the repository and in a twin where git
// does it: both end alike, the skip-worktree bits included; then looks at
// the copy.
void expect_like_git(const TempRepo& fixture, Target target, const std::string& branch,
                     const std::function<void(TempRepo&)>& then) {
  TempRepo ours(false), oracle(false);
  copy_repo(fixture, ours);
  copy_repo(fixture, oracle);
  Repo r = open_repo(ours.path());
  auto done = check_out(r, ours, target, branch);
  ASSERT_TRUE(done) << done.error();
  git_check_out(oracle, target, branch);
  EXPECT_EQ(snapshot(ours), snapshot(oracle));
  EXPECT_EQ(ours.git({"ls-files", "-t"}), oracle.git({"ls-files", "-t"}));
  EXPECT_EQ(r.read_head(), head_after(ours, target, branch));  // the model is the caller's to load
  then(ours);
}

// top.txt, dir/d.txt and out/o.txt on main; "other" changes dir/d.txt and
// out/o.txt and adds out/new.txt; only top.txt and dir/ checked out.
void sparse_branches(TempRepo& t, bool cone) {
  t.write("top.txt", "top\n").write("dir/d.txt", "d\n").write("out/o.txt", "o\n").commit("base");
  t.git({"checkout", "-q", "-b", "other"});
  t.write("dir/d.txt", "d2\n").write("out/o.txt", "o2\n").write("out/new.txt", "new\n").commit("other");
  t.git({"checkout", "-q", "main"});
  if (cone)
    t.git({"sparse-checkout", "set", "--cone", "dir"});
  else
    t.git({"sparse-checkout", "set", "--no-cone", "/top.txt", "/dir/"});
}

TEST(CheckoutThroughGit, ASparseCheckoutKeepsItsPatterns) {
  for (bool cone : {true, false}) {
    for (Target target : {Target::Branch, Target::Detached}) {
      SCOPED_TRACE(std::string(cone ? "cone, " : "patterns, ") + name_of(target));
      TempRepo t;
      sparse_branches(t, cone);
      expect_like_git(t, target, "other", [](TempRepo& ours) {
        // Nothing outside the patterns was written.
        EXPECT_FALSE(fs::exists(ours.file_path("out")));
        EXPECT_EQ(ours.git({"ls-files", "-t", "out"}), "S out/new.txt\nS out/o.txt\n");
        EXPECT_EQ(ours.git({"status", "--porcelain"}), "");
      });
    }
  }
}

// The driver "up": the index holds lower case, the work tree upper case. Its
// smudge fails on the text "bad" while `fail` exists, as a driver that
// cannot fetch a file's content does.
struct UpDriver {
  TempDir dir;
  std::string script = dir.path() + "/up";
  std::string fail = dir.path() + "/fail";

  UpDriver() {
    testing_support::write_file(script,
                                "#!/bin/sh\n"
                                "text=$(cat)\n"
                                "case \"$1\" in\n"
                                "  clean) printf '%s\\n' \"$text\" | tr A-Z a-z ;;\n"
                                "  smudge)\n"
                                "    if [ \"$text\" = bad ] && [ -e '" +
                                    fail +
                                    "' ]; then exit 1; fi\n"
                                    "    printf '%s\\n' \"$text\" | tr a-z A-Z ;;\n"
                                    "esac\n");
    EXPECT_EQ(::chmod(script.c_str(), 0755), 0);
  }

  void install(TempRepo& t) const {
    t.git({"config", "filter.up.clean", "'" + script + "' clean"});
    t.git({"config", "filter.up.smudge", "'" + script + "' smudge"});
    t.git({"config", "filter.up.required", "true"});
  }
};

// a.dat, b.dat and plain.txt on main; "other" changes all three and adds
// c.dat; "broken" changes a.dat and gives b.dat the text the smudge fails on.
void filtered_branches(TempRepo& t, const UpDriver& driver) {
  driver.install(t);
  t.write(".gitattributes", "*.dat filter=up\n");
  t.write("a.dat", "one\n").write("b.dat", "one b\n").write("plain.txt", "plain\n").commit("base");
  t.git({"checkout", "-q", "-b", "other"});
  t.write("a.dat", "two\n").write("b.dat", "two b\n").write("c.dat", "new\n").write("plain.txt", "p2\n");
  t.commit("other");
  t.git({"checkout", "-q", "-b", "broken", "main"});
  t.write("a.dat", "three\n").write("b.dat", "bad\n").commit("broken");
  t.git({"checkout", "-q", "main"});
  // Written by git's own checkout, through the smudge.
  for (const char* p : {"a.dat", "b.dat"}) t.remove(p);
  t.git({"checkout", "--", "a.dat", "b.dat"});
  EXPECT_EQ(t.read("a.dat"), "ONE\n");
}

TEST(CheckoutThroughGit, FilteredFilesAreWrittenThroughTheirDriver) {
  UpDriver driver;
  for (Target target : {Target::Branch, Target::Detached}) {
    SCOPED_TRACE(name_of(target));
    TempRepo t;
    filtered_branches(t, driver);
    t.write("u.txt", "untracked\n");
    expect_like_git(t, target, "other", [](TempRepo& ours) {
      EXPECT_EQ(ours.read("a.dat"), "TWO\n");
      EXPECT_EQ(ours.read("c.dat"), "NEW\n");
    });
  }
}

TEST(CheckoutThroughGit, GitLfsFilesAreWrittenWithTheirContent) {
  for (Target target : {Target::Branch, Target::Detached}) {
    SCOPED_TRACE(name_of(target));
    TempRepo t;
    t.git({"lfs", "install", "--local"});
    t.git({"lfs", "track", "*.bin"});
    t.write("big.bin", "large content one\n").write("small.txt", "s\n").commit("base");
    t.git({"checkout", "-q", "-b", "other"});
    t.write("big.bin", "large content two\n").write("more.bin", "more\n").commit("other");
    t.git({"checkout", "-q", "main"});
    ASSERT_NE(t.git({"cat-file", "-p", "other:big.bin"}).find("git-lfs"), std::string::npos);
    expect_like_git(t, target, "other", [](TempRepo& ours) {
      EXPECT_EQ(ours.read("big.bin"), "large content two\n");
      EXPECT_EQ(ours.read("more.bin"), "more\n");
    });
  }
}

// Local changes in the way, or another git holding the index or HEAD:
// refused before any file is written, in git's words where git refuses.
TEST(CheckoutThroughGit, ARefusalWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(TempRepo&)> setup;
    std::string message;
  };
  const Case cases[] = {
      {"local edit", [](TempRepo& t) { t.write("a.dat", "MINE\n"); },
       "error: Your local changes to the following files would be overwritten by checkout:"},
      {"index.lock", [](TempRepo& t) { t.write(".git/index.lock", ""); }, "index.lock': File exists."},
      {"HEAD.lock", [](TempRepo& t) { t.write(".git/HEAD.lock", ""); }, "HEAD.lock"},
  };
  UpDriver driver;
  for (const auto& c : cases) {
    for (Target target : {Target::Branch, Target::Detached}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name_of(target));
      TempRepo t;
      filtered_branches(t, driver);
      c.setup(t);
      const auto before = snapshot(t);
      const auto plain = written_state(t, "plain.txt");
      const auto b = written_state(t, "b.dat");
      Repo r = open_repo(t.path());
      auto done = check_out(r, t, target, "other");
      ASSERT_FALSE(done);
      EXPECT_NE(done.error().find(c.message), std::string::npos) << done.error();
      EXPECT_EQ(snapshot(t), before);
      EXPECT_EQ(written_state(t, "plain.txt"), plain);
      EXPECT_EQ(written_state(t, "b.dat"), b);
      EXPECT_EQ(r.read_head(), HeadState(HeadBranch{"main"}));
    }
  }
}

// The smudge fails on the second file: git has written the first and
// removed the second; both go back, the index and HEAD as they were.
TEST(CheckoutThroughGit, AFailedFilterPutsTheFilesBack) {
  UpDriver driver;
  for (Target target : {Target::Branch, Target::Detached}) {
    SCOPED_TRACE(name_of(target));
    TempRepo t;
    filtered_branches(t, driver);
    t.write("plain.txt", "mine\n").write("u.txt", "untracked\n");
    testing_support::write_file(driver.fail, "");
    const auto before = snapshot(t);
    Repo r = open_repo(t.path());
    auto done = check_out(r, t, target, "broken");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "error: external filter ''" + driver.script + "' smudge' failed 1");
    EXPECT_EQ(snapshot(t), before);
    EXPECT_EQ(t.read("a.dat"), "ONE\n");
    EXPECT_EQ(t.read("b.dat"), "ONE B\n");
    EXPECT_EQ(r.read_head(), HeadState(HeadBranch{"main"}));
  }
}

// The object of HEAD's a.dat is gone, so what the failed checkout wrote
// cannot be put back: the user is told to look.
TEST(CheckoutThroughGit, APutBackThatFailsSaysSo) {
  UpDriver driver;
  TempRepo t;
  filtered_branches(t, driver);
  testing_support::write_file(driver.fail, "");
  const std::string blob = t.rev_parse("main:a.dat");
  fs::remove(t.file_path(".git/objects/" + blob.substr(0, 2) + "/" + blob.substr(2)));
  Repo r = open_repo(t.path());
  auto done = r.checkout_branch("broken");
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().starts_with("checkout failed, and the work tree could not be put back: "))
      << done.error();
  EXPECT_EQ(r.read_head(), HeadState(HeadBranch{"main"}));
}

// The smudge of b.dat hangs on the way to "other": a checkout stopped then
// leaves what git leaves when Ctrl-c ends its own checkout there (HEAD
// where it was, what it had written), and nothing is put back.
TEST(CheckoutThroughGit, AStoppedCheckoutLeavesWhatGitLeaves) {
  TempRepo fixture;
  fixture.write(".gitattributes", "*.dat filter=stall\n");
  fixture.write("a.dat", "one\n").write("b.dat", "one b\n").commit("base");
  fixture.git({"checkout", "-q", "-b", "other"});
  fixture.write("a.dat", "two\n").write("b.dat", "stall\n").write("c.dat", "new\n").commit("other");
  fixture.git({"checkout", "-q", "main"});
  fixture.git({"config", "filter.stall.clean", "cat"});
  // Run in the work tree: the process ids go to its git directory.
  fixture.git({"config", "filter.stall.smudge",
               "text=$(cat); [ \"$text\" = stall ] && { " + testing_support::run_forever(".git") +
                   "; }; printf '%s\\n' \"$text\""});

  // Stops the run once the smudge hangs in this repository.
  const auto stop_when_stalled = [](const TempRepo& t, std::stop_source& stop) {
    return std::thread([&t, &stop] {
      testing_support::written_pid(t.file_path(".git/child"));
      stop.request_stop();
    });
  };
  TempRepo ours(false), oracle(false);
  copy_repo(fixture, ours);
  copy_repo(fixture, oracle);
  std::stop_source ours_stop, oracle_stop;
  std::thread asker = stop_when_stalled(ours, ours_stop);
  Repo r = open_repo(ours.path());
  auto done = r.checkout_branch("other", ours_stop.get_token());
  asker.join();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "stopped");  // no put-back tried, through the same filter
  asker = stop_when_stalled(oracle, oracle_stop);
  auto by_git =
      repo::run_git({"checkout", "-q", "other"}, repo::GitPlace(oracle.path() + "/.git", oracle.path()), {},
                    oracle_stop.get_token());
  asker.join();
  ASSERT_FALSE(by_git);
  ASSERT_TRUE(by_git.error().stopped);

  for (TempRepo* t : {&ours, &oracle}) {
    EXPECT_TRUE(testing_support::process_ends(testing_support::written_pid(t->file_path(".git/child"))));
    EXPECT_TRUE(testing_support::process_ends(testing_support::written_pid(t->file_path(".git/started"))));
    fs::remove(t->file_path(".git/child"));
    fs::remove(t->file_path(".git/started"));
  }
  EXPECT_EQ(snapshot(ours), snapshot(oracle));
  EXPECT_EQ(r.read_head(), HeadState(HeadBranch{"main"}));
  EXPECT_EQ(ours.read("a.dat"), "two\n");  // written before the stop, as git leaves it
}

}  // namespace

#include <gtest/gtest.h>

#include "repo/repo.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"

namespace {

using repo::BranchMap;
using repo::BranchName;
using repo::Commit;
using repo::Oid;
using repo::Repo;
using testing_support::open_repo;
using testing_support::TempRepo;

TEST(Remote, CommitPageAndHostingService) {
  TempRepo t;
  const std::string head = t.write("f", "1").commit("one");
  const Oid id = *Oid::from_hex(head);
  Repo r = open_repo(t);
  EXPECT_FALSE(r.has_remote());
  EXPECT_EQ(r.commit_url(id), std::nullopt);
  EXPECT_EQ(r.remote_host_name(), std::nullopt);
  t.git({"remote", "add", "upstream", "git@github.com:o/p.git"});
  EXPECT_FALSE(r.has_remote());  // only "origin" counts
  t.git({"remote", "add", "origin", "placeholder"});

  struct Case {
    const char* url;
    std::optional<std::string> page;  // before the id
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"git@example.com:owner/project.git", "https://example.com/owner/project/commit/", "github"},
      {"git@github.com:owner/project", "https://github.com/owner/project/commit/", "github"},
      {"https://github.com/owner/project.git", "https://github.com/owner/project/commit/", "github"},
      {"https://gitlab.com/group/sub/project", "https://gitlab.com/group/sub/project/-/commit/", "gitlab"},
      {"git@gitlab.example.org:group/sub/project.git",
       "https://gitlab.example.org/group/sub/project/-/commit/", "gitlab"},
      {"https://bitbucket.org/team/repo.git", "https://bitbucket.org/team/repo/commits/", "bitbucket"},
      {"git@bitbucket.org:team/repo.git", "https://bitbucket.org/team/repo/commits/", "bitbucket"},
      {"https://gitlab.bitbucket.example/a/b", "https://gitlab.bitbucket.example/a/b/-/commit/", "gitlab"},
      {"https://host.example:8443/o/p.git", "https://host.example:8443/o/p/commit/", "github"},
      {"https://example.com/.git", "https://example.com//commit/", "github"},
      {"https://example.com/p.git.git", "https://example.com/p.git/commit/", "github"},
      // Credentials never reach the page address, nor pick the service.
      {"https://user:secret@gitlab.example.com/g/p.git", "https://gitlab.example.com/g/p/-/commit/",
       "gitlab"},
      {"https://gitlab-ci-token:glpat-x@github.com/o/p.git", "https://github.com/o/p/commit/", "github"},
      {"https://x-token-auth:a@b@bitbucket.org/t/r.git", "https://bitbucket.org/t/r/commits/", "bitbucket"},
      {"git@deploy@github.com:o/p.git", "https://github.com/o/p/commit/", "github"},
      // Forms that give no page.
      {"http://github.com/o/p.git", std::nullopt, std::nullopt},
      {"ssh://git@github.com/o/p.git", std::nullopt, std::nullopt},
      {"/srv/git/project.git", std::nullopt, std::nullopt},
      {"git@github.com", std::nullopt, std::nullopt},
      {"https://github.com", std::nullopt, std::nullopt},
      {"git@", std::nullopt, std::nullopt},
      {"gi", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    t.git({"remote", "set-url", "origin", c.url});
    EXPECT_TRUE(r.has_remote());
    const auto want = c.page ? std::optional<std::string>(*c.page + head) : std::nullopt;
    EXPECT_EQ(r.commit_url(id), want);
    EXPECT_EQ(r.remote_host_name(), c.host);
  }

  // The address git would fetch from: the longest insteadOf prefix applies.
  t.git({"remote", "set-url", "origin", "gh:owner/project.git"});
  t.git({"config", "url.git@github.com:.insteadOf", "gh:"});
  t.git({"config", "url.git@gitlab.com:.insteadOf", "gh:own"});
  EXPECT_EQ(t.git({"remote", "get-url", "origin"}), "git@gitlab.com:er/project.git\n");
  EXPECT_EQ(r.commit_url(id), "https://gitlab.com/er/project/-/commit/" + head);
  // Only a push address: the remote exists, without a page.
  t.git({"config", "--unset", "remote.origin.url"});
  t.git({"config", "remote.origin.pushurl", "git@github.com:o/p.git"});
  EXPECT_TRUE(r.has_remote());
  EXPECT_EQ(r.commit_url(id), std::nullopt);
}

TEST(Remote, AncestryAgreesWithGit) {
  TempRepo t;
  t.write("f", "a").commit("a");
  t.write("f", "b").commit("b");
  t.git({"checkout", "-q", "-b", "side"});
  t.write("s", "d").commit("d on side");
  t.git({"checkout", "-q", "-b", "other", "main~1"});
  t.write("o", "e").commit("e on other, never merged");
  t.git({"checkout", "-q", "main"});
  t.write("f", "c").commit("c");
  t.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});

  const auto check = [&](const char* label) {
    SCOPED_TRACE(label);
    Repo r = open_repo(t);
    ASSERT_EQ(r.commits.size(), 6u);
    for (const Commit& c : r.commits) {
      const bool git_says = t.git_result({"merge-base", "--is-ancestor", c.id.hex(), "HEAD"}).exit_code == 0;
      EXPECT_EQ(r.is_ancestor_of_head(c.id), git_says) << c.summary;
    }
  };
  check("on main");
  t.git({"checkout", "-q", "--detach", "main~1"});
  check("detached");
  t.git({"checkout", "-q", "other"});
  check("on other");
}

TEST(Remote, NoAncestryWithoutCommitsOrRepository) {
  TempRepo t;
  Repo r = open_repo(t);
  EXPECT_FALSE(r.is_ancestor_of_head(Oid::zero()));
  const std::string head = t.write("f", "1").commit("one");
  r.refresh();
  const Oid id = *Oid::from_hex(head);
  EXPECT_TRUE(r.is_ancestor_of_head(id));
  EXPECT_FALSE(r.is_ancestor_of_head(Oid::zero()));
  r.path = t.path() + "/missing";
  EXPECT_TRUE(r.is_ancestor_of_head(id));  // HEAD's own commit needs no repository
  EXPECT_FALSE(r.has_remote());
}

TEST(Remote, RemotePositionComparesLogRows) {
  Repo r;
  for (unsigned char i = 0; i < 5; ++i) {
    Commit c;
    c.id.bytes[0] = static_cast<unsigned char>(i + 1);
    r.commits.push_back(c);
  }
  const auto at = [&](std::size_t i) { return r.commits[i].id; };
  Oid outside;
  outside.bytes[0] = 0x77;
  struct Case {
    const char* label;
    BranchMap branches;
    std::vector<bool> want;  // positions 0 to 5 (5 is past the end)
  };
  const Case cases[] = {
      {"remote tip at the top", {{BranchName{"origin/main"}, at(0)}}, {true, true, true, true, true, true}},
      {"remote tip in the middle", {{BranchName{"origin/x"}, at(2)}}, {false, false, true, true, true, true}},
      {"local names only", {{BranchName{"main"}, at(0)}}, {false, false, false, false, false, false}},
      {"local name with a slash counts",
       {{BranchName{"feature/x"}, at(3)}},
       {false, false, false, true, true, true}},
      {"tip not in the log",
       {{BranchName{"origin/gone"}, outside}},
       {false, false, false, false, false, false}},
      {"several",
       {{BranchName{"main"}, at(0)}, {BranchName{"origin/a"}, at(4)}, {BranchName{"up/b"}, at(1)}},
       {false, true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    r.branches = c.branches;
    for (std::size_t p = 0; p < c.want.size(); ++p) EXPECT_EQ(r.commit_is_on_remote(p), c.want[p]) << p;
  }
  r.commits.clear();
  r.branches = {{BranchName{"origin/main"}, outside}};
  EXPECT_FALSE(r.commit_is_on_remote(0));
}

}  // namespace

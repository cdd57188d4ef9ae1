/*
 * Checks the commits repo::Repo makes against the ones git itself makes. Most tests build two
 * temporary repositories the same way, "ours" and an oracle. The library commits in ours and the
 * git command commits in the oracle. The tests then compare raw commit objects, reflogs, index
 * entries, status and the state files left behind. read_commit turns `git cat-file commit` output
 * into a CommitInfo so tests can check tree, parents, identity and times one by one. IdentityEnv,
 * EnvGuard variables, global configuration and FakePrograms on PATH vary the identity, the clock,
 * the encoding, the locks and the stopped operations.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <expected>
#include <filesystem>
#include <functional>
#include <sstream>

#include "repo/git_cli.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "stopped_operations.hpp"
#include "support/fake_programs.hpp"
#include "support/program_git.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "support/text.hpp"

namespace {

using repo::Oid;
using repo::Repo;
using testing_support::git_as_the_program;
using testing_support::IdentityEnv;
using testing_support::open_repo;
using testing_support::TempRepo;
using testing_support::trimmed;

namespace fs = std::filesystem;

// A repository the library's own commits take their identity from.
struct IdentityRepo : TempRepo {
  IdentityRepo() { set_identity(); }
};

// Header fields of one commit object. The author and committer strings keep only the text up to
// and including '>'. The seconds go into author_time and committer_time, and the zone is dropped.
struct CommitInfo {
  std::string tree;
  std::vector<std::string> parents;
  std::string author;  // "name <email> time"
  std::string committer;
  // Stays 0 when the object has no matching header.
  std::int64_t author_time = 0;
  std::int64_t committer_time = 0;
  std::string message;
};

// Reads the first integer after the last '>'. For "A <a@x> 1700000000 +0000" the stream sees "
// 1700000000 +0000" and yields 1700000000. With no '>', npos + 1 wraps to 0 and the whole line is
// read. If that does not start with a number, t stays 0.
std::int64_t signature_time(const std::string& line) {
  std::istringstream words(line.substr(line.rfind('>') + 1));
  std::int64_t t = 0;
  words >> t;
  return t;
}

// The raw commit object, as git stores it.
CommitInfo read_commit(TempRepo& t, const std::string& id) {
  // The exact stored bytes, so the message can be compared byte for byte.
  const std::string raw = t.git({"cat-file", "commit", id});
  CommitInfo info;
  std::istringstream in(raw);
  std::string line;
  // Counts the bytes of every header line plus its newline, so that after the blank separator line
  // `consumed` is the offset where the message begins.
  std::size_t consumed = 0;
  while (std::getline(in, line)) {
    consumed += line.size() + 1;
    // The first empty line ends the headers; nothing after it is parsed as a key.
    if (line.empty()) break;
    // Splits at the first space. "parent abc123" gives key "parent" and value "abc123", so values
    // that contain spaces, like signatures, stay whole.
    const auto space = line.find(' ');
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "tree") info.tree = value;
    // Parents are appended in object order, which lets merge tests compare the order of parents
    // and not just the set.
    if (key == "parent") info.parents.push_back(value);
    if (key == "author") {
      info.author = value.substr(0, value.find('>') + 1);
      info.author_time = signature_time(value);
    }
    if (key == "committer") {
      info.committer = value.substr(0, value.find('>') + 1);
      info.committer_time = signature_time(value);
    }
  }
  // std::min keeps substr in range when the raw text has no blank line and its last line has no
  // newline, since the count then overshoots by one. The message is then empty.
  info.message = raw.substr(std::min(consumed, raw.size()));
  return info;
}

// Writes a shell script that exits 0. The permissions are replaced with either owner
// read/write/execute or owner read/write only. The second form gives a hook git would not run.
void make_hook(TempRepo& t, const std::string& path, bool executable) {
  t.write(path, "#!/bin/sh\nexit 0\n");
  fs::permissions(t.file_path(path),
                  executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// Looks under the repository's .git directory, for state and lock files.
bool exists(TempRepo& t, const std::string& git_file) { return fs::exists(t.file_path(".git/" + git_file)); }

// The commit records the index, not the work tree: a.txt and c.txt are staged, and b.txt is edited
// but not staged.
TEST(Commit, RecordsTheIndexOnHead) {
  IdentityRepo t;
  const std::string base = t.write("a.txt", "one\n").write("b.txt", "two\n").commit("base");
  t.write("a.txt", "one\nmore\n").write("c.txt", "new\n").git({"add", "a.txt", "c.txt"});
  t.write("b.txt", "unstaged edit\n");  // the work tree is not what is recorded
  // write-tree builds the tree from the index before the library runs, giving the tree the commit
  // must record.
  const std::string want_tree = trimmed(t.git({"write-tree"}));
  Repo r = open_repo(t);

  // before and after bracket the commit, so the undated author time must fall between them.
  const std::int64_t before = std::time(nullptr);
  auto id = r.commit("Add more\n\nWith a body.");
  const std::int64_t after = std::time(nullptr);
  ASSERT_TRUE(id) << id.error();
  // HEAD is symbolic to main, so both names must resolve to the new commit.
  EXPECT_EQ(id->hex(), t.rev_parse("HEAD"));
  EXPECT_EQ(id->hex(), t.rev_parse("main"));
  const CommitInfo c = read_commit(t, id->hex());
  EXPECT_EQ(c.tree, want_tree);
  EXPECT_EQ(c.parents, std::vector<std::string>{base});
  EXPECT_EQ(c.author, "Commit Maker <maker@example.com>");
  EXPECT_EQ(c.committer, "Commit Maker <maker@example.com>");
  EXPECT_GE(c.author_time, before);
  EXPECT_LE(c.author_time, after);
  EXPECT_EQ(c.message, "Add more\n\nWith a body.");  // stored unchanged
  // The index file itself is untouched: the unstaged edit is still unstaged.
  EXPECT_EQ(t.git({"status", "--porcelain"}), " M b.txt\n");
}

// With nothing staged, commit() is not refused. It records the parent's tree under a new commit
// whose only parent is the old HEAD.
TEST(Commit, NothingStagedRecordsTheParentsTree) {
  IdentityRepo t;
  const std::string base = t.write("a.txt", "one\n").commit("base");
  Repo r = open_repo(t);
  auto id = r.commit("empty");
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(read_commit(t, id->hex()).tree, read_commit(t, base).tree);
  EXPECT_EQ(read_commit(t, id->hex()).parents, std::vector<std::string>{base});
}

// The first commit of a new repository, made as git makes it: the same
// root commit, on the branch HEAD names, with git's reflog entry.
TEST(Commit, FirstCommitOfABranchIsItsRoot) {
  // Both the default branch and another name are tried, to show the commit lands on whichever
  // unborn branch HEAD names.
  for (const char* branch : {"main", "topic"}) {
    SCOPED_TRACE(branch);
    IdentityRepo ours, oracle;
    // The casts give the initializer list one element type. Both repositories get the same unborn
    // HEAD, staged files and untracked file.
    for (TempRepo* t : {static_cast<TempRepo*>(&ours), static_cast<TempRepo*>(&oracle)}) {
      // Points HEAD at a branch that has no commit yet.
      t->git({"symbolic-ref", "HEAD", std::string("refs/heads/") + branch});
      t->write("a.txt", "one\n").write("dir/b.txt", "two\n").git({"add", "a.txt", "dir/b.txt"});
      t->write("untracked.txt", "not recorded\n");
    }
    auto id = open_repo(ours).commit("first");
    ASSERT_TRUE(id) << id.error();
    // git's own first commit in the twin serves as the oracle for tree, reflog, index and status.
    oracle.git({"commit", "-q", "-m", "first"});

    EXPECT_EQ(id->hex(), ours.rev_parse(std::string("refs/heads/") + branch));
    EXPECT_EQ(trimmed(ours.git({"symbolic-ref", "HEAD"})), std::string("refs/heads/") + branch);
    const CommitInfo c = read_commit(ours, id->hex());
    EXPECT_TRUE(c.parents.empty());
    EXPECT_EQ(c.tree, read_commit(oracle, "HEAD").tree);
    EXPECT_EQ(c.message, "first");
    // The reflog subject must be git's exactly, including its marker for a first commit.
    EXPECT_EQ(ours.git({"reflog", "--format=%gs", branch}), oracle.git({"reflog", "--format=%gs", branch}));
    EXPECT_EQ(ours.git({"ls-files", "-s"}), oracle.git({"ls-files", "-s"}));
    EXPECT_EQ(ours.git({"status", "--porcelain"}), oracle.git({"status", "--porcelain"}));
    // An empty answer from fsck --strict means the objects the library wrote pass git's strict
    // checks.
    EXPECT_EQ(ours.git({"fsck", "--strict"}), "");
  }
}

// An unborn branch with an empty index still gets a root commit.
TEST(Commit, NoFilesOnAnUnbornBranchGiveAnEmptyRootCommit) {
  IdentityRepo t;
  auto id = open_repo(t).commit("nothing yet");
  ASSERT_TRUE(id) << id.error();
  const CommitInfo c = read_commit(t, id->hex());
  EXPECT_TRUE(c.parents.empty());
  // A tree with no entries has the same id in every repository, so a literal can be compared.
  EXPECT_EQ(c.tree, "4b825dc642cb6eb9a060e54bf8d69288fbee4904");
}

// git add -N records that a file will be added, not its content: git
// leaves such entries out of what it commits, and they stay intent-to-add.
TEST(Commit, IntentToAddEntriesAreNotRecorded) {
  // Each case picks plain commit or amend, and whether the branch starts unborn.
  struct Case {
    const char* name;
    bool amend;
    bool unborn;
  };
  const Case cases[] = {{"commit", false, false}, {"amend", true, false}, {"first commit", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IdentityRepo ours, oracle;
    for (TempRepo* t : {static_cast<TempRepo*>(&ours), static_cast<TempRepo*>(&oracle)}) {
      // The unborn case makes no base commit; the amend case adds a second commit for amend_commit
      // to replace.
      if (!c.unborn) t->write("a.txt", "one\n").commit("base");
      if (c.amend) t->write("a.txt", "two\n").commit("to amend");
      t->write("a.txt", "three\n").git({"add", "a.txt"});
      // Intent-to-add entries are placed at the top level, in a directory that holds nothing else,
      // and beside a really staged file. So the "only" directory must vanish from the tree, and
      // "mixed" must keep just kept.txt.
      t->write("ita.txt", "later\n").write("only/ita.txt", "later\n").write("mixed/ita.txt", "later\n");
      t->write("mixed/kept.txt", "kept\n").git({"add", "mixed/kept.txt"});
      t->git({"add", "-N", "ita.txt", "only/ita.txt", "mixed/ita.txt"});
    }
    Repo r = open_repo(ours);
    auto id = c.amend ? r.amend_commit("recorded") : r.commit("recorded");
    ASSERT_TRUE(id) << id.error();
    oracle.git(c.amend ? std::vector<std::string>{"commit", "-q", "--amend", "-m", "recorded"}
                       : std::vector<std::string>{"commit", "-q", "-m", "recorded"});

    EXPECT_EQ(read_commit(ours, id->hex()).tree, read_commit(oracle, "HEAD").tree);
    // Only the two really staged files appear in the recorded tree.
    EXPECT_EQ(ours.git({"ls-tree", "-r", "--name-only", "HEAD"}), "a.txt\nmixed/kept.txt\n");
    // Still intent-to-add in the index, entry for entry as git leaves it.
    EXPECT_EQ(ours.git({"ls-files", "-s"}), oracle.git({"ls-files", "-s"}));
    // " A" in porcelain status means each entry is still intent-to-add after the commit.
    EXPECT_EQ(ours.git({"status", "--porcelain"}), " A ita.txt\n A mixed/ita.txt\n A only/ita.txt\n");
    EXPECT_EQ(ours.git({"fsck", "--strict"}), "");
  }
}

// Another git writing the index holds its lock: the commit is refused in
// the words a staging change is refused in, and the lock stays theirs.
TEST(Commit, RefusedWhileTheIndexIsLocked) {
  IdentityRepo t;
  const std::string base = t.write("a.txt", "one\n").commit("base");
  t.write("a.txt", "two\n").git({"add", "a.txt"});
  // A hand-written lock file plays the part of another git process holding the index.
  t.write(".git/index.lock", "another git's\n");
  Repo r = open_repo(t);
  // b.txt is written after the Repo is opened; stage_file's refusal gives the reference wording
  // for the checks that follow.
  t.write("b.txt", "b\n");
  auto staged = r.stage_file("b.txt");
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error(), "the index is locked; this might be due to a concurrent or crashed process");

  // check_index_unlocked must refuse in the same words before anything is written.
  auto checked = r.check_index_unlocked();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), staged.error());
  // Both commit and amend_commit are refused with that wording.
  for (bool amend : {false, true}) {
    auto id = amend ? r.amend_commit("amended") : r.commit("committed");
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), staged.error());
  }
  EXPECT_EQ(t.rev_parse("HEAD"), base);
  // The lock's content is unchanged, so the library neither removed nor rewrote another process's
  // lock.
  EXPECT_EQ(t.read(".git/index.lock"), "another git's\n");

  // Once the lock is gone, the same Repo object commits, and leaves no lock of its own behind.
  t.remove(".git/index.lock");
  EXPECT_TRUE(r.check_index_unlocked());
  auto id = r.commit("committed");
  ASSERT_TRUE(id) << id.error();
  EXPECT_FALSE(exists(t, "index.lock"));
}

// What c asks before it runs the editor: would the commit change anything?
// git's answer is the oracle: it refuses an empty commit, and an amend that
// would leave HEAD with its parent's tree.
TEST(Commit, HasStagedChangesAsGitCommitSeesThem) {
  // The prepare field is a function pointer, which the capture-less lambdas below convert to.
  struct Case {
    const char* name;
    void (*prepare)(TempRepo&);
    bool amend;
    bool want;
  };
  // `want` is both the expected has_staged_changes answer and whether `git commit` in the same
  // repository succeeds.
  const Case cases[] = {
      {"nothing staged", [](TempRepo&) {}, false, false},
      {"a change staged",
       [](TempRepo& t) {
         t.write("a.txt", "new\n").git({"add", "a.txt"});
       },
       false, true},
      {"only intent to add",
       [](TempRepo& t) {
         t.write("n.txt", "n\n").git({"add", "-N", "n.txt"});
       },
       false, false},
      {"staged, then committed from outside",
       [](TempRepo& t) {
         t.write("a.txt", "new\n").git({"add", "a.txt"});
         // After git commits the staged change itself, the index matches HEAD again, so nothing is
         // left to commit.
         t.commit_staged("outside");
       },
       false, false},
      {"amend, nothing new: a rewording", [](TempRepo&) {}, true, true},
      {"amend back to the parent's tree",
       [](TempRepo& t) {
         // Loads the parent's tree into the index, so an amend would give HEAD the same tree as
         // HEAD~1, which git refuses.
         t.git({"read-tree", "HEAD~1"});
       },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh repository per case, with two commits so HEAD~1 exists.
    IdentityRepo t;
    t.write("a.txt", "one\n").commit("base");
    t.write("b.txt", "b\n").commit("head");
    c.prepare(t);
    // Asked before the oracle runs, because a successful `git commit` below changes HEAD.
    auto got = open_repo(t).has_staged_changes(c.amend);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.want);
    std::vector<std::string> args{"commit", "-q", "-m", "oracle"};
    if (c.amend) args.emplace_back("--amend");
    // git is the judge: git commit succeeds exactly where has_staged_changes should say true.
    EXPECT_EQ(t.git_result(args).success(), c.want);
  }

  // On an unborn branch, an empty index and an intent-to-add-only index both count as nothing
  // staged; a real staged file counts.
  IdentityRepo unborn;
  EXPECT_EQ(open_repo(unborn).has_staged_changes(false), false);
  unborn.write("n.txt", "n\n").git({"add", "-N", "n.txt"});
  EXPECT_EQ(open_repo(unborn).has_staged_changes(false), false);
  unborn.write("a.txt", "a\n").git({"add", "a.txt"});
  EXPECT_EQ(open_repo(unborn).has_staged_changes(false), true);
}

// libgit2 runs no hooks and signs nothing: where git would do either, the
// commit must be git's.
TEST(Commit, NeedsGitForHooksAndSigning) {
  // `want` is whether commit_needs_git should answer true.
  struct Case {
    const char* name;
    void (*prepare)(TempRepo&);
    bool want;
  };
  const Case cases[] = {
      {"a new repository: only git's samples", [](TempRepo&) {}, false},
      {"pre-commit", [](TempRepo& t) { make_hook(t, ".git/hooks/pre-commit", true); }, true},
      {"prepare-commit-msg", [](TempRepo& t) { make_hook(t, ".git/hooks/prepare-commit-msg", true); }, true},
      {"commit-msg", [](TempRepo& t) { make_hook(t, ".git/hooks/commit-msg", true); }, true},
      {"a hook git would not run: not executable",
       [](TempRepo& t) { make_hook(t, ".git/hooks/pre-commit", false); }, false},
      {"a hook of another command", [](TempRepo& t) { make_hook(t, ".git/hooks/post-commit", true); }, false},
      {"core.hooksPath, relative to the work tree",
       [](TempRepo& t) {
         // The hook is written under the work tree and core.hooksPath names that directory
         // relative to it.
         make_hook(t, "tools/hooks/commit-msg", true);
         t.git({"config", "core.hooksPath", "tools/hooks"});
       },
       true},
      {"core.hooksPath elsewhere: .git/hooks is not looked at",
       [](TempRepo& t) {
         // The hook sits in .git/hooks, but hooksPath points elsewhere, so it must not count.
         make_hook(t, ".git/hooks/pre-commit", true);
         t.git({"config", "core.hooksPath", "tools/hooks"});
       },
       false},
      {"commit.gpgsign",
       [](TempRepo& t) {
         t.git({"config", "commit.gpgsign", "true"});
       },
       true},
      {"commit.gpgsign off",
       [](TempRepo& t) {
         t.git({"config", "commit.gpgsign", "false"});
       },
       false},
  };
  // A fresh repository per case, so hooks or settings do not carry over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IdentityRepo t;
    c.prepare(t);
    EXPECT_EQ(open_repo(t).commit_needs_git(), c.want);
  }

  // A linked work tree runs the hooks of the repository it belongs to.
  IdentityRepo main_tree;
  main_tree.write("a.txt", "a\n").commit("base");
  testing_support::TempDir linked;
  // The linked work tree is created in a separate temporary directory.
  main_tree.git({"worktree", "add", "-q", linked.path() + "/wt"});
  auto in_linked = Repo::open(linked.path() + "/wt", 2000);
  ASSERT_TRUE(in_linked);
  // No hook exists yet in the main repository, so git is not needed.
  EXPECT_FALSE(in_linked->commit_needs_git());
  make_hook(main_tree, ".git/hooks/pre-commit", true);
  // The same Repo object now answers true after the hook appears in the main repository's
  // .git/hooks, so the answer is worked out at each call.
  EXPECT_TRUE(in_linked->commit_needs_git());
}

// Where git finds who commits: the variables, the author.* and
// committer.* settings, EMAIL, an include for the remote's address, a date
// in the local time zone. Each set in a twin too, where git itself commits.
struct IdentityCase {
  // Environment variables, repository settings, global configuration text and an include file for
  // one way git can find an identity.
  const char* name;
  testing_support::EnvGuard::Vars env;
  std::vector<std::pair<std::string, std::string>> config;  // the repository's
  std::string global_config;
  std::string include;         // work.inc beside the global configuration
  bool library_reads = false;  // all of it is read where git cannot be started
};

// `dated` fixes both dates one hundred seconds apart, so the twins' objects can match byte for
// byte.
std::vector<IdentityCase> identity_cases() {
  const testing_support::EnvGuard::Vars dated = {{"GIT_AUTHOR_DATE", "@1700000000 +0000"},
                                                 {"GIT_COMMITTER_DATE", "@1700000100 +0000"}};
  const std::vector<std::pair<std::string, std::string>> user = {{"user.name", "Config User"},
                                                                 {"user.email", "config@example.com"}};
  // Takes `a` by value and returns it with `b` appended, leaving the named lists unchanged.
  const auto with = [](auto a, const auto& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Five cases: in the first, the variables override user.* settings; in the second, author.* and
  // committer.* settings override them; in the third, dates without a zone are read in the TZ
  // zone; in the fourth, EMAIL fills in a missing user.email; in the fifth, the global user.email
  // is replaced through an includeIf that matches the remote URL.
  return {
      {"the variables",
       {{"GIT_AUTHOR_NAME", "Ann Env"},
        {"GIT_AUTHOR_EMAIL", "ann@env.example"},
        {"GIT_AUTHOR_DATE", "2005-04-07T22:13:13+0530"},
        {"GIT_COMMITTER_NAME", "Cid Env"},
        {"GIT_COMMITTER_EMAIL", "cid@env.example"},
        {"GIT_COMMITTER_DATE", "@1700000000 -0130"}},
       user,
       "",
       "",
       true},
      {"author and committer settings", dated,
       with(user,
            std::vector<std::pair<std::string, std::string>>{{"author.name", "Ann Setting"},
                                                             {"author.email", "ann@setting.example"},
                                                             {"committer.name", "Cid Setting"},
                                                             {"committer.email", "cid@setting.example"}}),
       "", ""},
      {"dates in the local time zone",
       {{"TZ", "America/New_York"},
        {"GIT_AUTHOR_DATE", "2023-07-01 12:00:00"},
        {"GIT_COMMITTER_DATE", "2023-12-01 12:00:00"}},
       user,
       "",
       "",
       true},
      {"EMAIL",
       with(dated, testing_support::EnvGuard::Vars{{"EMAIL", "mail@env.example"}}),
       {{"user.name", "Config User"}},
       "",
       ""},
      {"an include for the remote's address",
       dated,
       {{"remote.origin.url", "https://work.example/team/repo.git"}},
       "[user]\n\tname = Home Me\n\temail = me@home.example\n"
       "[includeIf \"hasconfig:remote.*.url:https://work.example/**\"]\n\tpath = work.inc\n",
       "[user]\n\temail = me@work.example\n"},
  };
}

// A base commit and a staged change, alike in both; the second commit is
// made only with `amend`, to be amended.
void twin_history(TempRepo& t, const IdentityCase& c, bool amend) {
  // The case's settings are written after the history commits, so those commits cannot see them
  // and are made alike in both twins.
  t.write("a.txt", "one\n").commit("base");
  if (amend) t.write("a.txt", "two\n").commit("to amend");
  for (const auto& [name, value] : c.config) t.git({"config", name, value});
  t.write("a.txt", "three\n").git({"add", "a.txt"});
}

// When git would date a commit's committer: "1700000000 +0100".
std::string committer_date(TempRepo& t) {
  // Runs git as the program under the current environment. For "A <a@x> 1700000100 +0000" it
  // returns "1700000100 +0000", the text after "> ".
  const std::string ident = trimmed(git_as_the_program(t.path(), {"var", "GIT_COMMITTER_IDENT"}).out);
  return ident.substr(ident.rfind('>') + 2);
}

// Every identity case, for both commit and amend.
TEST(Commit, RecordsWhoGitWouldRecord) {
  for (const bool amend : {false, true}) {
    for (const IdentityCase& c : identity_cases()) {
      SCOPED_TRACE(std::string(c.name) + (amend ? ", amend" : ""));
      // Plain TempRepo without set_identity, so the identity can come only from the case.
      TempRepo ours, oracle;
      twin_history(ours, c, amend);
      twin_history(oracle, c, amend);
      const std::string message = "Recorded\n\nas git would.\n";
      // The message file is kept inside .git, so it does not show up as an untracked file.
      testing_support::write_file(oracle.file_path(".git/message"), message);
      // Created after the history is built, so only the commit under test runs under the case's
      // environment and global configuration.
      IdentityEnv env(c.env, c.global_config);
      if (!c.include.empty()) testing_support::write_file(env.home() + "/work.inc", c.include);

      // --cleanup=verbatim stops git from trimming the message, matching the library's stored
      // text.
      std::vector<std::string> args = {"commit", "-q", "--cleanup=verbatim", "-F", ".git/message"};
      // An amend dates its author at the committer's moment.
      if (amend) args.insert(args.end(), {"--amend", "--date=@" + committer_date(oracle)});
      const auto ran = git_as_the_program(oracle.path(), args);
      ASSERT_TRUE(ran.success()) << ran.err;
      auto made = amend ? open_repo(ours).amend_commit(message) : open_repo(ours).commit(message);
      ASSERT_TRUE(made) << made.error();

      EXPECT_EQ(made->hex(), ours.rev_parse("HEAD"));
      // The whole pretty-printed object is compared: tree, parents, author, committer, dates,
      // zones and message.
      EXPECT_EQ(ours.git({"cat-file", "-p", "HEAD"}), oracle.git({"cat-file", "-p", "HEAD"}));
    }
  }
}

// Undated, the author and committer carry one moment, as in one git commit,
// in the local time zone. git's clock here ticks a second at every reading,
// as a real one may between two runs of git.
TEST(Commit, AuthorAndCommitterShareTheMomentAndTheZone) {
  // One reading of the clock dates both author and committer, in the TZ zone.
  IdentityRepo t;
  t.write("a.txt", "one\n").commit("base");
  t.write("a.txt", "two\n").git({"add", "a.txt"});
  IdentityEnv env(testing_support::EnvGuard::Vars{{"TZ", "Asia/Kolkata"}});
  // The fake git comes before the real one on PATH and wraps it.
  testing_support::FakePrograms clock(testing_support::FakePrograms::BeforeSystem);
  // The fake git handles `git var` for an ident when the date is unset. It fills the date from a
  // counter file that goes up by one at each reading, then hands over to git. Two separate
  // readings would therefore give two different seconds.
  clock.add("git", R"sh(
tick() { n=$(cat "$LOG" 2>/dev/null || echo 1700000000); echo $((n + 1)) > "$LOG"; echo "@$n"; }
case "$1 $2" in
  "var GIT_AUTHOR_IDENT") [ -n "$GIT_AUTHOR_DATE" ] || { GIT_AUTHOR_DATE=$(tick); export GIT_AUTHOR_DATE; } ;;
  "var GIT_COMMITTER_IDENT") [ -n "$GIT_COMMITTER_DATE" ] || { GIT_COMMITTER_DATE=$(tick); export GIT_COMMITTER_DATE; } ;;
esac
exec git "$@")sh");
  auto id = open_repo(t).commit("Now\n");
  ASSERT_TRUE(id) << id.error();
  // Confirms the library did ask git, so the shared moment is not just an artifact of never
  // asking.
  ASSERT_TRUE(clock.ran("git"));
  // Both headers must carry the first tick, 1700000000, and the +0530 offset of the TZ set above.
  const std::string when = " 1700000000 +0530\n";
  const std::string raw = t.git({"cat-file", "commit", id->hex()});
  // The leading "\n" anchors the match at the start of a header line.
  EXPECT_NE(raw.find("\nauthor Commit Maker <maker@example.com>" + when), std::string::npos) << raw;
  EXPECT_NE(raw.find("\ncommitter Commit Maker <maker@example.com>" + when), std::string::npos) << raw;
}

// With no identity anywhere, git's fatal message is the expected error, for both commit and amend.
TEST(Commit, NoIdentityIsRefusedWithGitsReason) {
  for (const bool amend : {false, true}) {
    SCOPED_TRACE(amend ? "amend" : "commit");
    TempRepo t;  // no identity in the repository's configuration
    t.write("a.txt", "one\n").commit("base");
    const std::string head = t.write("a.txt", "two\n").commit("head");
    // useConfigOnly forbids git from making up an identity from the system.
    t.git({"config", "user.useConfigOnly", "true"});
    t.write("a.txt", "three\n").git({"add", "a.txt"});
    IdentityEnv env;  // nor anywhere else

    std::vector<std::string> args = {"commit", "-q", "-m", "no identity"};
    if (amend) args.emplace_back("--amend");
    const auto oracle = git_as_the_program(t.path(), args);
    ASSERT_FALSE(oracle.success());
    // Keeps git's stderr from "fatal: " on; the library's error plus a newline must equal it.
    const std::string reason = oracle.err.substr(oracle.err.find("fatal: "));
    auto made = amend ? open_repo(t).amend_commit("no identity\n") : open_repo(t).commit("no identity\n");

    ASSERT_FALSE(made);
    EXPECT_EQ(made.error() + "\n", reason);
    // The refusal changes neither HEAD nor the staged change.
    EXPECT_EQ(t.rev_parse("HEAD"), head);
    EXPECT_EQ(t.git({"status", "--porcelain"}), "M  a.txt\n");
  }
}

// A merge stopped on a conflict is concluded by commit() once it is resolved.
TEST(Commit, ConcludesAStoppedMerge) {
  IdentityRepo t;
  t.write("f.txt", "base\n").commit("base");
  t.git({"checkout", "-q", "-b", "side"});
  const std::string side = t.write("f.txt", "side\n").commit("side");
  t.git({"checkout", "-q", "main"});
  const std::string ours = t.write("f.txt", "ours\n").commit("ours");
  // git_result tolerates the failure, since the merge stops with a conflict on f.txt.
  ASSERT_FALSE(t.git_result({"merge", "side"}).success());  // stops on the conflict
  ASSERT_TRUE(exists(t, "MERGE_HEAD"));

  Repo r = open_repo(t);
  // While the conflict is unresolved, commit is refused and neither HEAD nor MERGE_HEAD changes.
  auto unresolved = r.commit("too early");
  ASSERT_FALSE(unresolved);
  EXPECT_FALSE(unresolved.error().empty());
  EXPECT_EQ(t.rev_parse("HEAD"), ours);
  EXPECT_TRUE(exists(t, "MERGE_HEAD"));

  t.write("f.txt", "both\n").git({"add", "f.txt"});
  const std::string want_tree = trimmed(t.git({"write-tree"}));
  // Another stopped operation's state, and a newer git's merge file.
  t.write(".git/rebase-merge/head-name", "refs/heads/main\n");
  t.write(".git/AUTO_MERGE", want_tree + "\n");
  t.write(".git/SQUASH_MSG", "kept\n");

  auto id = r.commit("Merge side");
  ASSERT_TRUE(id) << id.error();
  const CommitInfo c = read_commit(t, id->hex());
  // Parents in git's order: the old HEAD first, then the merged commit.
  EXPECT_EQ(c.parents, (std::vector<std::string>{ours, side}));
  EXPECT_EQ(c.tree, want_tree);
  for (const char* gone : {"MERGE_HEAD", "MERGE_MODE", "MERGE_MSG", "AUTO_MERGE"})
    EXPECT_FALSE(exists(t, gone)) << gone;
  EXPECT_TRUE(exists(t, "rebase-merge/head-name"));
  // git commit removes it with the merge's own files.
  EXPECT_FALSE(exists(t, "SQUASH_MSG"));
}

// A merge of two branches at once: each merged tip becomes a parent, in the order given to git
// merge.
TEST(Commit, OctopusMergeKeepsEveryMergedCommitInOrder) {
  IdentityRepo t;
  t.write("base.txt", "base\n").commit("base");
  std::vector<std::string> tips;
  for (const char* name : {"one", "two"}) {
    t.git({"checkout", "-q", "-b", name, "main"});
    tips.push_back(t.write(std::string(name) + ".txt", "x\n").commit(name));
  }
  t.git({"checkout", "-q", "main"});
  const std::string head = t.rev_parse("HEAD");
  // --no-commit leaves MERGE_HEAD for the library to conclude; --no-ff keeps git from
  // fast-forwarding instead of merging.
  t.git({"merge", "-q", "--no-commit", "--no-ff", "one", "two"});
  const std::string want_tree = trimmed(t.git({"write-tree"}));

  auto id = open_repo(t).commit("Merge one and two");
  ASSERT_TRUE(id) << id.error();
  const CommitInfo c = read_commit(t, id->hex());
  EXPECT_EQ(c.parents, (std::vector<std::string>{head, tips[0], tips[1]}));
  EXPECT_EQ(c.tree, want_tree);
  EXPECT_FALSE(exists(t, "MERGE_HEAD"));
}

// A commit ends whatever merge, cherry-pick or revert was stopped, as git
// commit does, and records the merged commits, and only those, as further
// parents.
TEST(Commit, EndsAStoppedOperationAsGitDoes) {
  // Each stopped operation the helpers provide is set up identically in both twins.
  for (const auto& op : testing_support::stopped_operations()) {
    SCOPED_TRACE(op.name);
    TempRepo ours, oracle;
    for (TempRepo* t : {&ours, &oracle}) {
      testing_support::stopped_history(*t);
      op.stop(*t);
    }
    // Guards against a vacuous pass: the stopped state must actually exist before the commit.
    ASSERT_FALSE(testing_support::state_files_present(ours).empty());
    const std::string want_tree = trimmed(ours.git({"write-tree"}));
    auto id = open_repo(ours).commit("concluded");
    ASSERT_TRUE(id) << id.error();
    // --no-edit with -m keeps git from opening an editor.
    oracle.git({"commit", "-q", "--no-edit", "-m", "concluded"});
    EXPECT_EQ(testing_support::state_files_present(ours), testing_support::state_files_present(oracle));
    EXPECT_EQ(read_commit(ours, id->hex()).tree, want_tree);
    // Only the number of parents is compared, which holds whether or not the twins' commit ids
    // match.
    EXPECT_EQ(read_commit(ours, id->hex()).parents.size(), read_commit(oracle, "HEAD").parents.size());
    EXPECT_EQ(ours.git({"status", "--porcelain"}), oracle.git({"status", "--porcelain"}));
  }
}

// A lock another git holds is refused with its reason, which the library's
// own words leave out ("... for writing: " and no more). HEAD.lock refuses a
// commit as it refuses git's.
TEST(Commit, ALockHeldElsewhereIsToldWithItsReason) {
  using Run = std::function<std::expected<void, std::string>(Repo&)>;
  // Wraps commit and amend_commit into one signature, so checkout_branch can sit in the same
  // table.
  const Run commit = [](Repo& r) -> std::expected<void, std::string> {
    auto made = r.commit("held");
    if (!made) return std::unexpected(made.error());
    return {};
  };
  const Run amend = [](Repo& r) -> std::expected<void, std::string> {
    auto made = r.amend_commit("held");
    if (!made) return std::unexpected(made.error());
    return {};
  };
  struct Case {
    const char* name;
    const char* lock;
    bool detached;
    Run run;
    std::vector<std::string> oracle;  // git's own command, refused too; none for a checkout, which git
                                      // refuses only after it has written the files
  };
  const Case cases[] = {
      {"commit, branch locked", "refs/heads/main.lock", false, commit, {"commit", "-q", "-m", "held"}},
      {"commit, HEAD locked", "HEAD.lock", false, commit, {"commit", "-q", "-m", "held"}},
      {"commit, detached HEAD locked", "HEAD.lock", true, commit, {"commit", "-q", "-m", "held"}},
      {"amend, HEAD locked", "HEAD.lock", false, amend, {"commit", "-q", "--amend", "-m", "held"}},
      {"checkout, HEAD locked", "HEAD.lock", false, [](Repo& r) { return r.checkout_branch("side"); }, {}},
  };
  // Each case starts fresh: side at base, main one commit ahead, optionally detached, with a
  // staged change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IdentityRepo t;
    t.write("a.txt", "one\n").commit("base");
    t.git({"branch", "side"});
    t.write("side.txt", "side\n").commit("on main");
    if (c.detached) t.git({"checkout", "-q", "--detach"});
    t.write("a.txt", "two\n").git({"add", "a.txt"});
    // HEAD's commit and the HEAD file's text are saved to prove neither changes.
    const std::string head = t.rev_parse("HEAD");
    const std::string head_file = t.read(".git/HEAD");
    // An empty lock file stands for the lock another git holds.
    t.write(".git/" + std::string(c.lock), "");
    if (!c.oracle.empty()) {
      // git's own command must be refused by the same lock first, showing the library refuses
      // where git does.
      ASSERT_FALSE(t.git_result(c.oracle).success());
    }
    Repo r = open_repo(t);
    auto done = c.run(r);
    ASSERT_FALSE(done);
    // The error quotes the resolved absolute path, so it is compared against the canonical form.
    const std::string lock = fs::canonical(t.file_path(".git/" + std::string(c.lock))).string();
    EXPECT_EQ(done.error(), "failed to lock file '" + lock + "' for writing: File exists (os error 17)");
    EXPECT_EQ(t.rev_parse("HEAD"), head);
    EXPECT_EQ(t.read(".git/HEAD"), head_file);
    EXPECT_EQ(t.git({"status", "--porcelain"}), "M  a.txt\n");
    // The other process's lock is left in place.
    EXPECT_TRUE(fs::exists(t.file_path(".git/" + std::string(c.lock))));
  }
}

// When a state file cannot be removed after the commit, the commit is kept and the error says what
// was left.
TEST(Commit, AStateFileThatCannotBeRemovedIsReported) {
  TempRepo t;
  testing_support::stopped_history(t);
  // git_result, because the cherry-pick stops on a conflict that is resolved by hand next.
  t.git_result({"cherry-pick", "topic"});
  t.write("f.txt", "resolved\n").git({"add", "f.txt"});
  // CHERRY_PICK_HEAD becomes a non-empty directory, so removing it as a file fails.
  t.remove(".git/CHERRY_PICK_HEAD").write(".git/CHERRY_PICK_HEAD/held", "x\n");
  const std::string before = t.rev_parse("HEAD");
  auto id = open_repo(t).commit("picked");
  ASSERT_FALSE(id);
  // The commit stands; the user learns what is left behind.
  const std::string made = t.rev_parse("HEAD");
  EXPECT_NE(made, before);
  // The error opens with the first seven hex digits of the new HEAD.
  EXPECT_EQ(id.error(), "committed " + made.substr(0, 7) +
                            ", but could not remove CHERRY_PICK_HEAD: Is a directory (os error 21)");
  EXPECT_EQ(testing_support::state_files_present(t), std::vector<std::string>{"CHERRY_PICK_HEAD"});
}

// An amend keeps the old commit's parents and author name, takes the tree from the index, and
// dates the author at the committer's moment.
TEST(Amend, ReplacesHeadKeepingParentsAndTheAuthorDatedNow) {
  IdentityRepo t;
  const std::string base = t.write("a.txt", "one\n").commit("base");
  const std::string old = t.write("a.txt", "two\n").commit("old message");
  t.write("b.txt", "added\n").git({"add", "b.txt"});
  const std::string want_tree = trimmed(t.git({"write-tree"}));

  // TZ makes the zone part of the compared raw dates.
  IdentityEnv env(testing_support::EnvGuard::Vars{{"TZ", "Asia/Kolkata"}});
  const std::int64_t before = std::time(nullptr);
  auto id = open_repo(t).amend_commit("new message\n");
  const std::int64_t after = std::time(nullptr);
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id->hex(), t.rev_parse("main"));
  const CommitInfo c = read_commit(t, id->hex());
  EXPECT_EQ(c.parents, std::vector<std::string>{base});
  EXPECT_EQ(c.tree, want_tree);
  EXPECT_EQ(c.message, "new message\n");
  // The author's name and e-mail stay; its date is the committer's moment,
  // in the committer's zone.
  EXPECT_EQ(c.author, "Test Author <author@example.com>");
  EXPECT_EQ(c.committer, "Commit Maker <maker@example.com>");
  EXPECT_GE(c.committer_time, before);
  EXPECT_LE(c.committer_time, after);
  // The raw author and committer dates, seconds and zone, must be the same text.
  EXPECT_EQ(t.git({"log", "-1", "--format=%ad", "--date=raw", id->hex()}),
            t.git({"log", "-1", "--format=%cd", "--date=raw", id->hex()}));
  EXPECT_NE(c.author_time, read_commit(t, old).author_time);
}

// Through git, where hooks run, the author is dated now too, and only the
// date changes.
TEST(Amend, ThroughGitTheAuthorIsDatedNowToo) {
  // The same amend through git: git's run keeps the old author's name and e-mail, dates the author
  // now and records the new message.
  IdentityRepo t;
  t.write("a.txt", "one\n").commit("base");
  const std::string old = t.write("a.txt", "two\n").commit("old message");
  testing_support::write_file(t.file_path(".git/message"), "reworded\n");
  IdentityEnv env(testing_support::EnvGuard::Vars{{"TZ", "Asia/Kolkata"}});
  const std::int64_t before = std::time(nullptr);
  // The message file path is passed to git; the result is checked as a replacement of HEAD.
  auto made = repo::commit_with_git(open_repo(t).git_place(), t.file_path(".git/message"), true);
  const std::int64_t after = std::time(nullptr);
  ASSERT_TRUE(made) << made.error();
  const CommitInfo c = read_commit(t, "HEAD");
  EXPECT_EQ(c.author, read_commit(t, old).author);
  EXPECT_GE(c.author_time, before);
  EXPECT_LE(c.author_time, after);
  // The author's zone follows TZ, not the old commit's.
  EXPECT_EQ(trimmed(t.git({"log", "-1", "--format=%ad", "--date=format:%z"})), "+0530");
  EXPECT_EQ(c.message, "reworded\n");
}

// Amending a merge commit keeps its two parents in their order and its author.
TEST(Amend, MergeCommitKeepsBothParents) {
  IdentityRepo t;
  t.write("base.txt", "base\n").commit("base");
  t.git({"checkout", "-q", "-b", "side"});
  const std::string side = t.write("side.txt", "side\n").commit("side");
  t.git({"checkout", "-q", "main"});
  const std::string ours = t.write("main.txt", "main\n").commit("main");
  // With -m, git completes the merge commit, so HEAD is the merge when amend_commit runs.
  t.git({"merge", "-q", "--no-ff", "-m", "Merge side", "side"});

  auto id = open_repo(t).amend_commit("Merge side, reworded");
  ASSERT_TRUE(id) << id.error();
  const CommitInfo c = read_commit(t, id->hex());
  EXPECT_EQ(c.parents, (std::vector<std::string>{ours, side}));
  EXPECT_EQ(c.author, "Test Author <author@example.com>");
  EXPECT_EQ(c.message, "Merge side, reworded");
}

// On a detached HEAD only HEAD moves; main stays at the old tip.
TEST(Amend, DetachedHeadMovesOnlyHead) {
  IdentityRepo t;
  t.write("a.txt", "one\n").commit("base");
  const std::string tip = t.write("a.txt", "two\n").commit("tip");
  t.git({"checkout", "-q", "--detach"});
  auto id = open_repo(t).amend_commit("detached amend");
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(t.rev_parse("HEAD"), id->hex());
  EXPECT_EQ(t.rev_parse("main"), tip);
}

// During a merge stopped before its commit, amend is refused in git's words, and the merge state
// stays.
TEST(Amend, RefusedDuringAMerge) {
  IdentityRepo t;
  t.write("base.txt", "base\n").commit("base");
  t.git({"checkout", "-q", "-b", "side"});
  t.write("side.txt", "side\n").commit("side");
  t.git({"checkout", "-q", "main"});
  const std::string head = t.write("main.txt", "main\n").commit("main");
  t.git({"merge", "-q", "--no-commit", "--no-ff", "side"});

  auto id = open_repo(t).amend_commit("would lose the merge");
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error(), "You are in the middle of a merge -- cannot amend.");
  EXPECT_EQ(t.rev_parse("HEAD"), head);
  EXPECT_TRUE(exists(t, "MERGE_HEAD"));
}

// Nothing to amend on an unborn branch: the error names the missing branch ref.
TEST(Amend, UnbornBranchFails) {
  IdentityRepo t;
  auto id = open_repo(t).amend_commit("nothing to amend");
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error(), "reference 'refs/heads/main' not found");
}

// A message in the repository's encoding is recorded as git commit records
// it: its bytes, under an encoding header unless the name is UTF-8's. git,
// given the same message file in a twin, is the oracle.
TEST(Commit, RecordsTheMessageInTheRepositorysEncoding) {
  // `setting` is the i18n.commitEncoding value, unset when empty; `message` is the bytes passed
  // in.
  struct Case {
    std::optional<std::string> setting;
    std::string message;
  };
  // The last line ends in a no-break space, which git keeps: only its own
  // blanks are trimmed.
  const std::string latin1 =
      "Caf\xe9 ouvert\n\nD\xe9j\xe0 vu, \xa0"
      "et \xc2\xa0"
      "fin\xa0\n";
  const std::string utf8 = "Caf\xc3\xa9 ouvert\n";
  // Two spellings of the Latin-1 name, EUC-JP, two spellings for UTF-8 and no setting, each
  // compared with git's object.
  const Case cases[] = {
      {"ISO-8859-1", latin1}, {"latin1", latin1}, {"EUC-JP", "\xc6\xfc\xcb\xdc\n"},
      {"utf8", utf8},         {"UTF-8", utf8},    {std::nullopt, utf8},
  };
  const testing_support::EnvGuard::Vars dated = {{"GIT_AUTHOR_DATE", "@1700000000 +0000"},
                                                 {"GIT_COMMITTER_DATE", "@1700000100 +0000"}};
  for (const bool amend : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.setting.value_or("unset") + (amend ? ", amend" : ""));
      IdentityRepo ours, oracle;
      // The setting is written after the history commits, so only the commit under test uses it.
      for (TempRepo* t : {static_cast<TempRepo*>(&ours), static_cast<TempRepo*>(&oracle)}) {
        t->write("a.txt", "one\n").commit("base");
        if (amend) t->write("a.txt", "two\n").commit("to amend");
        if (c.setting) t->git({"config", "i18n.commitEncoding", *c.setting});
        t->write("a.txt", "three\n").git({"add", "a.txt"});
      }
      // Fixed dates, so only the message part and the encoding header can differ between the
      // twins.
      IdentityEnv env(dated);
      testing_support::write_file(oracle.file_path(".git/message"), c.message);
      std::vector<std::string> args = {"commit", "-q", "--cleanup=verbatim", "-F", ".git/message"};
      // An amend dates the author at the committer's moment, as in RecordsWhoGitWouldRecord.
      if (amend) args.insert(args.end(), {"--amend", "--date=@" + committer_date(oracle)});
      ASSERT_TRUE(git_as_the_program(oracle.path(), args).success());
      auto made = amend ? open_repo(ours).amend_commit(c.message) : open_repo(ours).commit(c.message);
      ASSERT_TRUE(made) << made.error();
      // Raw objects compared byte for byte, so both the encoding header and the message bytes must
      // be git's.
      EXPECT_EQ(ours.git({"cat-file", "commit", "HEAD"}), oracle.git({"cat-file", "commit", "HEAD"}));
    }
  }
  // git log shows it right.
  IdentityRepo t;
  t.write("a.txt", "one\n").commit("base");
  t.git({"config", "i18n.commitEncoding", "ISO-8859-1"});
  t.write("a.txt", "two\n").git({"add", "a.txt"});
  ASSERT_TRUE(open_repo(t).commit(latin1));
  EXPECT_EQ(t.git({"-c", "i18n.logOutputEncoding=UTF-8", "log", "-1", "--format=%s"}),
            "Caf\xc3\xa9 ouvert\n");
}

// What an amend starts from: HEAD's message in the encoding new messages are
// written in, as git offers it.
TEST(HeadMessage, IsInTheRepositorysEncoding) {
  // `want` is the expected head_message in the encoding configured now, or nullopt.
  struct Case {
    const char* name;
    std::optional<std::string> recorded_in;  // i18n.commitEncoding when HEAD was made
    std::string recorded;
    std::optional<std::string> now;  // i18n.commitEncoding now
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"Latin-1, still", "ISO-8859-1", "Caf\xe9\n", "ISO-8859-1", "Caf\xe9\n"},
      {"Latin-1, now UTF-8", "ISO-8859-1", "Caf\xe9\n", std::nullopt, "Caf\xc3\xa9\n"},
      {"UTF-8, now Latin-1", std::nullopt, "Caf\xc3\xa9\n", "latin1", "Caf\xe9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdentityRepo t;
    // The encoding setting is in force only while HEAD is made.
    if (c.recorded_in) t.git({"config", "i18n.commitEncoding", *c.recorded_in});
    testing_support::write_file(t.file_path(".git/message"), c.recorded);
    t.write("a.txt", "one\n").git({"add", "a.txt"});
    t.git({"commit", "-q", "--cleanup=verbatim", "-F", ".git/message"});
    // git_result, since the key may already be unset and git then exits with failure.
    t.git_result({"config", "--unset-all", "i18n.commitEncoding"});
    if (c.now) t.git({"config", "i18n.commitEncoding", *c.now});
    EXPECT_EQ(open_repo(t).head_message(), c.want);
  }

  // A message that is not what its encoding says (git itself would have
  // made it UTF-8) is none.
  IdentityRepo t;
  t.write("a.txt", "one\n").commit("base");
  const std::string tree = trimmed(t.git({"rev-parse", "HEAD^{tree}"}));
  // A commit object made by hand, with no encoding header and a message byte that is not valid
  // UTF-8.
  const std::string raw =
      "tree " + tree + "\nauthor A <a@x> 1700000000 +0000\ncommitter A <a@x> 1700000000 +0000\n\nCaf\xe9\n";
  const std::string made = trimmed(t.git({"hash-object", "-t", "commit", "-w", "--stdin"}, raw));
  // Moves HEAD to the hand-made commit without going through the library.
  t.git({"update-ref", "HEAD", made});
  EXPECT_EQ(open_repo(t).head_message(), std::nullopt);
}

// The reflog says what git's says: "commit", "commit (initial)" or
// "commit (amend)", the message's first line with its blanks made single,
// under the committer's name.
TEST(Commit, ReflogEntriesAreGits) {
  // Each case varies how HEAD starts and whether the commit is an amend; the reflogs of HEAD and
  // main are compared with git's.
  struct Case {
    const char* name;
    bool unborn;
    bool amend;
    bool detached;
  };
  const Case cases[] = {
      {"commit", false, false, false},
      {"first commit", true, false, false},
      {"amend", false, true, false},
      {"amend, detached", false, true, true},
      {"commit, detached", false, false, true},
  };
  // Leading and trailing blanks and a tab in the first line test how the reflog subject collapses
  // blanks.
  const std::string message = "  Spaced\tout   subject  \nsecond line\n\nBody.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo ours, oracle;
    for (TempRepo* t : {&ours, &oracle}) {
      if (!c.unborn) t->write("a.txt", "one\n").commit("base");
      if (c.detached) t->git({"checkout", "-q", "--detach"});
      t->write("a.txt", "two\n").git({"add", "a.txt"});
    }
    // The committer's name in the variables differs from user.name, so the reflog must be signed
    // with the committer's identity, not the configured user's.
    IdentityEnv env(testing_support::EnvGuard::Vars{{"GIT_COMMITTER_NAME", "Reflog Writer"},
                                                    {"GIT_COMMITTER_EMAIL", "writer@example.com"}},
                    "[user]\n\tname = Config User\n\temail = config@example.com\n");
    testing_support::write_file(oracle.file_path(".git/message"), message);
    std::vector<std::string> args = {"commit", "-q", "--cleanup=verbatim", "-F", ".git/message"};
    if (c.amend) args.emplace_back("--amend");
    ASSERT_TRUE(git_as_the_program(oracle.path(), args).success());
    auto made = c.amend ? open_repo(ours).amend_commit(message) : open_repo(ours).commit(message);
    ASSERT_TRUE(made) << made.error();
    // For a detached HEAD, main's reflog must show no new entry in either twin.
    for (const char* ref : {"HEAD", "main"}) {
      SCOPED_TRACE(ref);
      // The "--" ends the revisions, so the ref name is never read as a path.
      const std::vector<std::string> show = {"reflog", "show", "--format=%gs | %gn <%ge>", ref, "--"};
      EXPECT_EQ(ours.git(show), oracle.git(show));
    }
  }
}

// The commit made while no git can be found on PATH.
std::expected<Oid, std::string> without_git(const std::function<std::expected<Oid, std::string>()>& commit) {
  // The guard stays alive for the whole call and is destroyed only after commit() returns.
  testing_support::FakePrograms nothing_on_path;
  return commit();
}

// Without git on PATH, the identity is the library's: user.name and
// user.email under the GIT_AUTHOR_* and GIT_COMMITTER_* variables, dated as
// they say, or now. git, given the same, is the oracle.
TEST(Commit, WithoutGitTheIdentityIsTheLibrarys) {
  // Only the cases whose settings the library reads for itself, again for both commit and amend.
  for (const bool amend : {false, true}) {
    for (const IdentityCase& c : identity_cases()) {
      if (!c.library_reads) continue;
      SCOPED_TRACE(std::string(c.name) + (amend ? ", amend" : ""));
      TempRepo ours, oracle;
      twin_history(ours, c, amend);
      twin_history(oracle, c, amend);
      IdentityEnv env(c.env, c.global_config);
      testing_support::write_file(oracle.file_path(".git/message"), "Made\n");
      std::vector<std::string> args = {"commit", "-q", "--cleanup=verbatim", "-F", ".git/message"};
      if (amend) args.insert(args.end(), {"--amend", "--date=@" + committer_date(oracle)});
      ASSERT_TRUE(git_as_the_program(oracle.path(), args).success());
      // The Repo is opened inside the callback, so both opening and committing happen with nothing
      // on PATH.
      const auto made = without_git([&] {
        Repo r = open_repo(ours);
        return amend ? r.amend_commit("Made\n") : r.commit("Made\n");
      });
      ASSERT_TRUE(made) << made.error();
      EXPECT_EQ(ours.git({"cat-file", "commit", "HEAD"}), oracle.git({"cat-file", "commit", "HEAD"}));
    }
  }

  // Undated, both are dated now, at one moment.
  IdentityRepo t;
  t.write("a.txt", "one\n").commit("base");
  IdentityEnv env;
  const std::int64_t before = std::time(nullptr);
  const auto made = without_git([&] { return open_repo(t).commit("Now\n"); });
  const std::int64_t after = std::time(nullptr);
  ASSERT_TRUE(made) << made.error();
  const CommitInfo c = read_commit(t, made->hex());
  EXPECT_EQ(c.author, "Commit Maker <maker@example.com>");
  EXPECT_EQ(c.committer, c.author);
  EXPECT_EQ(c.committer_time, c.author_time);
  EXPECT_GE(c.author_time, before);
  EXPECT_LE(c.author_time, after);

  // What the library cannot give is refused in its words, and so is a date
  // in no form git reads.
  TempRepo nameless;
  const std::string head = nameless.write("a.txt", "one\n").commit("base");
  const auto nobody = without_git([&] {
    // The library reads no configuration of the user running the tests.
    repo::ensure_libgit2();
    repo::GitBuf was;
    git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, &was.buf);
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, env.home().c_str());
    auto refused = open_repo(nameless).commit("No one\n");
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, std::string(was.view()).c_str());
    return refused;
  });
  ASSERT_FALSE(nobody);
  // With no user.name anywhere, the library's own error is returned.
  EXPECT_EQ(nobody.error(), "config value 'user.name' was not found");
  nameless.set_identity();
  // "yesterday" is a date the library cannot parse, so the amend is refused and HEAD stays at
  // base.
  IdentityEnv undated(testing_support::EnvGuard::Vars{{"GIT_COMMITTER_DATE", "yesterday"}});
  const auto never = without_git([&] { return open_repo(nameless).amend_commit("When\n"); });
  ASSERT_FALSE(never);
  EXPECT_EQ(never.error(), "invalid date format: yesterday");
  EXPECT_EQ(nameless.rev_parse("HEAD"), head);
}

// head_message is nullopt on an unborn branch. Otherwise it is the full stored message, which here
// ends in a newline that the string passed to commit lacks.
TEST(HeadMessage, IsTheFullMessage) {
  IdentityRepo t;
  EXPECT_EQ(open_repo(t).head_message(), std::nullopt);
  t.write("a.txt", "one\n").commit("Subject line\n\nBody\nmore body");
  EXPECT_EQ(open_repo(t).head_message(), std::optional<std::string>("Subject line\n\nBody\nmore body\n"));
}

}  // namespace

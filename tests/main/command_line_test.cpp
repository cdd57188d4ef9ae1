/*
 * Tests the command-line parser and the built binary, which the tests run in --debug-graph mode on
 * temporary git repositories. The parser cases form a table read left to right. The binary tests
 * check the printed graph lines, the exit statuses 0, 1 and 101, how escape characters in
 * repository text are shown, the refusal of repositories owned by another user, and a closed
 * stdout. run_tarnwick returns the exit code and both output streams; TempRepo builds history by
 * running git.
 */
#include "main/command_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/env_guard.hpp"
#include "support/tarnwick_binary.hpp"
#include "support/temp_repo.hpp"

namespace {

using app::parse_command_line;
using testing_support::run_tarnwick;
using testing_support::TempRepo;

// limit is std::nullopt when -a or --all asks for no limit.
struct ParseCase {
  std::vector<std::string> args;
  std::string path;
  std::optional<std::uint64_t> limit;
  bool debug_graph = false;
};

// The defaults are path "." and limit 2000, and the last positional argument wins. -n always takes
// the next argument. A value that is not a plain unsigned number up to UINT64_MAX, after an
// optional +, leaves the earlier limit in place. The last case keeps 7 for this reason.
TEST(CommandLine, ReadsArgumentsLeftToRight) {
  const ParseCase cases[] = {
      {{}, ".", 2000},
      {{"a", "b"}, "b", 2000},
      {{"-n", "500", "-a"}, ".", std::nullopt},
      {{"-a", "-n", "500"}, ".", 500},
      {{"--all"}, ".", std::nullopt},
      {{"-n", "word"}, ".", 2000},  // consumed, never the path
      {{"-n"}, ".", 2000},
      {{"-n+25"}, ".", 25},
      {{"-n", "+25"}, ".", 25},
      {{"-n0"}, ".", 0},
      {{"-a", "-n0"}, ".", 0},
      {{"-n", "18446744073709551615"}, ".", UINT64_MAX},
      {{"-n", "18446744073709551616"}, ".", 2000},
      {{"-n", "99999999999999999999"}, ".", 2000},
      {{"-n", "+"}, ".", 2000},
      {{"-n", ""}, ".", 2000},
      {{"-n", "-5"}, ".", 2000},
      {{"-n", "1 2"}, ".", 2000},
      {{"-n", "12x"}, ".", 2000},
      {{"-n", "--debug-graph"}, ".", 2000, false},
      {{"-nx", "p"}, "p", 2000},
      {{"--debug-graph", "repo"}, "repo", 2000, true},
      {{"--help", "--version", "-", "--", "-x"}, ".", 2000},
      {{""}, "", 2000},
      {{"./-odd"}, "./-odd", 2000},
      {{"-n", "7", "p", "-n", "bad"}, "p", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto got = parse_command_line(c.args);
    EXPECT_EQ(got.path, c.path);
    EXPECT_EQ(got.limit, c.limit);
    EXPECT_EQ(got.debug_graph, c.debug_graph);
  }
}

// Builds a merge of a side branch into main. Each expected line is the graph glyphs, the
// seven-character id and the summary. The "\r\n" inside the message shows as a single space.
TEST(Binary, PrintsTheGraphAndExitsZero) {
  TempRepo t;
  const std::string a = t.write("f", "1").commit("first");
  t.git({"checkout", "-q", "-b", "side"});
  const std::string b = t.write("g", "1").commit("side work");
  t.git({"checkout", "-q", "main"});
  const std::string c = t.write("f", "2").commit("main work\r\nmore");
  t.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
  const std::string m = t.rev_parse("HEAD");

  auto r = run_tarnwick({"--debug-graph", t.path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string want = "●╮ " + m.substr(0, 7) + " merge side\n" +      //
                           "●│ " + c.substr(0, 7) + " main work more\n" +  //
                           "│● " + b.substr(0, 7) + " side work\n" +       //
                           "●╯ " + a.substr(0, 7) + " first\n";
  EXPECT_EQ(r.out, want);

  // No path is given here, so the default "." must resolve to the repository passed as the second
  // argument.
  r = run_tarnwick({"--debug-graph", "-n", "1"}, t.path());
  EXPECT_EQ(r.out, "●╮ " + m.substr(0, 7) + " merge side\n");
}

// An empty repository and -n0 both print nothing and exit 0.
TEST(Binary, EmptyLogPrintsNothing) {
  TempRepo t;
  auto r = run_tarnwick({"--debug-graph", t.path()});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  t.write("f", "1").commit("one");
  r = run_tarnwick({"--debug-graph", "-n0", t.path()});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

// Failing to open the repository gives status 1 and a message on stderr only. A refs file that
// cannot be read fails later, while the walk is set up, and gives 101.
TEST(Binary, ExitStatuses) {
  testing_support::TempDir d;
  auto r = run_tarnwick({"--debug-graph", d.path() + "/missing"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("Failed to open repository: ")) << r.err;
  EXPECT_TRUE(r.err.ends_with("\n"));
  EXPECT_EQ(r.out, "");

  r = run_tarnwick({"--debug-graph", ""});
  EXPECT_EQ(r.exit_code, 1);

  // The walk cannot be set up: status 101 with the set-up message.
  TempRepo t;
  t.write("f", "1").commit("one");
  // pack-refs moves the branch refs into packed-refs, so the line appended after it spoils the
  // list of refs that the walk reads.
  t.git({"pack-refs", "--all"});
  std::ofstream(t.file_path(".git/packed-refs"), std::ios::app) << "garbage line\n";
  r = run_tarnwick({"--debug-graph", t.path()});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_TRUE(r.err.starts_with("Failed to push branches: ")) << r.err;
}

// The middle commit's object is deleted. Under both -a and -n5 the newest commit is still printed,
// then the run fails with 1 and names the commit that could not be read.
TEST(Binary, AHistoryCutShortIsPrintedAndFails) {
  TempRepo t;
  t.write("f", "1").commit("first");
  t.write("f", "2").commit("second");
  const std::string c = t.write("f", "3").commit("third");
  const std::string b = t.rev_parse("HEAD~1");
  // Loose objects live under a directory named for the first two hex digits of the id, in a file
  // named by the rest.
  std::filesystem::remove(t.file_path(".git/objects/" + b.substr(0, 2) + "/" + b.substr(2)));
  for (const char* limit : {"-a", "-n5"}) {
    SCOPED_TRACE(limit);
    auto r = run_tarnwick({"--debug-graph", limit, t.path()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "● " + c.substr(0, 7) + " third\n");
    EXPECT_EQ(r.err, "history cut short: commit " + b.substr(0, 7) + " cannot be read\n");
  }
}

// A summary or a path can hold escape sequences (a window title, the clipboard); what the
// program writes outside the screen shows them instead of running them.
TEST(Binary, RepositoryTextIsFilteredOutsideTheScreen) {
  TempRepo t;
  const std::string a =
      t.write("f", "1").commit("title \x1b]0;pwned\x07 clip \x1b]52;c;ZXZpbA==\x07 \u202Eend");
  auto r = run_tarnwick({"--debug-graph", t.path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // ESC and BEL appear as their visible symbols, and U+202E becomes U+FFFD.
  EXPECT_EQ(r.out, "● " + a.substr(0, 7) + " title ␛]0;pwned␇ clip ␛]52;c;ZXZpbA==␇ \uFFFDend\n");

  testing_support::TempDir d;
  r = run_tarnwick({"--debug-graph", d.path() + "/missing\x1b]0;pwned\x07"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("Failed to open repository: ")) << r.err;
  // The error path is filtered in the same way: no raw ESC or BEL byte may reach stderr.
  EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << testing::PrintToString(r.err);
  EXPECT_NE(r.err.find("missing␛]0;pwned␇"), std::string::npos) << r.err;
}

// A repository another user owns is refused in git's own words, and the command of the hint is
// the one that lets the program open it. The directory named is the one the library checks: the
// work tree also when the path names its .git (git names the .git directory there).
TEST(Binary, ARepositoryOfAnotherUserIsToldAsGitTellsIt) {
  // Handing files to uid 65534 with chown needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a repository to another user needs root";
  testing_support::TempDir home;
  // Points git's global config at an empty home, so no safe.directory setting from the real user
  // applies.
  testing_support::EnvGuard env{{"HOME", home.path()}, {"XDG_CONFIG_HOME", home.path() + "/.config"}};
  TempRepo work;
  work.write("f", "1").commit("one");
  TempRepo bare(false);
  bare.git({"init", "-q", "--bare"});
  struct Case {
    TempRepo* repo;
    std::string suffix;
  };
  // The work tree, the same repository named through its .git, and a bare repository.
  const Case cases[] = {{&work, ""}, {&work, "/.git"}, {&bare, ""}};
  for (TempRepo* t : {&work, &bare}) {
    const auto chown = utils::run_process({"chown", "-R", "65534", t->path()});
    ASSERT_TRUE(chown && chown->success());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repo->path() + c.suffix);
    // Deleting this file removes the safe.directory entry that the previous case's hint command
    // wrote there.
    std::filesystem::remove(home.path() + "/.gitconfig");
    // git's words, from git itself in the directory the library checks.
    const auto git = c.repo->git_result({"status"});
    ASSERT_FALSE(git.success());
    ASSERT_TRUE(git.err.starts_with("fatal: detected dubious ownership")) << git.err;
    // The expected message is git's own stderr without its "fatal: " prefix.
    const std::string want = "Failed to open repository: " + git.err.substr(std::string("fatal: ").size());
    // Both the --debug-graph run and the interactive run refuse the repository with the same
    // message and print nothing on stdout.
    for (const auto& args : {std::vector<std::string>{"--debug-graph", c.repo->path() + c.suffix},
                             std::vector<std::string>{c.repo->path() + c.suffix}}) {
      auto r = run_tarnwick(args);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, want);
      EXPECT_EQ(r.out, "");
    }

    // The hint's command, as given.
    const auto tab = want.rfind('\t');
    ASSERT_NE(tab, std::string::npos) << want;
    std::istringstream words(want.substr(tab + 1));
    std::vector<std::string> command;
    for (std::string w; words >> w;) command.push_back(w);
    ASSERT_EQ(command.size(), 6u) << want;
    utils::ProcessOptions options;
    options.set_env = {{"HOME", home.path()}};
    const auto added = utils::run_process(command, options);
    ASSERT_TRUE(added && added->success());
    auto r = run_tarnwick({"--debug-graph", c.repo->path() + c.suffix});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// git's safe.directory given where the library does not look (the files
// named by GIT_CONFIG_GLOBAL and GIT_CONFIG_SYSTEM, the settings of git's
// command line, GIT_CONFIG_PARAMETERS as `git -c` sets it for an alias):
// the program opens a repository another user owns exactly where git does.
TEST(Binary, ARepositoryOfAnotherUserOpensWhereGitTrustsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a repository to another user needs root";
  testing_support::TempDir home;
  TempRepo t;
  const std::string id = t.write("f", "1").commit("one");
  const std::string want = "● " + id.substr(0, 7) + " one\n";
  const auto chown = utils::run_process({"chown", "-R", "65534", t.path()});
  ASSERT_TRUE(chown && chown->success());
  const std::string here = t.path(), elsewhere = home.path() + "/elsewhere";
  const std::string global = home.path() + "/global", system = home.path() + "/system";
  // Both files name the repository as a safe.directory; each case points git at one of them or at
  // neither.
  testing_support::write_file(global, "[safe]\n\tdirectory = " + here + "\n");
  testing_support::write_file(system, "[safe]\n\tdirectory = " + here + "\n");
  using Vars = testing_support::EnvGuard::Vars;
  struct Case {
    const char* name;
    Vars env;
    bool through_git_alias;
    bool trusted;
  };
  // The base variables set GIT_CONFIG_NOSYSTEM to "1", so the system file counts only in the case
  // that unsets it. "*" trusts every directory.
  const Case cases[] = {
      {"nothing", {}, false, false},
      {"GIT_CONFIG_GLOBAL", {{"GIT_CONFIG_GLOBAL", global}}, false, true},
      {"GIT_CONFIG_SYSTEM",
       {{"GIT_CONFIG_NOSYSTEM", std::nullopt}, {"GIT_CONFIG_SYSTEM", system}},
       false,
       true},
      {"GIT_CONFIG_NOSYSTEM over GIT_CONFIG_SYSTEM", {{"GIT_CONFIG_SYSTEM", system}}, false, false},
      {"GIT_CONFIG_COUNT",
       {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "safe.directory"}, {"GIT_CONFIG_VALUE_0", here}},
       false,
       true},
      {"GIT_CONFIG_COUNT, every directory",
       {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "safe.directory"}, {"GIT_CONFIG_VALUE_0", "*"}},
       false,
       true},
      {"GIT_CONFIG_COUNT, another directory",
       {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "safe.directory"}, {"GIT_CONFIG_VALUE_0", elsewhere}},
       false,
       false},
      {"git -c", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's variables come after these. The GIT_CONFIG_SYSTEM case relies on its unset of
    // GIT_CONFIG_NOSYSTEM taking effect over the "1" here.
    Vars vars = {{"HOME", home.path()},
                 {"XDG_CONFIG_HOME", home.path() + "/.config"},
                 {"GIT_CONFIG_NOSYSTEM", "1"},
                 {"GIT_CONFIG_GLOBAL", std::nullopt},
                 {"GIT_CONFIG_SYSTEM", std::nullopt},
                 {"GIT_CONFIG_COUNT", std::nullopt},
                 {"GIT_CONFIG_PARAMETERS", std::nullopt}};
    vars.insert(vars.end(), c.env.begin(), c.env.end());
    testing_support::EnvGuard env(vars);
    // git's answer in the same environment.
    utils::ProcessOptions in_repo;
    in_repo.cwd = here;
    // Without these variables git finds the repository from the working directory.
    in_repo.unset_env = {"GIT_DIR", "GIT_WORK_TREE"};
    std::vector<std::string> git_status{"git", "status", "--porcelain"};
    // The -c goes right after "git", as a command-line setting.
    if (c.through_git_alias) git_status.insert(git_status.begin() + 1, {"-c", "safe.directory=" + here});
    const auto git = utils::run_process(git_status, in_repo);
    ASSERT_TRUE(git);
    // Checks first that git itself trusts or refuses the repository as the case expects.
    ASSERT_EQ(git->success(), c.trusted) << git->err;

    utils::ProcessResult r;
    if (c.through_git_alias) {
      // Runs the binary as a shell alias of git, with the same -c setting passed to git.
      const auto run = utils::run_process(
          {"git", "-c", "safe.directory=" + here, "-c",
           "alias.tw=!'" + std::string(TARNWICK_BINARY) + "' --debug-graph '" + here + "'", "tw"});
      ASSERT_TRUE(run);
      r = *run;
    } else {
      r = run_tarnwick({"--debug-graph", here});
    }
    if (c.trusted) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, want);
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_TRUE(r.err.starts_with("Failed to open repository: detected dubious ownership")) << r.err;
    }
  }
}

// 20000 commits give enough output to fill the pipe once head has read one byte and exited.
// PIPESTATUS[0] is the binary's exit status, which must be 101, with the broken-pipe message on
// stderr.
TEST(Binary, ClosedPipeEndsWith101) {
  TempRepo t;
  // Enough output to outgrow the pipe after the reader has gone.
  std::string script;
  // Each fast-import commit goes on main with a committer time one second later than the last, and
  // "data 2" covers the two bytes "c\n".
  for (int i = 0; i < 20000; ++i)
    script += "commit refs/heads/main\ncommitter C <c@d> " + std::to_string(1700000000 + i) +
              " +0000\ndata 2\nc\n\n";
  t.git({"fast-import", "--quiet"}, script);
  auto piped = utils::run_process(
      {"bash", "-c", "\"$0\" -a --debug-graph \"$1\" | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}",
       TARNWICK_BINARY, t.path()});
  ASSERT_TRUE(piped);
  EXPECT_EQ(piped->out, "101\n");
  EXPECT_NE(piped->err.find("failed printing to stdout: Broken pipe (os error 32)"), std::string::npos)
      << piped->err;
}

}  // namespace

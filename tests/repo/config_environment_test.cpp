// git's configuration from its environment, which the library does not
// read: the settings of git's command line, and the files named in place of
// the usual ones, each checked against git's own reading.

#include "repo/config_environment.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "repo/repo.hpp"
#include "support/env_guard.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "utils/process.hpp"

namespace {

using repo::ConfigSetting;
using testing_support::EnvGuard;
using testing_support::TempRepo;

// The command line's settings as git lists them, or git's complaint.
std::expected<std::vector<ConfigSetting>, std::string> git_command_line_settings() {
  utils::ProcessOptions options;
  options.set_env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"LC_ALL", "C"}};
  options.unset_env = {"GIT_DIR", "GIT_WORK_TREE"};
  options.cwd = "/";
  auto run = utils::run_process({"git", "config", "-z", "--list", "--show-scope"}, options);
  if (!run) return std::unexpected(run.error());
  if (!run->success()) {
    const std::string first = run->err.substr(0, run->err.find('\n'));
    return std::unexpected(first.starts_with("error: ") ? first.substr(7) : first);
  }
  std::vector<ConfigSetting> settings;
  std::vector<std::string> fields;
  for (std::size_t start = 0, end; (end = run->out.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(run->out.substr(start, end - start));
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i] != "command") continue;
    const std::string& entry = fields[i + 1];
    const auto lf = entry.find('\n');
    if (lf == std::string::npos)
      settings.push_back({entry, std::nullopt});
    else
      settings.push_back({entry.substr(0, lf), entry.substr(lf + 1)});
  }
  return settings;
}

std::string shown(const std::expected<std::vector<ConfigSetting>, std::string>& settings) {
  if (!settings) return "error: " + settings.error();
  std::string out;
  for (const ConfigSetting& s : *settings) out += s.name + (s.value ? "=" + *s.value : "") + "\n";
  return out;
}

TEST(ConfigEnvironment, CommandLineSettingsAreReadAsGitReadsThem) {
  const std::optional<std::string> unset;
  struct Case {
    std::optional<std::string> count, key0, value0, key1, value1, parameters;
  };
  const Case cases[] = {
      // Sections and keys in any case, subsections as written.
      {"2", "Core.FileMode", "false", "Remote.Origin.URL", "x y", unset},
      {"0", unset, unset, unset, unset, unset},
      // As git writes them for `git -c`: a quote inside, a bare key, an empty value.
      {unset, unset, unset, unset, unset, "'a.B'='it'\\''s' 'flag.On' 'x.e'='' 'y.z'="},
      {unset, unset, unset, unset, unset, "'alias.p'=''\\!'echo \"$X\"'"},
      // The old form.
      {unset, unset, unset, unset, unset, "'a.b=c' 'd.E' ' spaced.key =v'"},
      // The count's first, then the parameters': the last one wins.
      {"1", "core.commentChar", ";", unset, unset, "'core.commentchar'='%'"},
      // What git refuses.
      {"x", unset, unset, unset, unset, unset},
      {"1", unset, unset, unset, unset, unset},
      {"1", "a.b", unset, unset, unset, unset},
      {"1", "nosection", "v", unset, unset, unset},
      {"1", "a.b.", "v", unset, unset, unset},
      {"1", "a.1b", "v", unset, unset, unset},
      {unset, unset, unset, unset, unset, "'a.b'='c''"},
      {unset, unset, unset, unset, unset, "a.b=c"},
      {unset, unset, unset, unset, unset, "'a.b'=c"},
  };
  for (const Case& c : cases) {
    EnvGuard env{{"GIT_CONFIG_COUNT", c.count},    {"GIT_CONFIG_KEY_0", c.key0},
                 {"GIT_CONFIG_VALUE_0", c.value0}, {"GIT_CONFIG_KEY_1", c.key1},
                 {"GIT_CONFIG_VALUE_1", c.value1}, {"GIT_CONFIG_PARAMETERS", c.parameters}};
    SCOPED_TRACE(testing::Message() << c.count.value_or("-") << " " << c.key0.value_or("-") << " "
                                    << c.parameters.value_or("-"));
    EXPECT_EQ(shown(repo::command_line_settings()), shown(git_command_line_settings()));
  }
}

// The paths of both lists.
std::set<std::string> listed(const repo::Repo& r) {
  std::set<std::string> paths;
  auto status = r.load_worktree_status(false);
  EXPECT_TRUE(status);
  if (!status) return paths;
  for (const auto* list : {&status->unstaged, &status->staged})
    for (const repo::WorktreeFile& f : *list) paths.insert(f.path);
  return paths;
}

// The paths git status lists.
std::set<std::string> git_listed(TempRepo& t) {
  utils::ProcessOptions options;
  options.cwd = t.path();
  options.unset_env = {"GIT_DIR", "GIT_WORK_TREE"};
  auto run = utils::run_process({"git", "status", "--porcelain", "-z"}, options);
  EXPECT_TRUE(run && run->success());
  std::set<std::string> paths;
  if (!run) return paths;
  for (std::size_t start = 0, end; (end = run->out.find('\0', start)) != std::string::npos; start = end + 1)
    paths.insert(run->out.substr(start + 3, end - start - 3));
  return paths;
}

// The settings the library reads follow git's environment as git's do: an
// executable bit is no change with core.fileMode off, untracked files are
// not listed with status.showUntrackedFiles=no, whichever place sets them.
TEST(ConfigEnvironment, TheLibrarysSettingsFollowGitsEnvironment) {
  testing_support::TempDir dir;
  const std::string no_filemode = dir.path() + "/no-filemode", no_untracked = dir.path() + "/no-untracked";
  testing_support::write_file(no_filemode, "[core]\n\tfileMode = false\n");
  testing_support::write_file(no_untracked, "[status]\n\tshowUntrackedFiles = no\n");
  const std::optional<std::string> unset;
  struct Case {
    const char* name;
    EnvGuard::Vars env;
    bool local_filemode;  // core.fileMode=true in the repository's own file, as git init writes it
    std::set<std::string> want;
  };
  const Case cases[] = {
      {"none", {}, true, {"run.sh", "u.txt"}},
      {"GIT_CONFIG_GLOBAL", {{"GIT_CONFIG_GLOBAL", no_filemode}}, false, {"u.txt"}},
      {"GIT_CONFIG_GLOBAL under the repository's own",
       {{"GIT_CONFIG_GLOBAL", no_filemode}},
       true,
       {"run.sh", "u.txt"}},
      {"GIT_CONFIG_SYSTEM",
       {{"GIT_CONFIG_NOSYSTEM", unset}, {"GIT_CONFIG_SYSTEM", no_untracked}},
       true,
       {"run.sh"}},
      {"GIT_CONFIG_NOSYSTEM over GIT_CONFIG_SYSTEM",
       {{"GIT_CONFIG_SYSTEM", no_untracked}},
       true,
       {"run.sh", "u.txt"}},
      {"GIT_CONFIG_COUNT",
       {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "core.fileMode"}, {"GIT_CONFIG_VALUE_0", "false"}},
       true,
       {"u.txt"}},
      {"GIT_CONFIG_PARAMETERS",
       {{"GIT_CONFIG_PARAMETERS", "'status.showuntrackedfiles'='no'"}},
       true,
       {"run.sh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    t.write("run.sh", "#!/bin/sh\n").commit("base");
    t.set_executable("run.sh", true);
    t.write("u.txt", "u\n");
    if (!c.local_filemode) t.git({"config", "--unset", "core.fileMode"});
    EnvGuard::Vars vars = {{"GIT_CONFIG_NOSYSTEM", "1"},
                           {"GIT_CONFIG_GLOBAL", "/dev/null"},
                           {"GIT_CONFIG_SYSTEM", unset},
                           {"GIT_CONFIG_COUNT", unset},
                           {"GIT_CONFIG_PARAMETERS", unset}};
    vars.insert(vars.end(), c.env.begin(), c.env.end());
    EnvGuard env(vars);
    EXPECT_EQ(git_listed(t), c.want);
    const repo::Repo r = testing_support::open_repo(t);
    EXPECT_EQ(listed(r), c.want);
    EXPECT_EQ(r.has_changes(), !c.want.empty());
  }
}

// What the program asks of git itself sees the command line's settings too.
TEST(ConfigEnvironment, GitRunsSeeTheCommandLinesSettings) {
  TempRepo t;
  t.write("f", "x\n").commit("one");
  const repo::Repo r = testing_support::open_repo(t);
  EnvGuard env{
      {"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "core.commentChar"}, {"GIT_CONFIG_VALUE_0", ";"}};
  EXPECT_EQ(r.comment_char_setting(), ";");
  EnvGuard later{{"GIT_CONFIG_PARAMETERS", "'core.commentchar'='%'"}};
  EXPECT_EQ(r.comment_char_setting(), "%");
}

}  // namespace

#pragma once
// The environment of the program's own git runs in the tests of the
// commands that make commits (revert, rebase, commit): an identity, and no
// configuration of the user running the tests.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/env_guard.hpp"
#include "support/temp_repo.hpp"
#include "utils/process.hpp"

namespace testing_support {

struct ProgramGitEnv {
  // The editor git would start, when it asks for one (unset: git's own choice).
  explicit ProgramGitEnv(std::optional<std::string> editor = std::nullopt)
      : editor_{{"GIT_EDITOR", std::move(editor)}} {}

 private:
  EnvGuard env_{{"GIT_CONFIG_GLOBAL", "/dev/null"},          {"GIT_CONFIG_NOSYSTEM", "1"},
                {"GIT_AUTHOR_NAME", "Program Author"},       {"GIT_AUTHOR_EMAIL", "program@example.com"},
                {"GIT_COMMITTER_NAME", "Program Committer"}, {"GIT_COMMITTER_EMAIL", "program@example.com"}};
  EnvGuard editor_;
};

// Who commits is git's to say: the program's git runs and the oracle's
// alike see this process's environment, here a HOME of the test's own (its
// .gitconfig as given), no system configuration and no identity from the
// variables, then what a case adds.
class IdentityEnv {
 public:
  explicit IdentityEnv(const EnvGuard::Vars& added = {}, const std::string& global_config = {})
      : env_(vars(home_.path(), added)) {
    write_file(home_.path() + "/.gitconfig", global_config);
  }
  const std::string& home() const { return home_.path(); }

 private:
  static EnvGuard::Vars vars(const std::string& home, const EnvGuard::Vars& added) {
    EnvGuard::Vars all = {{"HOME", home},
                          {"XDG_CONFIG_HOME", home + "/.config"},
                          {"GIT_CONFIG_GLOBAL", std::nullopt},
                          {"GIT_CONFIG_NOSYSTEM", "1"}};
    for (const char* name : {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_AUTHOR_DATE", "GIT_COMMITTER_NAME",
                             "GIT_COMMITTER_EMAIL", "GIT_COMMITTER_DATE", "EMAIL"})
      all.emplace_back(name, std::nullopt);
    all.insert(all.end(), added.begin(), added.end());
    return all;
  }

  TempDir home_;
  EnvGuard env_;
};

// git run in the directory as the program runs it: in this process's
// environment.
inline utils::ProcessResult git_as_the_program(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "git");
  utils::ProcessOptions options;
  options.cwd = dir;
  options.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"};
  auto ran = utils::run_process(args, options);
  EXPECT_TRUE(ran) << (ran ? "" : ran.error());
  return ran ? *ran : utils::ProcessResult{};
}

}  // namespace testing_support

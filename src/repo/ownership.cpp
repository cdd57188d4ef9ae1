#include "repo/ownership.hpp"

#include <git2.h>

#include <filesystem>

#include "repo/git_cli.hpp"
#include "repo/git_handle.hpp"
#include "utils/process.hpp"

namespace repo {

bool git_trusts_repository(const std::string& path) {
  utils::ProcessOptions options;
  options.cwd = path;
  // git finds the repository from where it runs, as the user's own does,
  // and checks its owner then; a git told where the repository is would
  // check nothing.
  const auto scrubbed = scrubbed_git_variables();
  options.unset_env.assign(scrubbed.begin(), scrubbed.end());
  options.set_env = {{"GIT_TERMINAL_PROMPT", "0"}, {"LC_ALL", "C"}};
  std::error_code ec;
  const std::filesystem::path above = std::filesystem::absolute(path, ec).lexically_normal().parent_path();
  if (!ec && !above.empty()) options.set_env.emplace_back("GIT_CEILING_DIRECTORIES", above.string());
  const auto run = utils::run_process({"git", "rev-parse", "--git-dir"}, options);
  return run && run->success();
}

void stop_library_owner_check() {
  ensure_libgit2();
  git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0);
}

}  // namespace repo

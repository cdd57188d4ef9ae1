// Whether a commit must go through git: libgit2 runs no hooks and signs
// nothing, and knows nothing of the operation a commit may end. And what
// the message starts from: the message git prepared, the comment
// character, the encoding.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "repo/git_cli.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "repo/state_files.hpp"

namespace repo {
namespace {

// The hooks git runs for a commit made with a message file.
constexpr std::array<std::string_view, 3> kCommitHooks = {"pre-commit", "prepare-commit-msg", "commit-msg"};

// core.hooksPath (~ expanded; relative to where git runs the commit), else
// the hooks folder of the common git directory, which linked work trees
// share.
std::string hooks_directory(git_repository* repo, git_config* config, const std::string& run_dir) {
  GitBuf configured;
  if (git_config_get_path(&configured.buf, config, "core.hooksPath") == 0) {
    std::string dir(configured.view());
    if (!dir.empty() && dir.front() != '/') dir = run_dir + "/" + dir;
    return dir;
  }
  git_error_clear();
  return std::string(git_repository_commondir(repo)) + "hooks";
}

}  // namespace

bool Repo::commit_needs_git() const {
  auto repo = open_repository(path);
  if (!repo) return false;
  const ConfigPtr config = config_snapshot(repo->get());
  if (!config) return false;
  if (config_true(config.get(), "commit.gpgsign")) return true;
  const std::string dir = hooks_directory(repo->get(), config.get(), git_place().run_dir());
  // git's own test: what it may execute is a hook, whatever kind of file.
  for (std::string_view hook : kCommitHooks)
    if (::access((dir + "/" + std::string(hook)).c_str(), X_OK) == 0) return true;
  return false;
}

bool Repo::commit_ends_operation() const {
  auto repo = open_repository(path);
  if (!repo) return false;
  return std::ranges::any_of(kStoppedOperationHeads,
                             [&](std::string_view file) { return state_file_exists(repo->get(), file); });
}

std::optional<std::string> Repo::prepared_commit_message() const {
  auto repo = open_repository(path);
  if (!repo) return std::nullopt;
  // As git commit reads them: a squash merge's SQUASH_MSG goes before
  // MERGE_MSG when both are there.
  auto merge = read_state_file(state_file_path(repo->get(), "MERGE_MSG"));
  auto squash = read_state_file(state_file_path(repo->get(), "SQUASH_MSG"));
  if (merge && squash) return *squash + *merge;
  return merge ? merge : squash;
}

std::string Repo::commit_encoding() const {
  auto value = run_git_output({"config", "--get", "i18n.commitEncoding"}, git_place());
  if (value) {
    if (value->ends_with('\n')) value->pop_back();
    return std::move(*value);
  }
  if (value.error().started) return "UTF-8";
  auto repo = open_repository(path);
  if (!repo) return "UTF-8";
  const ConfigPtr config = config_snapshot(repo->get());
  GitBuf setting;
  if (!config || git_config_get_string_buf(&setting.buf, config.get(), "i18n.commitEncoding") != 0) {
    git_error_clear();
    return "UTF-8";
  }
  return std::string(setting.view());
}

std::optional<std::string> Repo::comment_char_setting() const {
  // Asked of git: the library follows no include that depends on the
  // remotes, where a per-repository setting may live.
  auto value = run_git_output({"config", "--get", "core.commentChar"}, git_place());
  if (!value) return std::nullopt;
  if (value->ends_with('\n')) value->pop_back();
  return std::move(*value);
}

}  // namespace repo

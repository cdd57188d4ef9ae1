/*
 * Records the git-directory state the status lists depend on, so two loads can be compared with
 * ==. status_fingerprint opens its own repository handle, stamps the index, both configuration
 * files and three info/ files through item_stamp, and reads what HEAD names and what it resolves
 * to.
 */
#include "repo/status_fingerprint.hpp"

#include "repo/git_handle.hpp"
#include "repo/repo.hpp"

namespace repo {
namespace {

// A file of the repository's own (the index, the configuration, info/): its
// stamp, or that of nothing when the library cannot name it.
FileStamp item_stamp(git_repository* repo, git_repository_item_t item, const char* below = "") {
  GitBuf path;
  // A path the library cannot name gives an empty stamp rather than failing the whole fingerprint.
  if (git_repository_item_path(&path.buf, repo, item) != 0) {
    git_error_clear();
    return {};
  }
  return file_stamp(std::string(path.view()) + below, true);
}

}  // namespace

std::optional<StatusFingerprint> Repo::status_fingerprint() const {
  auto handle = open_repository(path);
  if (!handle) return std::nullopt;
  git_repository* repo = handle->get();
  StatusFingerprint print;
  print.index = item_stamp(repo, GIT_REPOSITORY_ITEM_INDEX);
  git_reference* head_raw = nullptr;
  if (git_reference_lookup(&head_raw, repo, "HEAD") == 0) {
    ReferencePtr head_ref(head_raw);
    // Only a symbolic HEAD has a target, so a detached one leaves head empty.
    if (const char* target = git_reference_symbolic_target(head_ref.get())) print.head = target;
  }
  git_oid id;
  // This fails on an unborn branch and leaves head_commit empty; the error is cleared either way.
  if (git_reference_name_to_id(&id, repo, "HEAD") == 0) print.head_commit = to_oid(&id);
  git_error_clear();
  print.config = item_stamp(repo, GIT_REPOSITORY_ITEM_CONFIG);
  print.worktree_config = item_stamp(repo, GIT_REPOSITORY_ITEM_GITDIR, "config.worktree");
  print.exclude = item_stamp(repo, GIT_REPOSITORY_ITEM_INFO, "exclude");
  print.attributes = item_stamp(repo, GIT_REPOSITORY_ITEM_INFO, "attributes");
  print.sparse_checkout = item_stamp(repo, GIT_REPOSITORY_ITEM_INFO, "sparse-checkout");
  return print;
}

}  // namespace repo

#include "repo/status_fingerprint.hpp"

#include <sys/stat.h>

#include "repo/git_handle.hpp"
#include "repo/repo.hpp"

namespace repo {
namespace {

FileStamp stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return FileStamp{true,
                   static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size),
                   st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                   st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

// A file of the repository's own (the index, the configuration, info/): its
// stamp, or that of nothing when the library cannot name it.
FileStamp item_stamp(git_repository* repo, git_repository_item_t item, const char* below = "") {
  GitBuf path;
  if (git_repository_item_path(&path.buf, repo, item) != 0) {
    git_error_clear();
    return {};
  }
  return stamp_of(std::string(path.view()) + below);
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
    if (const char* target = git_reference_symbolic_target(head_ref.get())) print.head = target;
  }
  git_oid id;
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

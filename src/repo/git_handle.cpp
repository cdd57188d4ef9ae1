#include "repo/git_handle.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "repo/config_environment.hpp"
#include "utils/text.hpp"

namespace repo {

void ensure_libgit2() {
  // Never shut down: worker threads may still be inside the library at exit.
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // Commits are read once per operation, so a cache of them only holds
    // memory: a whole log would keep every commit twice (raw and parsed)
    // until the repository closes, and then take long to free.
    git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_COMMIT, static_cast<std::size_t>(0));
    // git's own reads do not hash every object again either; on a long
    // walk the check costs a fifth of the time.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
  });
}

namespace {

// The system error whose description ends the library's message ("…: No
// space left on device"), and the length of that description.
std::optional<std::pair<int, std::size_t>> ending_os_error(std::string_view message) {
  for (int number = 1; number < 134; ++number) {
    char buf[256];
    const std::string_view text = strerror_r(number, buf, sizeof buf);
    if (text.empty() || text.starts_with("Unknown error")) continue;
    if (message.size() > text.size() + 2 && message.ends_with(text) &&
        message.substr(message.size() - text.size() - 2, 2) == ": ")
      return std::pair{number, text.size()};
  }
  return std::nullopt;
}

// The library ends a system error's text with ": " and the system's reason,
// but leaves the reason out where it cleared errno itself. Its lock does
// that when the lock file is already there, "failed to lock file '…' for
// writing: ", so that reason is said here, as git says it. A reason it
// gives gets its number, as every system error the program tells of.
std::string with_reason(std::string message) {
  if (message.ends_with(": ")) {
    if (message.starts_with("failed to lock file ")) return message + utils::os_error_text(EEXIST);
    message.resize(message.size() - 2);
    return message;
  }
  if (const auto ending = ending_os_error(message)) {
    const std::string reason = utils::os_error_text(ending->first);
    message.replace(message.size() - ending->second, ending->second, reason);
  }
  return message;
}

}  // namespace

std::string last_git_error(std::string_view fallback) {
  const git_error* e = git_error_last();
  if (e == nullptr || e->message == nullptr || e->message[0] == '\0') return std::string(fallback);
  return with_reason(e->message);
}

std::string failed_write_error(int saved_errno) {
  const git_error* e = git_error_last();
  if ((e == nullptr || e->message == nullptr || e->message[0] == '\0') && saved_errno != 0)
    return utils::os_error_text(saved_errno);
  return last_git_error();
}

std::string library_dir(const char* dir) {
  if (dir == nullptr) return {};
  std::string out(dir);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::expected<IndexPtr, std::string> open_index(git_repository* repo) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) return git_failure();
  return IndexPtr(raw);
}

bool config_true(git_config* config, const char* name, bool when_unset) {
  int value = 0;
  const int rc = git_config_get_bool(&value, config, name);
  if (rc != 0) {
    git_error_clear();
    return rc == GIT_ENOTFOUND && when_unset;
  }
  return value != 0;
}

ConfigPtr config_snapshot(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) != 0) {
    git_error_clear();
    return nullptr;
  }
  return ConfigPtr(raw);
}

namespace {

template <class Ptr, class Raw>
std::expected<Ptr, int> peel_head(git_repository* repo, git_object_t type) {
  git_reference* head_raw = nullptr;
  if (const int rc = git_repository_head(&head_raw, repo); rc != 0) return std::unexpected(rc);
  ReferencePtr head(head_raw);
  git_object* peeled = nullptr;
  if (const int rc = git_reference_peel(&peeled, head.get(), type); rc != 0) return std::unexpected(rc);
  return Ptr(reinterpret_cast<Raw*>(peeled));
}

}  // namespace

std::expected<CommitPtr, int> peel_head_commit(git_repository* repo) {
  return peel_head<CommitPtr, git_commit>(repo, GIT_OBJECT_COMMIT);
}

std::expected<TreePtr, int> peel_head_tree(git_repository* repo) {
  return peel_head<TreePtr, git_tree>(repo, GIT_OBJECT_TREE);
}

std::expected<RepoPtr, LibraryError> open_repository_coded(const std::string& path) {
  ensure_libgit2();
  git_repository* raw = nullptr;
  if (const int rc = git_repository_open(&raw, path.c_str()); rc != 0)
    return std::unexpected(LibraryError{rc, last_git_error()});
  RepoPtr repo(raw);
  // The settings git takes from its environment, which the library would
  // not see: every setting the program and the library read follows git.
  if (auto configured = read_configuration_as_git(repo.get()); !configured)
    return std::unexpected(LibraryError{GIT_ERROR, std::move(configured.error())});
  return repo;
}

std::expected<RepoPtr, std::string> open_repository(const std::string& path) {
  auto opened = open_repository_coded(path);
  if (!opened) return std::unexpected(std::move(opened.error().message));
  return std::move(*opened);
}

}  // namespace repo

/*
 * Finds which other work tree of a repository holds a branch by reading git's own files.
 * other_work_trees lists the main work tree, when the repository is not bare and it is not this
 * handle's, then the linked ones under the common directory's worktrees/. holds reads each tree's
 * HEAD, and for a detached HEAD its rebase and bisect state files. refuse_if_held_elsewhere turns
 * the first holder into git's refusal, unless HEAD here already points at the branch.
 */
#include "repo/work_trees.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <git2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "repo/git_handle.hpp"
#include "utils/fd.hpp"

namespace repo {
namespace {

constexpr std::string_view kHeads = "refs/heads/";

std::optional<std::string> read_file(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO found where a state file should be.
  const utils::Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) return std::nullopt;
  std::string text;
  if (!utils::read_all(file.fd, text)) return std::nullopt;
  return text;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A state file's branch as git's status reads it: trailing line feeds
// dropped, "refs/heads/" taken off; nothing for an empty file, and for a
// rebase of a detached HEAD.
std::optional<std::string> branch_in(const std::string& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  while (!text->empty() && text->back() == '\n') text->pop_back();
  if (text->empty() || *text == "detached HEAD") return std::nullopt;
  if (text->starts_with(kHeads)) text->erase(0, kHeads.size());
  return text;
}

struct WorkTree {
  std::string path;     // as git names it
  std::string git_dir;  // its own git directory, with a final "/"
};

bool holds(const WorkTree& tree, std::string_view branch_ref) {
  const auto head = read_file(tree.git_dir + "HEAD");
  if (!head) return false;
  std::string_view text = *head;
  // A symbolic HEAD matches when the text after "ref:", leading blanks and trailing line ends and
  // spaces trimmed, equals the full ref: "ref: refs/heads/main\n" matches "refs/heads/main".
  if (text.starts_with("ref:")) {
    text.remove_prefix(4);
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.remove_suffix(1);
    return text == branch_ref;
  }
  // Detached: a rebase or a bisection of the branch will bring HEAD back to it.
  const std::string_view wanted = branch_ref.substr(kHeads.size());
  std::optional<std::string> busy;
  // An applying marker in rebase-apply leaves busy unset, so that case counts as no rebase;
  // rebase-apply is checked before rebase-merge.
  if (exists(tree.git_dir + "rebase-apply")) {
    if (!exists(tree.git_dir + "rebase-apply/applying"))
      busy = branch_in(tree.git_dir + "rebase-apply/head-name");
  } else if (exists(tree.git_dir + "rebase-merge")) {
    busy = branch_in(tree.git_dir + "rebase-merge/head-name");
  }
  if (busy == wanted) return true;
  // A bisection counts only while BISECT_LOG exists, and then by the branch BISECT_START names.
  return exists(tree.git_dir + "BISECT_LOG") && branch_in(tree.git_dir + "BISECT_START") == wanted;
}

std::string real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

std::string with_slash(std::string dir) {
  if (!dir.ends_with('/')) dir += '/';
  return dir;
}

// git lists the main work tree first, then the linked ones in the order
// their directory gives them.
std::vector<WorkTree> other_work_trees(git_repository* repo) {
  std::vector<WorkTree> trees;
  const std::string common = with_slash(library_dir(git_repository_commondir(repo)));
  const std::string own = real_path(library_dir(git_repository_path(repo)));
  const ConfigPtr config = config_snapshot(repo);
  // The common and own directories are compared by real path, so a symlinked git directory still
  // counts as this handle's own.
  if (!config_true(config.get(), "core.bare") && real_path(common) != own) {
    std::string path = real_path(common);
    // A git directory "/w/repo/.git" names the work tree "/w/repo"; one without that ending is
    // named as it is.
    if (path.ends_with("/.git")) path.resize(path.size() - 5);
    trees.push_back({std::move(path), common});
  }
  const std::string linked = common + "worktrees/";
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(linked.c_str()));
  if (!dir) return trees;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string id = entry->d_name;
    if (id == "." || id == "..") continue;
    const std::string git_dir = linked + id + "/";
    // The linked tree this handle is opened in is skipped.
    if (real_path(linked + id) == own) continue;
    auto path = read_file(git_dir + "gitdir");
    if (!path) continue;
    // gitdir names the linked tree's .git path; trailing blanks and line ends are dropped, and an
    // empty one is skipped.
    while (!path->empty() && std::string_view(" \t\r\n").find(path->back()) != std::string_view::npos)
      path->pop_back();
    if (path->empty()) continue;
    if (path->ends_with("/.git")) path->resize(path->size() - 5);
    trees.push_back({std::move(*path), git_dir});
  }
  return trees;
}

}  // namespace

std::optional<std::string> work_tree_holding(git_repository* repo, std::string_view branch_ref) {
  // Only local branches can be held; this also guards the prefix removal in holds.
  if (!branch_ref.starts_with(kHeads)) return std::nullopt;
  for (const WorkTree& tree : other_work_trees(repo))
    if (holds(tree, branch_ref)) return tree.path;
  return std::nullopt;
}

std::expected<void, std::string> refuse_if_held_elsewhere(git_repository* repo, std::string_view branch_ref) {
  // Checking out the branch HEAD is on changes no other work tree.
  git_reference* head_raw = nullptr;
  if (git_reference_lookup(&head_raw, repo, "HEAD") == 0) {
    const ReferencePtr head(head_raw);
    const char* target = git_reference_symbolic_target(head.get());
    if (target != nullptr && branch_ref == target) return {};
  }
  // A failed lookup or a direct HEAD leaves the search to go on; the lookup's error is cleared so
  // it is not reported later.
  git_error_clear();
  const auto holder = work_tree_holding(repo, branch_ref);
  if (!holder) return {};
  // refs/heads/main held at /w/other gives "fatal: 'main' is already checked out at '/w/other'".
  return std::unexpected("fatal: '" + std::string(branch_ref.substr(kHeads.size())) +
                         "' is already checked out at '" + *holder + "'");
}

}  // namespace repo

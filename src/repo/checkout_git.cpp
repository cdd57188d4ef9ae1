#include "repo/checkout_git.hpp"

#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include "repo/checkout_plan.hpp"
#include "repo/file_stamp.hpp"
#include "repo/filter_drivers.hpp"
#include "repo/git_cli.hpp"
#include "repo/repo.hpp"
#include "repo/status_diff.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

// A path's own stamp: a link is not followed.
FileStamp stamp_of(const std::string& path) { return file_stamp(path, false); }

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The work tree and the index as they stood before git ran: enough to tell
// what a failed run wrote.
struct Before {
  std::map<std::string, FileStamp> files;  // the paths a put-back may write
  std::set<std::string> absent_dirs;       // directories above them that were not there
  FileStamp index;
};

Before take_stamps(git_repository* repo, const std::string& workdir, const std::vector<std::string>& paths) {
  Before before;
  for (const std::string& path : paths) {
    before.files[path] = stamp_of(workdir + path);
    for (std::string dir = parent_of(path); !dir.empty(); dir = parent_of(dir))
      if (!stamp_of(workdir + dir).exists) before.absent_dirs.insert(dir);
  }
  GitBuf index_path;
  if (git_repository_item_path(&index_path.buf, repo, GIT_REPOSITORY_ITEM_INDEX) == 0)
    before.index = stamp_of(std::string(index_path.view()));
  git_error_clear();
  return before;
}

bool index_rewritten(git_repository* repo, const Before& before) {
  GitBuf index_path;
  if (git_repository_item_path(&index_path.buf, repo, GIT_REPOSITORY_ITEM_INDEX) != 0) {
    git_error_clear();
    return true;  // cannot tell: put the entries back
  }
  return stamp_of(std::string(index_path.view())) != before.index;
}

// HEAD's versions through git, so that its filters and sparse patterns
// apply: files HEAD does not hold are removed first (with the directories
// made for them), then the others are checked out from HEAD's commit.
std::expected<void, std::string> write_head_versions(git_repository* repo, const std::string& workdir,
                                                     const GitPlace& place, git_tree* head,
                                                     const Before& before,
                                                     const std::vector<std::string>& paths) {
  std::vector<std::string> in_head;
  for (const std::string& path : paths) {
    git_tree_entry* entry = nullptr;
    if (git_tree_entry_bypath(&entry, head, path.c_str()) == 0) {
      git_tree_entry_free(entry);
      in_head.push_back(path);
      continue;
    }
    git_error_clear();
    if (::unlink((workdir + path).c_str()) != 0 && errno != ENOENT)
      return utils::os_failure("could not remove " + path + ": ", errno);
    for (std::string dir = parent_of(path); before.absent_dirs.contains(dir); dir = parent_of(dir))
      if (::rmdir((workdir + dir).c_str()) != 0) break;
  }
  if (in_head.empty()) return {};
  auto head_commit = peel_head_commit(repo);
  if (!head_commit) return std::unexpected(last_git_error());
  std::vector<std::string> args{"--literal-pathspecs", "checkout", "-q",
                                to_oid(git_commit_id(head_commit->get())).hex(), "--"};
  args.insert(args.end(), in_head.begin(), in_head.end());
  auto run = run_git(args, place);
  if (!run) return std::unexpected(std::move(run.error().message));
  return {};
}

// The library compares a filtered file's copy unfiltered and may take it
// for changed: such a file is the user's only when git sees it changed, or
// when its index entry is not HEAD's.
void refine_users(git_repository* repo, const GitPlace& place, git_tree* head, CheckoutPlan& plan,
                  std::stop_token stop) {
  const FilterDrivers drivers = FilterDrivers::read(repo);
  if (drivers.empty()) return;
  std::vector<std::string> filtered;
  for (const SavedEntry& saved : plan.index) {
    if (!saved.entry || !plan.users.contains(saved.path) || !drivers.driver_for(repo, saved.path)) continue;
    git_tree_entry* raw = nullptr;
    if (git_tree_entry_bypath(&raw, head, saved.path.c_str()) != 0) continue;
    const bool as_in_head = git_oid_equal(git_tree_entry_id(raw), &saved.entry->id) != 0 &&
                            git_tree_entry_filemode(raw) == static_cast<git_filemode_t>(saved.entry->mode);
    git_tree_entry_free(raw);
    if (as_in_head) filtered.push_back(saved.path);
  }
  git_error_clear();
  if (filtered.empty()) return;
  const auto changed = git_worktree_changes(place, filtered, std::move(stop));
  if (!changed) return;
  for (const std::string& path : filtered)
    if (!changed->contains(path)) plan.users.erase(path);
}

// The library's refusal while another program holds HEAD's lock: git takes
// it last, after writing the files, and would leave them written.
std::expected<void, std::string> refuse_if_head_locked(git_repository* repo) {
  git_transaction* raw = nullptr;
  if (git_transaction_new(&raw, repo) != 0) return git_failure();
  TransactionPtr holding(raw);
  if (git_transaction_lock_ref(holding.get(), "HEAD") != 0) return git_failure();
  return {};
}

}  // namespace

bool checkout_needs_git(git_repository* repo, git_commit* target) {
  if (sparse_checkout_on(repo)) return true;
  // git-lfs configures its driver for every repository of the machine: only
  // the files the checkout writes count.
  const FilterDrivers drivers = FilterDrivers::read(repo);
  if (drivers.empty()) return false;
  TreePtr head = head_tree(repo);
  git_tree* target_raw = nullptr;
  if (!head || git_commit_tree(&target_raw, target) != 0) return true;  // git decides
  TreePtr target_tree(target_raw);
  git_diff* raw = nullptr;
  if (git_diff_tree_to_tree(&raw, repo, head.get(), target_tree.get(), nullptr) != 0) return true;
  DiffPtr diff(raw);
  for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    for (const char* p : {delta->old_file.path, delta->new_file.path}) {
      const std::string_view path = p ? p : "";
      // Changed attributes may give any file a driver.
      if (path == ".gitattributes" || path.ends_with("/.gitattributes")) return true;
      if (drivers.driver_for(repo, std::string(path))) return true;
    }
  }
  return false;
}

std::expected<void, std::string> checkout_with_git(git_repository* repo, git_commit* target,
                                                   const std::optional<std::string>& branch,
                                                   std::stop_token stop) {
  // git would read such a name as an option.
  if (branch && branch->starts_with('-')) return std::unexpected("invalid branch name '" + *branch + "'");
  const char* workdir_raw = git_repository_workdir(repo);
  if (workdir_raw == nullptr) return std::unexpected(std::string("cannot check out in a bare repository"));
  const std::string workdir = workdir_raw;
  if (auto unlocked = refuse_if_head_locked(repo); !unlocked) return unlocked;
  TreePtr head = head_tree(repo);
  if (!head) return git_failure();
  git_tree* target_raw = nullptr;
  if (git_commit_tree(&target_raw, target) != 0) return git_failure();
  TreePtr target_tree(target_raw);
  auto plan = plan_checkout(repo, head.get(), target_tree.get());
  if (!plan) return git_failure();
  const GitPlace place = GitPlace::of(repo);
  refine_users(repo, place, head.get(), *plan, stop);
  if (stop.stop_requested()) return std::unexpected(std::string("stopped"));
  const HeadState head_before = Repo::get_head(repo);
  const Before before = take_stamps(repo, workdir, paths_to_put_back(repo, head.get(), *plan));

  std::vector<std::string> args{"checkout", "-q"};
  if (branch) {
    args.insert(args.end(), {"--no-guess", *branch});
  } else {
    args.insert(args.end(), {"--detach", to_oid(git_commit_id(target)).hex()});
  }
  args.emplace_back("--");
  auto run = run_git(args, place, {}, std::move(stop));
  if (run) return {};
  // git ran the post-checkout hook after a checkout that stands: its
  // status is the hook's.
  if (Repo::get_head(repo) != head_before) return {};
  if (run.error().stopped) return std::unexpected(std::move(run.error().message));
  std::vector<std::string> written;
  for (const auto& [path, stamp] : before.files)
    if (stamp_of(workdir + path) != stamp) written.push_back(path);
  const bool index_written = index_rewritten(repo, before);
  if (written.empty() && !index_written) return std::unexpected(std::move(run.error().message));
  auto back = put_back(repo, *plan, written, index_written, [&](const std::vector<std::string>& paths) {
    return write_head_versions(repo, workdir, place, head.get(), before, paths);
  });
  return std::unexpected(checkout_failure(std::move(run.error().message), back));
}

}  // namespace repo

/*
 * Records, before a checkout starts, which paths it will change, which of those hold something of
 * the user's, and their index entries; after a failed checkout it uses that record to put things
 * back. plan_checkout compares HEAD's tree (from head_tree) with the target's tree, asks status
 * about exactly those paths and copies their index entries. paths_to_put_back picks the paths a
 * writer must restore. put_back runs that writer, then restores the saved entries under the index
 * lock.
 */
#include "repo/checkout_plan.hpp"

#include <sys/stat.h>

#include <string_view>

#include "repo/locked_index.hpp"

namespace repo {
namespace {

using TreeBuilderPtr = GitPtr<git_treebuilder, git_treebuilder_free>;

// Joins the step's name with the library's last error, for example "could not read the index:
// <message>", so it must be called straight after the call that failed.
std::unexpected<std::string> step_failed(std::string_view step) {
  return std::unexpected(std::string(step) + ": " + last_git_error());
}

}  // namespace

TreePtr head_tree(git_repository* repo) {
  if (auto head = peel_head_tree(repo)) return std::move(*head);
  // A failed peel counts as unborn only when the library answers 1; an error, or a born HEAD that
  // cannot be peeled, gives nullptr.
  if (git_repository_head_unborn(repo) != 1) return nullptr;
  git_treebuilder* builder_raw = nullptr;
  // An unborn HEAD gets an empty builder. Writing it stores the empty tree object, so the diff has
  // a real tree to compare against.
  if (git_treebuilder_new(&builder_raw, repo, nullptr) != 0) return nullptr;
  TreeBuilderPtr builder(builder_raw);
  git_oid empty;
  git_tree* tree = nullptr;
  if (git_treebuilder_write(&empty, builder.get()) != 0 || git_tree_lookup(&tree, repo, &empty) != 0)
    return nullptr;
  return TreePtr(tree);
}

std::optional<CheckoutPlan> plan_checkout(git_repository* repo, git_tree* head, git_tree* target) {
  CheckoutPlan plan;
  git_diff* diff_raw = nullptr;
  if (git_diff_tree_to_tree(&diff_raw, repo, head, target, nullptr) != 0) return std::nullopt;
  DiffPtr diff(diff_raw);
  for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    // Each delta gives one path: the new side's path, or the old side's path when the new side has
    // none.
    plan.paths.emplace_back(delta->new_file.path ? delta->new_file.path : delta->old_file.path);
  }
  // When the trees do not differ, neither status nor the index is read, and users and index stay
  // empty.
  if (plan.paths.empty()) return plan;

  git_status_options status;
  git_status_options_init(&status, GIT_STATUS_OPTIONS_VERSION);
  status.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  // Untracked and ignored files are listed file by file. The plan's paths are matched literally,
  // not as patterns.
  status.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                 GIT_STATUS_OPT_INCLUDE_IGNORED | GIT_STATUS_OPT_RECURSE_IGNORED_DIRS |
                 GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH | GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  PathArray paths(plan.paths);
  status.pathspec = paths.strarray();
  git_status_list* list_raw = nullptr;
  if (git_status_list_new(&list_raw, repo, &status) != 0) return std::nullopt;
  StatusListPtr list(list_raw);
  // These are views into plan.paths. They stay valid because that vector does not grow after this
  // point.
  std::unordered_set<std::string_view> planned(plan.paths.begin(), plan.paths.end());
  for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i) {
    const git_status_entry* e = git_status_byindex(list.get(), i);
    for (const git_diff_delta* d : {e->head_to_index, e->index_to_workdir}) {
      if (d == nullptr) continue;
      for (const char* p : {d->old_file.path, d->new_file.path}) {
        // A file of the user's where the trees have a file marks that path;
        // one below it (a directory in a file's place) marks it too.
        std::string_view path = p ? p : "";
        if (path.ends_with('/')) path.remove_suffix(1);
        // Walks up from the reported path. With "a/b" planned and "a/b/c/d.txt" untracked, it
        // tries "a/b/c/d.txt", then "a/b/c", then "a/b", marks "a/b" and stops.
        for (;;) {
          if (planned.contains(path)) {
            plan.users.emplace(path);
            break;
          }
          const auto slash = path.rfind('/');
          if (slash == std::string_view::npos) break;
          path = path.substr(0, slash);
        }
      }
    }
  }

  git_index* index_raw = nullptr;
  if (git_repository_index(&index_raw, repo) != 0) return std::nullopt;
  IndexPtr index(index_raw);
  const char* workdir = git_repository_workdir(repo);
  for (const std::string& path : plan.paths) {
    if (workdir != nullptr) {
      struct stat st {};
      // lstat does not follow a symlink, so only a real directory marks the path. A bare
      // repository has no work tree to look at.
      if (::lstat((std::string(workdir) + path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        plan.users.insert(path);
    }
    SavedEntry saved{path, std::nullopt};
    // Only the stage-0 entry is kept. The copy's path pointer points into this index, which is
    // freed on return; put_back replaces it with saved.path.
    if (const git_index_entry* e = git_index_get_bypath(index.get(), path.c_str(), 0)) saved.entry = *e;
    plan.index.push_back(std::move(saved));
  }
  return plan;
}

std::vector<std::string> paths_to_put_back(git_repository* repo, git_tree* head, const CheckoutPlan& plan) {
  const char* workdir = git_repository_workdir(repo);
  std::vector<std::string> paths;
  for (const std::string& path : plan.paths) {
    // A path that holds the user's work is never written, whatever the checkout did there.
    if (plan.users.contains(path)) continue;
    // Nothing there and nothing in HEAD: nothing to put back.
    git_tree_entry* in_head = nullptr;
    const bool head_has = git_tree_entry_bypath(&in_head, head, path.c_str()) == 0;
    git_tree_entry_free(in_head);
    struct stat st {};
    if (!head_has && (workdir == nullptr || ::lstat((std::string(workdir) + path).c_str(), &st) != 0))
      continue;
    paths.push_back(path);
  }
  // Looking up a path that HEAD lacks leaves a library error set. It is cleared so that a later,
  // unrelated failure does not report it.
  git_error_clear();
  return paths;
}

std::expected<void, std::string> put_back(git_repository* repo, const CheckoutPlan& plan,
                                          const std::vector<std::string>& paths, bool index_written,
                                          const HeadVersionWriter& write_head_versions) {
  git_index* index_raw = nullptr;
  if (git_repository_index(&index_raw, repo) != 0) return step_failed("could not open the index");
  IndexPtr index(index_raw);
  // What the failed checkout changed in memory is not what is on disk.
  if (git_index_read(index.get(), 1) != 0) return step_failed("could not read the index");
  if (!paths.empty()) {
    if (auto written = write_head_versions(paths); !written) return written;
  }
  // If the checkout never wrote the index, there are no index entries to restore.
  if (!index_written) return {};
  index.reset();
  // Read again under the lock: the writer may have written the index itself.
  auto locked = LockedIndex::take(repo);
  if (!locked) return std::unexpected("could not read the index: " + locked.error());
  // An entry the plan saved is put back as it was. For a path the plan had no entry for, any
  // stage-0 entry the checkout added is removed.
  for (const SavedEntry& saved : plan.index) {
    if (saved.entry) {
      git_index_entry e = *saved.entry;
      e.path = saved.path.c_str();
      if (git_index_add(locked->get(), &e) != 0) return step_failed("could not restore " + saved.path);
    } else if (git_index_get_bypath(locked->get(), saved.path.c_str(), 0) != nullptr &&
               git_index_remove(locked->get(), saved.path.c_str(), 0) != 0) {
      return step_failed("could not remove " + saved.path);
    }
  }
  if (auto written = locked->commit(); !written)
    return std::unexpected("could not write the index: " + written.error());
  return {};
}

// When the put-back succeeded, the checkout's error is returned unchanged. Otherwise only the
// put-back's error is returned, with a prefix.
std::string checkout_failure(std::string checkout_error, const std::expected<void, std::string>& put_back) {
  if (put_back) return checkout_error;
  return "checkout failed, and the work tree could not be put back: " + put_back.error();
}

}  // namespace repo

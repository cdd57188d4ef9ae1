/*
 * Applies the shared change rules to the library's deltas, index entries and config, and gives the
 * status request and git command that feed the change lists, so each caller decides the same way.
 */
#include "repo/change_rules.hpp"

#include "repo/filter_drivers.hpp"

namespace repo {

std::optional<std::string_view> change_path(const git_diff_delta& delta) {
  const char* p = delta.new_file.path ? delta.new_file.path : delta.old_file.path;
  if (p == nullptr || *p == '\0') return std::nullopt;
  return std::string_view(p);
}

bool is_change(const git_diff_delta& delta) {
  // A delta is kept when either side it has is not a submodule; e.g. an added submodule (ADDED,
  // new mode COMMIT) fails both clauses and is dropped.
  const bool kept = (delta.status != GIT_DELTA_ADDED && delta.old_file.mode != GIT_FILEMODE_COMMIT) ||
                    (delta.status != GIT_DELTA_DELETED && delta.new_file.mode != GIT_FILEMODE_COMMIT);
  return kept && change_path(delta).has_value();
}

bool lists_untracked_files(git_repository* repo) {
  const ConfigPtr config = config_snapshot(repo);
  const char* value = nullptr;
  // A missing snapshot or an unset key both mean listing; the error is cleared so a later
  // last_git_error does not report it.
  if (!config || git_config_get_string(&value, config.get(), "status.showUntrackedFiles") != 0) {
    git_error_clear();
    return true;
  }
  return std::string_view(value) != "no";
}

bool skips_worktree(git_index* index, const char* path) {
  // Only the stage-0 entry is read, so a conflicted path never counts as skip-worktree.
  const git_index_entry* entry = git_index_get_bypath(index, path, 0);
  return entry != nullptr && (entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0;
}

WorktreeSide worktree_side(git_repository* repo, git_index* index, const FilterDrivers& drivers,
                           const char* path) {
  // Skip-worktree wins over a filter driver, so such a path never goes to git.
  if (skips_worktree(index, path)) return WorktreeSide::Unchanged;
  if (drivers.driver_for(repo, path)) return WorktreeSide::AskGit;
  return WorktreeSide::Changed;
}

git_status_options change_status_options(bool untracked) {
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.flags = GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  if (untracked) options.flags |= GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  return options;
}

std::vector<std::string> untracked_listing_command() {
  return {"ls-files", "-z", "--others", "--exclude-standard"};
}

bool is_listed_name(std::string_view path) { return !path.empty(); }

}  // namespace repo

#pragma once
// What counts as a change to stage. The staging view's lists, the look for
// changes that decides the first view, the hotkey panel's looks and git's
// listing of the untracked files all go by these rules, so that no view can
// show a change another one denies. Internal to the repository layer.
//
// A change is listed under its path's own bytes: a name that is not UTF-8 is
// drawn with U+FFFD where it cannot be read, but every write names the file
// as git does, so nothing git would commit stays hidden.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repo/git_handle.hpp"

namespace repo {

class FilterDrivers;

// The path a delta is listed under: the new side's, else the old side's,
// byte for byte; nothing when it has neither or an empty one.
std::optional<std::string_view> change_path(const git_diff_delta& delta);

// Whether a delta of the index against HEAD, or of the work tree against
// the index, is a change at all: one with a path, and not a submodule on
// every side it has (submodules are never staged here).
bool is_change(const git_diff_delta& delta);

// Whether the status lists untracked files: not when status.showUntrackedFiles
// is "no" (git takes no other spelling of it).
bool lists_untracked_files(git_repository* repo);

// Whether git leaves the path's work-tree side alone: its index entry has
// the skip-worktree bit, as a sparse checkout sets it on the files outside
// its patterns. The library takes such a file that is not on disk for
// deleted.
bool skips_worktree(git_index* index, const char* path);

// What the work-tree side of a tracked path that the library reports
// changed amounts to.
enum class WorktreeSide {
  Unchanged,  // git leaves it alone (skip-worktree)
  Changed,
  // Behind an outside filter driver: the library compares the work-tree copy
  // unfiltered, so only git can tell whether it changed.
  AskGit,
};
WorktreeSide worktree_side(git_repository* repo, git_index* index, const FilterDrivers& drivers,
                           const char* path);

// The status request of the lists and the looks: index and work tree
// compared, no renames, ignored files and submodules left out; the
// untracked files, every one of them, only when asked.
git_status_options change_status_options(bool untracked);

// git's listing of the untracked files, not ignored, as `git status -uall`
// lists them: NUL-separated paths, sorted by their bytes.
std::vector<std::string> untracked_listing_command();
// Whether a path of that listing is one to list: any that names a file.
bool is_listed_name(std::string_view path);

}  // namespace repo

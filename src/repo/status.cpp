// The status lists of the staging view: which files changed in the work tree
// and in the index, as git lists them, a conflicted file with its sections.
// Every other file is listed unread: its hunks are read while the screen
// shows it (status_read.cpp), so that a load costs what listing costs. Where
// git cannot list them, the library lists them alike.

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

#include "repo/change_rules.hpp"
#include "repo/conflict_markers.hpp"
#include "repo/filter_drivers.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "repo/status_diff.hpp"
#include "repo/status_split.hpp"
#include "repo/worktree_file.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

constexpr unsigned kWorktreeBits = GIT_STATUS_WT_NEW | GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_DELETED |
                                   GIT_STATUS_WT_TYPECHANGE | GIT_STATUS_WT_RENAMED;
constexpr unsigned kIndexBits = GIT_STATUS_INDEX_NEW | GIT_STATUS_INDEX_MODIFIED | GIT_STATUS_INDEX_DELETED |
                                GIT_STATUS_INDEX_RENAMED | GIT_STATUS_INDEX_TYPECHANGE;

// The status list, restricted to exactly these paths when given (never an
// empty list: no pathspec at all means every path); without untracked files
// when they are listed otherwise, or not at all.
StatusListPtr read_status(git_repository* repo, const std::vector<std::string>* paths, bool untracked) {
  git_status_options options = change_status_options(untracked);
  std::optional<PathArray> specs;
  if (paths != nullptr) {
    specs.emplace(*paths);
    options.flags |= GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
    options.pathspec = specs->strarray();
  }
  git_status_list* raw = nullptr;
  if (git_status_list_new(&raw, repo, &options) != 0) return nullptr;
  return StatusListPtr(raw);
}

// The entry's path, byte for byte; nothing for an entry without one.
std::optional<std::string> entry_path(const git_status_entry& entry) {
  for (const git_diff_delta* delta : {entry.index_to_workdir, entry.head_to_index}) {
    if (delta == nullptr) continue;
    if (auto p = change_path(*delta)) return std::string(*p);
  }
  return std::nullopt;
}

ChangeKind worktree_kind(unsigned status) {
  if (status & GIT_STATUS_WT_NEW) return ChangeKind::Untracked;
  if (status & GIT_STATUS_WT_MODIFIED) return ChangeKind::Modified;
  if (status & GIT_STATUS_WT_DELETED) return ChangeKind::Deleted;
  if (status & GIT_STATUS_WT_RENAMED) return ChangeKind::Renamed;
  return ChangeKind::TypeChange;
}

ChangeKind index_kind(unsigned status) {
  if (status & GIT_STATUS_INDEX_NEW) return ChangeKind::Added;
  if (status & GIT_STATUS_INDEX_MODIFIED) return ChangeKind::Modified;
  if (status & GIT_STATUS_INDEX_DELETED) return ChangeKind::Deleted;
  if (status & GIT_STATUS_INDEX_RENAMED) return ChangeKind::Renamed;
  return ChangeKind::TypeChange;
}

ChangeKind delta_kind(git_delta_t status) {
  switch (status) {
    case GIT_DELTA_ADDED:
      return ChangeKind::Added;
    case GIT_DELTA_DELETED:
      return ChangeKind::Deleted;
    case GIT_DELTA_RENAMED:
      return ChangeKind::Renamed;
    case GIT_DELTA_TYPECHANGE:
      return ChangeKind::TypeChange;
    default:
      return ChangeKind::Modified;
  }
}

void sort_by_path(std::vector<WorktreeFile>& files) {
  // std::string compares as unsigned bytes: "B" before "a", "a/b" before "ab".
  const auto by_path = [](const WorktreeFile& a, const WorktreeFile& b) { return a.path < b.path; };
  // Mostly two sorted runs, the library's entries and git's untracked files:
  // merged rather than sorted afresh.
  const auto middle = std::is_sorted_until(files.begin(), files.end(), by_path);
  if (std::is_sorted(middle, files.end(), by_path))
    std::inplace_merge(files.begin(), middle, files.end(), by_path);
  else
    std::stable_sort(files.begin(), files.end(), by_path);
}

// An entry whose hunks are read when it is shown.
WorktreeFile unread(std::string path, ChangeKind kind) {
  WorktreeFile file;
  file.path = std::move(path);
  file.kind = kind;
  file.unread = true;
  return file;
}

// A conflicted file with the sections its markers hold now.
WorktreeFile conflicted(const Repo& r, git_repository* repo, const std::string& path) {
  WorktreeFile file;
  file.path = path;
  file.kind = ChangeKind::Conflicted;
  if (auto text = read_worktree_entry(r.workdir_path(path)); text && utils::is_valid_utf8(*text))
    file.conflict_sections = parse_conflict_sections(*text, conflict_marker_size(repo, path),
                                                     [&] { return conflict_stages(repo, path); });
  file.additions = file.conflict_sections.size();
  return file;
}

// The side of git's listing as a kind: an intent-to-add file is new in the
// work tree, on the index side an added one.
ChangeKind letter_kind(char letter) {
  switch (letter) {
    case 'A':
    case 'C':
      return ChangeKind::Added;
    case 'D':
      return ChangeKind::Deleted;
    case 'T':
      return ChangeKind::TypeChange;
    case 'R':
      return ChangeKind::Renamed;
    default:
      return ChangeKind::Modified;
  }
}

// The lists as git lists them, unsorted; in amend mode without the staged
// list. Absent when git cannot list them.
std::optional<WorktreeStatus> list_with_git(const Repo& r, git_repository* repo, bool amend,
                                            std::stop_token stop) {
  auto changes = list_changes_with_git(r.git_place(), lists_untracked_files(repo), stop);
  if (!changes) return std::nullopt;
  WorktreeStatus status;
  for (ListedChange& change : *changes) {
    switch (change.kind) {
      case ListedChange::Kind::Conflicted:
        status.unstaged.push_back(conflicted(r, repo, change.path));
        continue;
      case ListedChange::Kind::Untracked:
        status.unstaged.push_back(unread(std::move(change.path), ChangeKind::Untracked));
        continue;
      case ListedChange::Kind::Tracked:
        break;
    }
    if (change.worktree != '.') status.unstaged.push_back(unread(change.path, letter_kind(change.worktree)));
    if (!amend && change.staged != '.')
      status.staged.push_back(unread(change.path, letter_kind(change.staged)));
  }
  return status;
}

// The entries of the status list (of these paths only, when given), unread
// and unsorted; in amend mode without the staged list; without untracked
// files unless asked. Absent when the status list cannot be read.
std::optional<WorktreeStatus> collect_status(const Repo& r, git_repository* repo,
                                             const FilterDrivers& drivers,
                                             const std::vector<std::string>* paths, bool amend,
                                             bool untracked) {
  if (paths != nullptr && paths->empty()) return WorktreeStatus{};
  auto list = read_status(repo, paths, untracked && lists_untracked_files(repo));
  if (!list) return std::nullopt;
  // Loaded by the status list.
  git_index* index_raw = nullptr;
  if (git_repository_index(&index_raw, repo) != 0) return std::nullopt;
  const IndexPtr index(index_raw);

  WorktreeStatus status;
  std::vector<std::string> filtered;
  const std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    if (entry == nullptr) continue;
    auto file_path = entry_path(*entry);
    if (!file_path) continue;
    const unsigned bits = entry->status;

    if (bits & GIT_STATUS_CONFLICTED) {
      status.unstaged.push_back(conflicted(r, repo, *file_path));
      continue;
    }

    if (bits & GIT_STATUS_WT_NEW) {
      status.unstaged.push_back(unread(*file_path, ChangeKind::Untracked));
    } else if (bits & kWorktreeBits) {
      switch (worktree_side(repo, index.get(), drivers, file_path->c_str())) {
        case WorktreeSide::Unchanged:
          break;
        case WorktreeSide::AskGit:
          filtered.push_back(*file_path);
          [[fallthrough]];
        case WorktreeSide::Changed:
          status.unstaged.push_back(unread(*file_path, worktree_kind(bits)));
          break;
      }
    }

    if (!amend && (bits & kIndexBits)) status.staged.push_back(unread(*file_path, index_kind(bits)));
  }
  // A file behind a filter driver that git sees unchanged (the library
  // compares the work-tree copy unfiltered) leaves the list; when git
  // cannot tell, it stays.
  if (auto changed = filtered.empty() ? std::nullopt : git_worktree_changes(r.git_place(), filtered))
    std::erase_if(status.unstaged, [&](const WorktreeFile& f) {
      return std::ranges::binary_search(filtered, f.path) && !changed->contains(f.path);
    });
  return status;
}

void append(std::vector<WorktreeFile>& to, std::vector<WorktreeFile>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The parts of the split read side by side, each with a repository handle of
// its own (the calling thread's part uses the caller's), then whatever the
// index holds outside them. Unsorted like collect_status; absent when a part
// fails or the split misses an index entry.
std::optional<WorktreeStatus> collect_status_split(const Repo& r, git_repository* repo,
                                                   const FilterDrivers& drivers, const StatusSplit& split,
                                                   bool amend, bool untracked) {
  std::vector<std::optional<WorktreeStatus>> results(split.parts.size());
  run_parts(r.path, repo, split.parts.size(), [&](std::size_t part, git_repository* handle) {
    if (handle != nullptr)
      results[part] = collect_status(r, handle, drivers, &split.parts[part], amend, untracked);
  });

  WorktreeStatus status;
  for (auto& result : results) {
    if (!result) return std::nullopt;
    append(status.unstaged, result->unstaged);
    append(status.staged, result->staged);
  }
  // The first part's status list loaded the index into this handle.
  const auto outside = paths_outside_split(repo, split);
  if (!outside) return std::nullopt;
  auto rest = collect_status(r, repo, drivers, &*outside, amend, untracked);
  if (!rest) return std::nullopt;
  append(status.unstaged, rest->unstaged);
  append(status.staged, rest->staged);
  return status;
}

// The whole tree's entries, read in parts when the index is large.
std::optional<WorktreeStatus> collect_all(const Repo& r, git_repository* repo, const FilterDrivers& drivers,
                                          bool amend, bool untracked) {
  if (const std::size_t parts = status_parts_for(repo); parts > 1) {
    if (auto split = split_status_paths(repo, parts)) {
      if (auto status = collect_status_split(r, repo, drivers, *split, amend, untracked)) return status;
    }
  }
  return collect_status(r, repo, drivers, nullptr, amend, untracked);
}

WorktreeStatus finish(git_repository* repo, WorktreeStatus status, bool amend) {
  sort_by_path(status.unstaged);
  sort_by_path(status.staged);
  if (amend) status.staged = Repo::load_amend_staged_files(repo);
  return status;
}

}  // namespace

std::expected<WorktreeStatus, std::string> Repo::load_worktree_status(bool amend,
                                                                      std::stop_token stop) const {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  git_repository* repo = handle->get();
  // Nothing to list: the status list fails there too.
  if (git_repository_is_bare(repo))
    return std::unexpected("this operation is not allowed against bare repositories");
  auto status = list_with_git(*this, repo, amend, stop);
  if (!status && stop.stop_requested()) return std::unexpected("stopped");
  if (!status) {
    status = collect_all(*this, repo, FilterDrivers::read(repo), amend, true);
    if (!status) return std::unexpected(last_git_error("the status cannot be read"));
  }
  return finish(repo, std::move(*status), amend);
}

std::expected<WorktreeStatus, std::string> load_worktree_status_with_library(const Repo& r, bool amend) {
  auto handle = open_repository(r.path);
  if (!handle) return std::unexpected(handle.error());
  git_repository* repo = handle->get();
  auto status = collect_all(r, repo, FilterDrivers::read(repo), amend, true);
  if (!status) return std::unexpected(last_git_error("the status cannot be read"));
  return finish(repo, std::move(*status), amend);
}

std::optional<WorktreeStatus> load_worktree_status_split(const Repo& r, bool amend, std::size_t parts) {
  auto handle = open_repository(r.path);
  if (!handle) return std::nullopt;
  git_repository* repo = handle->get();
  auto split = split_status_paths(repo, parts);
  if (!split) return std::nullopt;
  auto status = collect_status_split(r, repo, FilterDrivers::read(repo), *split, amend, true);
  if (!status) return std::nullopt;
  return finish(repo, std::move(*status), amend);
}

std::vector<WorktreeFile> Repo::load_amend_staged_files(git_repository* repo) {
  StagedBase base = find_staged_base(repo, true);
  if (!base.found || !base.tree) return {};
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  // One delta per path: without this a type change comes as a deletion and
  // an addition of the same path, and the file would be listed twice.
  options.flags = GIT_DIFF_INCLUDE_TYPECHANGE;
  git_diff* raw = nullptr;
  if (git_diff_tree_to_index(&raw, repo, base.tree.get(), nullptr, &options) != 0) return {};
  DiffPtr diff(raw);

  std::vector<WorktreeFile> files;
  const std::size_t count = git_diff_num_deltas(diff.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    const auto named = delta == nullptr ? std::nullopt : change_path(*delta);
    if (named) files.push_back(unread(std::string(*named), delta_kind(delta->status)));
  }
  sort_by_path(files);
  return files;
}

}  // namespace repo

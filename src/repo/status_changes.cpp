// Whether the work tree or the index has changed at all: what git lists, or
// without git the two diffs the status list is made of, with its flags,
// stopped at the first delta that counts as a change (change_rules.hpp).

#include <atomic>
#include <optional>

#include "repo/change_rules.hpp"
#include "repo/filter_drivers.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "repo/status_diff.hpp"
#include "repo/status_split.hpp"

namespace repo {
namespace {

enum class Change { None, Found, Failed };

struct Search {
  std::atomic<bool>* found_anywhere;  // shared by the parts of a split
  git_repository* repo;
  git_index* index;
  const FilterDrivers* drivers;
  bool found = false;
  bool worktree = false;  // in the diff of the work tree against the index
  // Files behind an outside filter driver that the library takes as
  // changed, comparing their copies unfiltered: git is asked about them
  // when nothing else has changed.
  std::vector<std::string> filtered;
};

int stop_at_listed(const git_diff*, const git_diff_delta* delta, const char*, void* payload) {
  if (delta == nullptr || !is_change(*delta)) return 1;  // left out, go on
  auto& search = *static_cast<Search*>(payload);
  if (search.worktree && delta->status != GIT_DELTA_UNTRACKED) {
    const std::string p(*change_path(*delta));
    switch (worktree_side(search.repo, search.index, *search.drivers, p.c_str())) {
      case WorktreeSide::Unchanged:
        return 1;
      case WorktreeSide::AskGit:
        search.filtered.push_back(p);
        return 1;
      case WorktreeSide::Changed:
        break;
    }
  }
  search.found = true;
  search.found_anywhere->store(true, std::memory_order_relaxed);
  return -1;
}

// Another part has found one: nothing left to learn here.
int stop_when_found(const git_diff*, const char*, const char*, void* payload) {
  return static_cast<Search*>(payload)->found_anywhere->load(std::memory_order_relaxed) ? -1 : 0;
}

// The first change among these paths (all paths when null; never an empty
// list), untracked files only when asked. A diff stopped because another
// part found a change counts as None. Filtered files the library takes as
// changed are added to `filtered` and do not count. A failure leaves the
// library's message in `error`, when given.
Change first_change(git_repository* repo, const FilterDrivers& drivers, const std::vector<std::string>* paths,
                    bool untracked, std::atomic<bool>& found_anywhere, std::vector<std::string>& filtered,
                    std::string* error = nullptr) {
  const auto failed = [&] {
    if (error != nullptr) *error = last_git_error();
    git_error_clear();
    return Change::Failed;
  };
  // What makes the status list fail makes this fail: a bare repository, an
  // unreadable index, a HEAD that is there but cannot be read.
  if (git_repository_is_bare(repo)) return Change::Failed;
  git_index* index_raw = nullptr;
  if (git_repository_index(&index_raw, repo) != 0) return failed();
  IndexPtr index(index_raw);
  // As the status list reads HEAD: missing or unborn, the empty tree.
  TreePtr head;
  if (auto tree = peel_head_tree(repo)) {
    head = std::move(*tree);
  } else {
    if (tree.error() != GIT_ENOTFOUND && tree.error() != GIT_EUNBORNBRANCH) return failed();
    git_error_clear();
  }

  Search search{&found_anywhere, repo, index.get(), &drivers, false, false, {}};
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags = GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_IGNORE_SUBMODULES;
  if (untracked && lists_untracked_files(repo))
    options.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
  std::optional<PathArray> specs;
  if (paths != nullptr) {
    specs.emplace(*paths);
    options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    options.pathspec = specs->strarray();
  }
  options.notify_cb = stop_at_listed;
  options.progress_cb = stop_when_found;
  options.payload = &search;
  // The index against HEAD first: it costs little once the index is read.
  for (const bool staged : {true, false}) {
    search.worktree = !staged;
    git_diff* raw = nullptr;
    const int code = staged ? git_diff_tree_to_index(&raw, repo, head.get(), index.get(), &options)
                            : git_diff_index_to_workdir(&raw, repo, index.get(), &options);
    DiffPtr diff(raw);
    filtered.insert(filtered.end(), search.filtered.begin(), search.filtered.end());
    search.filtered.clear();
    if (search.found || found_anywhere.load(std::memory_order_relaxed)) {
      if (code != 0) git_error_clear();
      return search.found ? Change::Found : Change::None;
    }
    if (code != 0) return failed();
  }
  return Change::None;
}

// The parts searched side by side, then whatever the index holds outside
// them; absent when the split misses an index entry or a part fails without
// any change found.
std::optional<bool> search_split(const Repo& r, git_repository* repo, const FilterDrivers& drivers,
                                 const StatusSplit& split, bool untracked) {
  std::atomic<bool> found{false};
  std::vector<Change> results(split.parts.size(), Change::Failed);
  std::vector<std::vector<std::string>> filtered(split.parts.size());
  run_parts(r.path, repo, split.parts.size(), [&](std::size_t part, git_repository* handle) {
    if (handle != nullptr)
      results[part] = first_change(handle, drivers, &split.parts[part], untracked, found, filtered[part]);
  });
  if (found.load()) return true;
  for (const Change c : results)
    if (c != Change::None) return std::nullopt;
  std::vector<std::string> all;
  for (auto& part : filtered) all.insert(all.end(), part.begin(), part.end());
  // The first part's search loaded the index into this handle.
  const auto outside = paths_outside_split(repo, split);
  if (!outside) return std::nullopt;
  if (!outside->empty()) {
    const Change rest = first_change(repo, drivers, &*outside, untracked, found, all);
    if (rest == Change::Failed) return std::nullopt;
    if (rest == Change::Found) return true;
  }
  return git_sees_worktree_change(r.git_place(), all);
}

// A change among the tracked files (and, when asked, the untracked ones),
// in parts when the index is large.
std::expected<bool, std::string> search(const Repo& r, git_repository* repo, const FilterDrivers& drivers,
                                        bool untracked) {
  if (const std::size_t parts = status_parts_for(repo); parts > 1) {
    if (auto split = split_status_paths(repo, parts)) {
      if (auto found = search_split(r, repo, drivers, *split, untracked)) return *found;
    }
  }
  std::atomic<bool> found{false};
  std::vector<std::string> filtered;
  std::string error;
  const Change change = first_change(repo, drivers, nullptr, untracked, found, filtered, &error);
  if (change == Change::Failed) return std::unexpected(std::move(error));
  return change == Change::Found || git_sees_worktree_change(r.git_place(), filtered);
}

}  // namespace

bool Repo::has_changes(std::stop_token stop) const {
  return look_for_changes(std::move(stop)).value_or(false);
}

std::expected<bool, std::string> Repo::look_for_changes(std::stop_token stop) const {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  git_repository* repo = handle->get();
  // No work tree, nothing to stage.
  if (git_repository_is_bare(repo)) return false;
  // What the lists would hold, as git lists them.
  if (auto changes = list_changes_with_git(git_place(), lists_untracked_files(repo), stop))
    return !changes->empty();
  // A look no one waits for any more is not made again without git.
  if (stop.stop_requested()) return std::unexpected(std::string("stopped"));
  // Without git the library looks, stopping at the first change: the
  // tracked files first, then the untracked ones.
  const FilterDrivers drivers = FilterDrivers::read(repo);
  auto tracked = search(*this, repo, drivers, false);
  if (!tracked || *tracked || !lists_untracked_files(repo)) return tracked;
  return search(*this, repo, drivers, true);
}

std::optional<bool> has_changes_split(const Repo& r, std::size_t parts) {
  auto handle = open_repository(r.path);
  if (!handle) return std::nullopt;
  auto split = split_status_paths(handle->get(), parts);
  if (!split) return std::nullopt;
  return search_split(r, handle->get(), FilterDrivers::read(handle->get()), *split, true);
}

}  // namespace repo

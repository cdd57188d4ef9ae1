// Reading the files of the lists that the screen shows: the lists hold every
// file unread, and only the handful shown is read, whatever the tree's size.

#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include "repo/filter_drivers.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "repo/status_diff.hpp"

namespace repo {
namespace {

// The paths of one kind of read, with where each result goes.
struct Batch {
  std::vector<std::string> paths;
  std::vector<std::size_t> slots;
  void add(const std::string& path, std::size_t slot) {
    paths.push_back(path);
    slots.push_back(slot);
  }
};

void deliver(std::vector<Repo::DiffHunks>& out, const Batch& batch, std::optional<HunksByPath> read) {
  if (!read) return;
  for (std::size_t i = 0; i < batch.paths.size(); ++i) {
    auto it = read->find(batch.paths[i]);
    if (it != read->end()) out[batch.slots[i]] = it->second;
  }
}

// The reads, with a handle whose index is read already or not.
std::expected<std::vector<Repo::DiffHunks>, std::string> read_with(const Repo& r, git_repository* repo,
                                                                   const std::vector<Repo::FileToRead>& files,
                                                                   bool amend, std::stop_token stop) {
  std::vector<Repo::DiffHunks> out(files.size());
  Batch worktree, filtered, staged;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Repo::FileToRead& file = files[i];
    if (file.staged)
      staged.add(file.path, i);
    else if (file.kind == ChangeKind::Untracked)
      out[i] = r.load_untracked_file_as_diff(file.path);
    else if (file.kind != ChangeKind::Conflicted)
      worktree.add(file.path, i);
  }
  if (worktree.paths.empty() && staged.paths.empty()) return out;

  // Every diff below needs the index: one the library cannot read (a split
  // or sparse index, a damaged one) is said, not taken for no changes.
  git_index* index_raw = nullptr;
  if (git_repository_index(&index_raw, repo) != 0) return std::unexpected(last_git_error());
  IndexPtr index(index_raw);

  if (!worktree.paths.empty()) {
    const FilterDrivers drivers = FilterDrivers::read(repo);
    Batch plain;
    for (std::size_t i = 0; i < worktree.paths.size(); ++i)
      (drivers.driver_for(repo, worktree.paths[i]) ? filtered : plain)
          .add(worktree.paths[i], worktree.slots[i]);
    deliver(out, plain, worktree_hunks_by_path(repo, plain.paths));
    // Behind a filter driver the library compares the copy unfiltered: git
    // shows the change.
    if (!filtered.paths.empty() && !stop.stop_requested())
      deliver(out, filtered, git_worktree_hunks(r.git_place(), filtered.paths, stop));
  }
  if (!staged.paths.empty()) {
    // Without a readable HEAD staged files stand without hunks.
    StagedBase base = find_staged_base(repo, amend);
    if (base.found) deliver(out, staged, staged_hunks_by_path(repo, base.tree.get(), staged.paths));
  }
  return out;
}

}  // namespace

std::expected<std::vector<Repo::DiffHunks>, std::string> Repo::read_files(
    const std::vector<FileToRead>& files, bool amend, std::stop_token stop) const {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  return read_with(*this, handle->get(), files, amend, stop);
}

std::expected<Repo::ListsRead, std::string> Repo::load_and_read(bool amend, const PickFiles& pick,
                                                                std::stop_token stop) const {
  // The index, which every read of a tracked file needs, is read while git
  // lists the changes: on a large tree it costs nearly as much.
  std::optional<RepoPtr> handle;
  {
    std::jthread preload;
    const auto read_index = [&] {
      auto opened = open_repository(path);
      if (!opened) return;
      git_index* index = nullptr;
      // Kept by the handle; a failure is said again by the reads.
      if (git_repository_index(&index, opened->get()) == 0) git_index_free(index);
      git_error_clear();
      handle = std::move(*opened);
    };
    try {
      preload = std::jthread(read_index);
    } catch (const std::system_error&) {
      read_index();
    }
    auto status = load_worktree_status(amend, stop);
    preload.join();
    if (!status) return std::unexpected(std::move(status.error()));
    ListsRead out{std::move(*status), {}, {}};
    out.files = pick(out.status);
    if (!handle) {
      auto opened = open_repository(path);
      if (!opened) return std::unexpected(opened.error());
      handle = std::move(*opened);
    }
    auto read = read_with(*this, handle->get(), out.files, amend, stop);
    if (!read) return std::unexpected(std::move(read.error()));
    out.reads = std::move(*read);
    return out;
  }
}

void Repo::fill_file(WorktreeFile& file, DiffHunks read, bool staged) {
  (staged ? file.staged_hunks : file.unstaged_hunks) = std::move(read.hunks);
  file.additions = read.additions;
  file.deletions = read.deletions;
  file.unread = false;
}

void Repo::forget_file(WorktreeFile& file) {
  if (file.unread || file.kind == ChangeKind::Conflicted) return;
  // Swapped out, not cleared: the lines' memory goes back now.
  std::vector<Hunk>().swap(file.unstaged_hunks);
  std::vector<Hunk>().swap(file.staged_hunks);
  file.additions = 0;
  file.deletions = 0;
  file.unread = true;
}

}  // namespace repo

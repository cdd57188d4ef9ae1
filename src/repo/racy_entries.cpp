#include "repo/racy_entries.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "repo/filter_drivers.hpp"
#include "repo/worktree_write.hpp"

namespace repo {
namespace {

constexpr unsigned kLinkMode = 0120000;

bool is_file_mode(unsigned mode) { return mode == 0100644 || mode == 0100755; }

// Entries git would read the file of, were the index written now: a work
// tree file of the entry's own, recorded in the index's second or later.
// An entry already smudged needs nothing more.
bool may_be_racy(const git_index_entry& entry, std::uint32_t index_second) {
  if (GIT_INDEX_ENTRY_STAGE(&entry) != 0 || entry.file_size == 0) return false;
  if ((entry.flags_extended & (GIT_INDEX_ENTRY_INTENT_TO_ADD | GIT_INDEX_ENTRY_SKIP_WORKTREE)) != 0)
    return false;
  if (!is_file_mode(entry.mode) && entry.mode != kLinkMode) return false;
  return static_cast<std::uint32_t>(entry.mtime.seconds) >= index_second;
}

// Recorded by this run from the file as it stands: the library marks the
// entries it has just made, and the file has not been touched since.
bool recorded_from(const git_index_entry& entry, const struct stat& st) {
  return (entry.flags_extended & GIT_INDEX_ENTRY_UPTODATE) != 0 &&
         entry.mtime.nanoseconds == static_cast<std::uint32_t>(st.st_mtim.tv_nsec) &&
         entry.ctime.seconds == static_cast<std::int32_t>(st.st_ctim.tv_sec) &&
         entry.ctime.nanoseconds == static_cast<std::uint32_t>(st.st_ctim.tv_nsec) &&
         entry.ino == static_cast<std::uint32_t>(st.st_ino);
}

// The id of a link's target as a blob.
std::optional<git_oid> link_id(const std::string& full, const struct stat& st) {
  std::vector<char> target(static_cast<std::size_t>(st.st_size) + 1);
  const ssize_t n = ::readlink(full.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  git_oid id;
  if (git_odb_hash(&id, target.data(), static_cast<std::size_t>(n), GIT_OBJECT_BLOB) != 0)
    return std::nullopt;
  return id;
}

// The id git would give the work-tree file, through the repository's
// conversions; none when it cannot be told. A file without links holds a
// link's target (core.symlinks off) as it is.
std::optional<git_oid> file_id(git_repository* repo, const std::string& full, const char* path, bool link) {
  git_oid id;
  if (git_repository_hashfile(&id, repo, full.c_str(), GIT_OBJECT_BLOB, link ? "" : path) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  return id;
}

// Whether the entry can stay as it is: git sees its file changed without
// reading it (gone, another kind of file, another size or second), or the
// file still holds the entry's content.
bool stays(git_repository* repo, const std::string& workdir, const git_index_entry& entry,
           std::optional<FilterDrivers>& drivers) {
  auto full = checked_worktree_path(workdir, entry.path);
  struct stat st {};
  if (!full || ::lstat(full->c_str(), &st) != 0) return true;
  if (static_cast<std::uint32_t>(st.st_size) != entry.file_size ||
      static_cast<std::uint32_t>(st.st_mtim.tv_sec) != static_cast<std::uint32_t>(entry.mtime.seconds))
    return true;
  if (recorded_from(entry, st)) return true;
  const bool link = entry.mode == kLinkMode;
  std::optional<git_oid> id;
  if (link && S_ISLNK(st.st_mode)) {
    id = link_id(*full, st);
  } else if (S_ISREG(st.st_mode)) {
    // Only git can run a filter driver: its file is taken as changed.
    if (!link) {
      if (!drivers) drivers = FilterDrivers::read(repo);
      if (!drivers->empty() && drivers->driver_for(repo, entry.path)) return false;
    }
    id = file_id(repo, *full, entry.path, link);
  } else {
    return true;
  }
  return id && git_oid_equal(&*id, &entry.id) != 0;
}

}  // namespace

std::uint32_t index_file_second(const std::string& index_path) {
  struct stat st {};
  if (::stat(index_path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint32_t>(st.st_mtim.tv_sec);
}

void smudge_racily_clean_entries(git_repository* repo, git_index* index, std::uint32_t index_second) {
  const char* workdir = git_repository_workdir(repo);
  if (index_second == 0 || workdir == nullptr) return;
  std::optional<FilterDrivers> drivers;  // read for the first file that needs them
  for (std::size_t i = 0, n = git_index_entrycount(index); i < n; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index, i);
    if (entry == nullptr || !may_be_racy(*entry, index_second) || stays(repo, workdir, *entry, drivers))
      continue;
    // In place, as the library smudges its own racy entries: adding the
    // entry again would look for its object, which a partial clone may not
    // hold.
    const_cast<git_index_entry*>(entry)->file_size = 0;
  }
}

}  // namespace repo

// Staging, unstaging and discarding whole files and single hunks. Hunks are
// applied to the bytes of the index or work-tree version, so whatever lies
// outside the hunk (CRs, invalid UTF-8, a missing final line feed) stays as
// it was, and every index entry keeps its mode.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "repo/file_stamp.hpp"
#include "repo/filter_drivers.hpp"
#include "repo/git_cli.hpp"
#include "repo/git_handle.hpp"
#include "repo/hunk_apply.hpp"
#include "repo/hunks_from_bytes.hpp"
#include "repo/line_endings.hpp"
#include "repo/locked_index.hpp"
#include "repo/repo.hpp"
#include "repo/status_diff.hpp"
#include "repo/worktree_write.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

using TreeEntryPtr = GitPtr<git_tree_entry, git_tree_entry_free>;

constexpr unsigned kRegularMode = 0100644;
constexpr unsigned kExecutableMode = 0100755;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kTypeChanged = "file type changed; act on the whole file";
constexpr std::string_view kNotUtf8 = "file is not valid UTF-8";
constexpr std::string_view kFiltered = "file has a filter driver; act on the whole file";

// A directory, FIFO or device where a file should be.
std::unexpected<std::string> unreadable(const WorktreeEntry& entry) {
  return utils::os_failure("failed to read file: ", S_ISDIR(entry.mode) ? EISDIR : EINVAL);
}

enum class FileType { Regular, Link, Other };

FileType type_of_mode(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return FileType::Regular;
    case S_IFLNK:
      return FileType::Link;
    default:
      return FileType::Other;
  }
}

std::optional<FileType> type_of_entry(const WorktreeEntry& entry) {
  switch (entry.kind) {
    case EntryKind::Regular:
      return FileType::Regular;
    case EntryKind::Link:
      return FileType::Link;
    case EntryKind::Other:
      return FileType::Other;
    case EntryKind::Missing:
      break;
  }
  return std::nullopt;
}

// A blob's bytes and the mode it is recorded with.
struct StoredFile {
  std::string bytes;
  unsigned mode = kRegularMode;
};

std::expected<std::string, std::string> blob_bytes(git_repository* repo, const git_oid* id) {
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo, id) != 0) return git_failure();
  BlobPtr blob(raw);
  const auto* data = static_cast<const char*>(git_blob_rawcontent(blob.get()));
  return std::string(data, static_cast<std::size_t>(git_blob_rawsize(blob.get())));
}

// The path's stage-0 entry; absent when the index has none.
std::expected<std::optional<StoredFile>, std::string> index_file(git_repository* repo, git_index* index,
                                                                 const std::string& path) {
  const git_index_entry* entry = git_index_get_bypath(index, path.c_str(), 0);
  if (entry == nullptr) return std::optional<StoredFile>();
  auto bytes = blob_bytes(repo, &entry->id);
  if (!bytes) return std::unexpected(bytes.error());
  return StoredFile{std::move(*bytes), entry->mode};
}

// The commit the staged changes are measured from: HEAD's, or in amend mode
// HEAD's first parent; none on an unborn branch, where they are measured
// from the empty tree. The library's message when there is none to amend
// (an unborn branch or a root commit in amend mode).
std::expected<std::optional<CommitPtr>, std::string> staged_base_commit(git_repository* repo, bool amend) {
  if (!amend && git_repository_head_unborn(repo) == 1) return std::optional<CommitPtr>();
  auto head = peel_head_commit(repo);
  if (!head) return git_failure();
  if (!amend) return std::optional<CommitPtr>(std::move(*head));
  git_commit* parent = nullptr;
  if (git_commit_parent(&parent, head->get(), 0) != 0) return git_failure();
  return std::optional<CommitPtr>(CommitPtr(parent));
}

// The path's entry in the commit's tree; absent when the tree holds no file
// there. A directory at the path is no file of it.
std::expected<std::optional<StoredFile>, std::string> file_in_commit(git_repository* repo, git_commit* commit,
                                                                     const std::string& path) {
  git_tree* tree_raw = nullptr;
  if (git_commit_tree(&tree_raw, commit) != 0) return git_failure();
  TreePtr tree(tree_raw);
  git_tree_entry* entry_raw = nullptr;
  if (const int rc = git_tree_entry_bypath(&entry_raw, tree.get(), path.c_str()); rc != 0) {
    if (rc != GIT_ENOTFOUND) return git_failure();
    git_error_clear();
    return std::optional<StoredFile>();
  }
  TreeEntryPtr entry(entry_raw);
  const git_object_t type = git_tree_entry_type(entry.get());
  if (type == GIT_OBJECT_TREE) return std::optional<StoredFile>();
  if (type != GIT_OBJECT_BLOB) return StoredFile{{}, git_tree_entry_filemode(entry.get())};
  auto bytes = blob_bytes(repo, git_tree_entry_id(entry.get()));
  if (!bytes) return std::unexpected(bytes.error());
  return StoredFile{std::move(*bytes), git_tree_entry_filemode(entry.get())};
}

// The work-tree entry of the path; a path whose parent is gone, or is no
// longer a directory, names a missing entry, as git sees it.
std::expected<WorktreeEntry, int> worktree_entry(const std::string& workdir, const std::string& path) {
  auto full = checked_worktree_path(workdir, path);
  if (!full) {
    if (full.error() == ENOENT || full.error() == ENOTDIR) return WorktreeEntry{};
    return std::unexpected(full.error());
  }
  return read_worktree_entry_at(*full);
}

// Lines that the diff decoded lossily come with U+FFFD in them; writing
// them would replace the bytes the user has.
bool writes_replacement_character(const Hunk& hunk) {
  for (const auto& line : hunk.lines)
    if (line.origin == '+' && line.content.find(kReplacementCharacter) != std::string::npos) return true;
  return false;
}

// An entry written without looking at the work tree. Its stat data, the
// size included, stays 0 as git leaves it for such entries: a recorded size
// that differs from the file's (a CRLF or keyword-expanded copy) would have
// git and the library take the file as changed without ever reading it.
std::expected<void, std::string> add_unstatted_entry(git_index* index, const std::string& path,
                                                     const git_oid& id, unsigned mode) {
  git_index_entry entry{};
  entry.mode = mode;
  entry.id = id;
  entry.path = path.c_str();
  // A file a sparse checkout leaves out stays out, as git reset leaves it.
  if (const git_index_entry* old = git_index_get_bypath(index, path.c_str(), 0))
    entry.flags_extended = old->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE;
  if (git_index_add(index, &entry) != 0) return git_failure();
  return {};
}

std::expected<void, std::string> add_index_entry(git_repository* repo, git_index* index,
                                                 const std::string& path, std::string_view bytes,
                                                 unsigned mode) {
  git_oid id;
  if (git_blob_create_from_buffer(&id, repo, bytes.data(), bytes.size()) != 0) return git_failure();
  return add_unstatted_entry(index, path, id, mode);
}

// What git apply -R of the hunk leaves in the file: the copy taken in as git
// apply takes it (CRLF made LF where the path's settings convert, unless a
// line the hunk matches has a CR of its own, in which case the copy is taken
// as it is), the hunk taken back out there, and the result written out as
// a checkout writes it. Lines outside the hunk get git's conversions too.
std::expected<std::string, std::string> apply_to_copy(git_repository* repo, const std::string& path,
                                                      std::string_view copy, const Hunk& reversed) {
  const CrlfAction action = crlf_action_of(repo, path);
  const bool keeps_crlf = std::ranges::any_of(reversed.lines, [](const DiffLine& line) {
    return line.origin != '+' && line.content.ends_with('\r');
  });
  auto applied = apply_hunk_to_content(keeps_crlf ? std::string(copy) : crlf_to_git(copy, action), reversed);
  if (!applied) return applied;
  return crlf_to_worktree(*applied, action);
}

// A repository opened to read one file's index entry: its index (an
// IndexPtr to read, a LockedIndex to change the entry) and that entry's
// content, when the index holds one.
template <class Index>
struct FileInIndex {
  RepoPtr repo;
  Index index;
  std::optional<StoredFile> stored;
};

template <class Index>
std::expected<FileInIndex<Index>, std::string> open_file_in_index(
    const std::string& path, const std::string& file,
    std::expected<Index, std::string> (*open)(git_repository*)) {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  auto index = open(handle->get());
  if (!index) return std::unexpected(index.error());
  auto stored = index_file(handle->get(), index->get(), file);
  if (!stored) return std::unexpected(stored.error());
  return FileInIndex<Index>{std::move(*handle), std::move(*index), std::move(*stored)};
}

std::expected<FileInIndex<IndexPtr>, std::string> open_indexed_file(const std::string& path,
                                                                    const std::string& file) {
  return open_file_in_index<IndexPtr>(path, file, open_index);
}

std::expected<FileInIndex<LockedIndex>, std::string> lock_indexed_file(const std::string& path,
                                                                       const std::string& file) {
  return open_file_in_index<LockedIndex>(path, file, LockedIndex::take);
}

// The filter driver git runs on the file, if any: the library cannot run
// one, so such a file goes in and out whole, through git. The repository is
// opened for the question alone.
std::expected<std::optional<std::string>, std::string> filter_driver_of(const std::string& path,
                                                                        const std::string& file) {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  return filter_driver_at(handle->get(), file);
}

// A filtered file the index does not hold shows as one hunk of its whole
// text, which goes in as git add takes it (git locks the index itself).
// Any other hunk of a filtered file is git's, from cleaned text the library
// cannot make again from the work tree.
std::expected<WriteResult, std::string> stage_filtered_hunk(const Repo& r, const std::string& file,
                                                            const Hunk& hunk, const std::string& driver,
                                                            std::stop_token stop) {
  auto opened = open_indexed_file(r.path, file);
  if (!opened) return std::unexpected(opened.error());
  if (opened->stored) return std::unexpected(std::string(kFiltered));
  opened->repo.reset();
  auto work = worktree_entry(r.workdir, file);
  if (!work) return utils::os_failure("failed to read file: ", work.error());
  if (!holds_hunk(untracked_file_hunks(*work).hunks, hunk)) return WriteResult::Changed;
  if (auto added = add_with_git(r.git_place(), file, driver, std::move(stop)); !added)
    return std::unexpected(added.error());
  return WriteResult::Written;
}

// The blob id the index entry of a work-tree entry must have: a link's
// target, a file's bytes as the index takes them in.
git_oid expected_blob_id(git_repository* repo, const std::string& file, const WorktreeEntry& work) {
  const std::string bytes = work.kind == EntryKind::Link ? work.bytes : in_index_form(repo, file, work.bytes);
  git_oid id{};
  if (git_odb_hash(&id, bytes.data(), bytes.size(), GIT_OBJECT_BLOB) != 0) git_error_clear();
  return id;
}

// A tracked file's work-tree changes as a load of the lists shows them now:
// through git for a file behind a filter driver, else from the index entry
// and the file as read.
std::expected<std::vector<Hunk>, std::string> worktree_hunks_now(const Repo& r, const std::string& file,
                                                                 std::stop_token stop) {
  auto driver = filter_driver_of(r.path, file);
  if (!driver) return std::unexpected(driver.error());
  if (*driver) {
    auto by_git = git_worktree_hunks(r.git_place(), {file}, std::move(stop));
    if (!by_git) return std::unexpected(std::string("git cannot show the file's changes"));
    auto it = by_git->find(file);
    return it == by_git->end() ? std::vector<Hunk>() : std::move(it->second.hunks);
  }
  auto opened = open_indexed_file(r.path, file);
  if (!opened) return std::unexpected(opened.error());
  auto work = worktree_entry(r.workdir, file);
  if (!work) return utils::os_failure("failed to read file: ", work.error());
  if (!opened->stored) return untracked_file_hunks(*work).hunks;
  return worktree_hunks_from(opened->repo.get(), file, opened->stored->bytes, opened->stored->mode, *work);
}

// The library takes a file in with its CRLFs kept where git would make them
// LF (git_takes_otherwise): the entry it added then gets git's blob, its
// stat data left as the library recorded it. `before` is the entry's text
// before the add, which git's rule looks at, `action` the path's conversion.
std::expected<void, std::string> take_in_as_git(git_repository* repo, git_index* index,
                                                const std::string& workdir, const std::string& file,
                                                CrlfAction action, std::string_view before) {
  if (!git_takes_otherwise(action, before)) return {};
  const git_index_entry* added = git_index_get_bypath(index, file.c_str(), 0);
  if (added == nullptr || !S_ISREG(added->mode)) return {};
  auto work = worktree_entry(workdir, file);
  if (!work) return utils::os_failure("failed to read file: ", work.error());
  if (work->kind != EntryKind::Regular) return {};
  const std::string bytes = crlf_to_git(work->bytes, action);
  git_index_entry entry = *added;
  const std::string path = entry.path;
  entry.path = path.c_str();
  if (git_blob_create_from_buffer(&entry.id, repo, bytes.data(), bytes.size()) != 0) return git_failure();
  if (git_index_add(index, &entry) != 0) return git_failure();
  return {};
}

}  // namespace

std::expected<std::string, std::string> Repo::get_index_content(git_repository* repo,
                                                                const std::string& path) {
  auto index = open_index(repo);
  if (!index) return std::unexpected(index.error());
  auto stored = index_file(repo, index->get(), path);
  if (!stored) return std::unexpected(stored.error());
  if (*stored) return std::move((*stored)->bytes);
  auto head = peel_head_commit(repo);
  if (!head) return std::string();
  auto committed = file_in_commit(repo, head->get(), path);
  if (!committed) return std::unexpected(committed.error());
  return *committed ? std::move((*committed)->bytes) : std::string();
}

std::expected<void, std::string> Repo::stage_file(const std::string& file, std::stop_token stop) const {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  // Locked first, so that the file's attributes are looked up in the index
  // read under the lock rather than in one read before it: a large index is
  // then read once.
  auto index = LockedIndex::take(handle->get());
  if (!index) return std::unexpected(index.error());
  // Only git runs the file's filter on its way into the index, under a lock
  // of its own.
  if (auto driver = filter_driver_at(handle->get(), file)) {
    { const LockedIndex unlocked = std::move(*index); }  // the lock goes with it
    handle->reset();
    return add_with_git(git_place(), file, *driver, std::move(stop));
  }
  // lstat: a dangling link is a link to stage, not a deleted file. Only a
  // path that is surely gone removes the entry.
  bool gone = false;
  if (auto full = checked_worktree_path(workdir, file)) {
    struct stat st {};
    gone = ::lstat(full->c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
  } else {
    gone = full.error() == ENOENT || full.error() == ENOTDIR;
  }
  if (gone) {
    if (git_index_remove_bypath(index->get(), file.c_str()) != 0) return git_failure();
    return index->commit();
  }
  // Only a text whose line endings are guessed at needs its old entry read.
  const CrlfAction action = crlf_action_of(handle->get(), file);
  std::optional<StoredFile> before;
  if (is_guessed(action)) {
    auto stored = index_file(handle->get(), index->get(), file);
    if (!stored) return std::unexpected(stored.error());
    before = std::move(*stored);
  }
  if (git_index_add_bypath(index->get(), file.c_str()) != 0) return git_failure();
  if (before) {
    if (auto taken = take_in_as_git(handle->get(), index->get(), workdir, file, action, before->bytes);
        !taken)
      return taken;
  }
  return index->commit();
}

std::expected<void, std::string> Repo::unstage_file(const std::string& file, bool amend) const {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  git_repository* repo = handle->get();
  auto commit = staged_base_commit(repo, amend);
  if (!commit) return std::unexpected(commit.error());
  auto index = LockedIndex::take(repo);
  if (!index) return std::unexpected(index.error());
  // Before the first commit nothing is in the base: the entry goes, as with
  // git rm --cached.
  if (!*commit) {
    if (git_index_remove_bypath(index->get(), file.c_str()) != 0) return git_failure();
    return index->commit();
  }
  git_tree* tree_raw = nullptr;
  if (git_commit_tree(&tree_raw, (*commit)->get()) != 0) return git_failure();
  TreePtr tree(tree_raw);

  git_tree_entry* entry_raw = nullptr;
  const int found = git_tree_entry_bypath(&entry_raw, tree.get(), file.c_str());
  if (found != 0 && found != GIT_ENOTFOUND) return git_failure();
  TreeEntryPtr tree_entry(entry_raw);
  // A directory there holds other paths, not this file: it is not in the base.
  if (found == GIT_ENOTFOUND || git_tree_entry_type(tree_entry.get()) == GIT_OBJECT_TREE) {
    if (git_index_remove_bypath(index->get(), file.c_str()) != 0) return git_failure();
    return index->commit();
  }
  auto added = add_unstatted_entry(index->get(), file, *git_tree_entry_id(tree_entry.get()),
                                   git_tree_entry_filemode(tree_entry.get()));
  if (!added) return added;
  return index->commit();
}

std::expected<WriteResult, std::string> Repo::stage_hunk(const std::string& file, const Hunk& hunk,
                                                         std::stop_token stop) const {
  auto driver = filter_driver_of(path, file);
  if (!driver) return std::unexpected(driver.error());
  if (*driver) return stage_filtered_hunk(*this, file, hunk, **driver, std::move(stop));
  auto opened = lock_indexed_file(path, file);
  if (!opened) return std::unexpected(opened.error());
  git_repository* repo = opened->repo.get();
  git_index* index = opened->index.get();
  const std::optional<StoredFile>& stored = opened->stored;
  auto work = worktree_entry(workdir, file);
  if (!work) return utils::os_failure("failed to read file: ", work.error());

  if (!stored) {
    // A file the index does not hold (untracked, or only in HEAD) shows as
    // one hunk of all its lines with their endings dropped: stage the file
    // itself, as git add does, so its CRs, a missing final line feed, a
    // link or an executable bit survive.
    if (!holds_hunk(untracked_file_hunks(*work).hunks, hunk)) return WriteResult::Changed;
    if (git_index_add_bypath(index, file.c_str()) != 0) return git_failure();
    // The library read the file again: what it took in must be what was
    // checked, or the file changed in between and nothing is written.
    const git_index_entry* added = git_index_get_bypath(index, file.c_str(), 0);
    const git_oid want = expected_blob_id(repo, file, *work);
    if (added == nullptr || git_oid_equal(&added->id, &want) == 0) return WriteResult::Changed;
    if (auto committed = opened->index.commit(); !committed) return std::unexpected(committed.error());
    return WriteResult::Written;
  }

  const StoredFile& current = *stored;
  const auto work_type = type_of_entry(*work);
  if (type_of_mode(current.mode) == FileType::Other ||
      (work_type && *work_type != type_of_mode(current.mode)))
    return std::unexpected(std::string(kTypeChanged));
  if (!holds_hunk(worktree_hunks_from(repo, file, current.bytes, current.mode, *work), hunk))
    return WriteResult::Changed;
  if (writes_replacement_character(hunk) && !utils::is_valid_utf8(work->bytes))
    return std::unexpected(std::string(kNotUtf8));
  auto text = apply_hunk_to_content(current.bytes, hunk);
  if (!text) return std::unexpected(text.error());
  // The last lines of a file deleted from the work tree: stage the deletion.
  if (text->empty() && work->kind == EntryKind::Missing) {
    if (git_index_remove_bypath(index, file.c_str()) != 0) return git_failure();
  } else if (auto added = add_index_entry(repo, index, file, *text, current.mode); !added) {
    return std::unexpected(added.error());
  }
  if (auto committed = opened->index.commit(); !committed) return std::unexpected(committed.error());
  return WriteResult::Written;
}

std::expected<WriteResult, std::string> Repo::unstage_hunk(const std::string& file, const Hunk& hunk,
                                                           bool amend) const {
  auto driver = filter_driver_of(path, file);
  if (!driver) return std::unexpected(driver.error());
  if (*driver) return std::unexpected(std::string(kFiltered));
  auto opened = lock_indexed_file(path, file);
  if (!opened) return std::unexpected(opened.error());
  git_repository* repo = opened->repo.get();
  git_index* index = opened->index.get();
  const std::optional<StoredFile>& stored = opened->stored;
  // The staged hunks are the index's changes against this commit: unstaging
  // one takes its lines back to the commit's. A staged mode change is no
  // part of any hunk and stays, as git reset -p asks about it apart.
  auto commit = staged_base_commit(repo, amend);
  if (!commit) return std::unexpected(commit.error());
  std::optional<StoredFile> base;
  if (*commit) {
    auto in_base = file_in_commit(repo, (*commit)->get(), file);
    if (!in_base) return std::unexpected(in_base.error());
    base = std::move(*in_base);
  }
  const Hunk reversed = reverse_hunk(hunk);

  if (stored) {
    const FileType type = type_of_mode(stored->mode);
    if (type == FileType::Other || (base && type_of_mode(base->mode) != type))
      return std::unexpected(std::string(kTypeChanged));
  }
  // The locked index is the repository's own while it is held: this is the
  // staged diff a load of the lists makes, of the entry read under the lock.
  auto now = load_staged_hunks(repo, file, amend);
  if (!now || !holds_hunk(now->hunks, hunk)) return WriteResult::Changed;
  if (writes_replacement_character(reversed) && base && !utils::is_valid_utf8(base->bytes))
    return std::unexpected(std::string(kNotUtf8));
  // A file the index does not hold has no text there: its staged deletion
  // is undone from the empty text, never by adding the base's lines to the
  // base's.
  auto text = apply_hunk_to_content(stored ? std::string_view(stored->bytes) : std::string_view(), reversed);
  if (!text) return std::unexpected(text.error());
  // Every line of a file the base does not hold taken out again: it is no
  // longer added.
  if (text->empty() && !base) {
    if (git_index_remove_bypath(index, file.c_str()) != 0) return git_failure();
  } else {
    const unsigned mode = stored ? stored->mode : base ? base->mode : kRegularMode;
    if (auto added = add_index_entry(repo, index, file, *text, mode); !added)
      return std::unexpected(added.error());
  }
  if (auto committed = opened->index.commit(); !committed) return std::unexpected(committed.error());
  return WriteResult::Written;
}

std::expected<WriteResult, std::string> Repo::discard_file(const std::string& file, bool untracked,
                                                           const std::vector<Hunk>& shown,
                                                           std::stop_token stop) const {
  auto full = checked_worktree_path(workdir, file);
  if (untracked) {
    // The entry itself: a link goes, not what it points at; a directory is
    // never removed with what it holds.
    if (!full) return utils::os_failure("failed to delete file: ", full.error());
    // Read as the lists read an untracked file, so that one they show no
    // text of (too large, binary) is no change either.
    const FileStamp stamp = file_stamp(*full, false);
    auto entry = read_worktree_entry_at(*full, kUntrackedTextLimit);
    if (!stamp.exists || file_stamp(*full, false) != stamp) return WriteResult::Changed;
    if ((entry ? untracked_file_hunks(*entry).hunks : std::vector<Hunk>()) != shown)
      return WriteResult::Changed;
    if (file_stamp(*full, false) != stamp) return WriteResult::Changed;
    if (::unlink(full->c_str()) != 0) return utils::os_failure("failed to delete file: ", errno);
    return WriteResult::Written;
  }

  // git restores the file and takes the index lock for that itself: the
  // check is made just before git starts, and the file's stat data looked at
  // again then, so only a write in the moment git takes to start goes
  // unseen.
  const std::string at = full ? *full : workdir_path(file);
  const FileStamp stamp = file_stamp(at, false);
  auto now = worktree_hunks_now(*this, file, stop);
  if (!now) return std::unexpected(now.error());
  if (*now != shown || file_stamp(at, false) != stamp) return WriteResult::Changed;
  if (auto restored = discard_tracked_file(git_place(), file, std::move(stop)); !restored)
    return std::unexpected(restored.error());
  return WriteResult::Written;
}

std::expected<WriteResult, std::string> Repo::discard_hunk(const std::string& file, const Hunk& hunk) const {
  auto driver = filter_driver_of(path, file);
  if (!driver) return std::unexpected(driver.error());
  if (*driver) return std::unexpected(std::string(kFiltered));
  // Only the work tree is written, but under the index lock all the same:
  // the hunk is checked against an index entry no one changes meanwhile.
  // The index tells the mode of a file to bring back and whether the hunk
  // crosses a change of file type.
  auto opened = lock_indexed_file(path, file);
  if (!opened) return std::unexpected(opened.error());
  const std::optional<StoredFile>& stored = opened->stored;
  auto work = worktree_entry(workdir, file);
  if (!work) return utils::os_failure("failed to read file: ", work.error());
  if (work->kind == EntryKind::Other) return unreadable(*work);
  if (stored) {
    const FileType type = type_of_mode(stored->mode);
    const auto work_type = type_of_entry(*work);
    if (type == FileType::Other || (work_type && *work_type != type))
      return std::unexpected(std::string(kTypeChanged));
  } else if (work->kind == EntryKind::Missing) {
    return utils::os_failure("failed to read file: ", ENOENT);
  }
  const auto now = stored ? worktree_hunks_from(opened->repo.get(), file, stored->bytes, stored->mode, *work)
                          : untracked_file_hunks(*work).hunks;
  if (!holds_hunk(now, hunk)) return WriteResult::Changed;

  const Hunk reversed = reverse_hunk(hunk);
  if (writes_replacement_character(reversed) && (!stored || !utils::is_valid_utf8(stored->bytes)))
    return std::unexpected(std::string(kNotUtf8));
  const bool missing = work->kind == EntryKind::Missing;
  const bool link = missing ? type_of_mode(stored->mode) == FileType::Link : work->kind == EntryKind::Link;
  // A link's target is no text a conversion touches.
  auto text = link ? apply_hunk_to_content(work->bytes, reversed)
                   : apply_to_copy(opened->repo.get(), file, work->bytes, reversed);
  if (!text) return std::unexpected(text.error());

  auto full = checked_worktree_path(workdir, file, missing);
  if (!full) return utils::os_failure("failed to write file: ", full.error());
  // A link is replaced, never written through.
  const std::string scratch = git_repository_path(opened->repo.get());
  auto written =
      link      ? write_worktree_link(*full, scratch, *text)
      : missing ? write_worktree_file(*full, scratch, *text, std::nullopt, stored->mode == kExecutableMode)
                : write_worktree_file(*full, scratch, *text, work->mode & 07777);
  if (!written) return utils::os_failure("failed to write file: ", written.error());
  return WriteResult::Written;
}

std::expected<void, std::string> Repo::reset_index_to_head() const {
  auto handle = open_repository(path);
  if (!handle) return std::unexpected(handle.error());
  git_repository* repo = handle->get();
  auto tree = peel_head_tree(repo);
  if (!tree) return git_failure();
  auto index = LockedIndex::take(repo);
  if (!index) return std::unexpected(index.error());
  if (git_index_read_tree(index->get(), tree->get()) != 0) return git_failure();
  return index->commit();
}

}  // namespace repo

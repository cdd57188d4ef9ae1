#pragma once
// The repository object: the path, a display name and the loaded model (log,
// graph, branches, HEAD). It holds no library handle: every operation opens
// the repository afresh and closes it before returning.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "commit_graph/graph.hpp"
#include "repo/commit.hpp"
#include "repo/conflict_context.hpp"
#include "repo/diff.hpp"
#include "repo/git_cli.hpp"
#include "repo/index_snapshot.hpp"
#include "repo/status_fingerprint.hpp"

struct git_repository;
struct git_diff;

namespace repo {

struct LogLoad {
  std::vector<Commit> commits;
  bool has_more = false;
  // Why the log stops short of the whole history when a commit of it could
  // not be read (a deleted or damaged object); the log then holds every
  // commit that could be read.
  std::optional<std::string> cut_short;
};

// What a load looked at before walking: the references the log starts from
// (full names, in name order, each with the id it resolves to), HEAD, the
// files that change which parents a commit has, and the limit. Commits never
// change, so two loads with equal keys give the same model.
struct LoadKey {
  std::vector<std::pair<std::string, Oid>> tips;
  HeadState head = HeadDetached{};
  std::string shallow;  // the contents of .git/shallow
  std::string grafts;   // the contents of .git/info/grafts
  std::optional<std::uint64_t> limit;
  friend bool operator==(const LoadKey&, const LoadKey&) = default;
};

// Everything one load replaces, made apart from the Repo so that another
// thread can build it.
struct LogModel {
  LogLoad log;
  commit_graph::Graph graph;
  BranchMap branches;
  HeadState head = HeadDetached{};
  LoadKey key;
  std::size_t longest_author = 0;  // in bytes
  std::vector<bool> head_history;  // see Repo::head_history
};

// What a write checked against what the view showed did: Written, or
// Changed when the file (or its index entry) no longer holds what the view
// showed, and nothing was written.
enum class WriteResult : std::uint8_t { Written, Changed };

// Why the repository could not be opened, and the exit status it calls for.
struct OpenFailure {
  int exit_status;
  std::string message;
  // Lines to show after the message: how the repository can be opened after all.
  std::vector<std::string> hint = {};
};

class Repo {
 public:
  std::string path;     // exactly as given; every operation reopens it
  std::string name;     // display name
  std::string workdir;  // absolute work directory without a trailing "/"; empty when bare
  // The repository's own git directory (a linked work tree's own one), and
  // the one whose references and objects it shares (the same directory
  // unless it is a linked work tree); absolute, without a trailing "/".
  std::string git_dir;
  std::string common_dir;
  std::vector<Commit> commits;
  commit_graph::Graph graph;
  BranchMap branches;
  HeadState head = HeadDetached{};
  std::optional<std::uint64_t> limit;
  bool has_more = false;
  // Set when the last load could not read the whole history: what to tell
  // the user.
  std::optional<std::string> cut_short;
  // The longest author name of the log in bytes, kept by the loads so the
  // screen need not measure every commit on every frame; absent for a model
  // made by hand.
  std::optional<std::size_t> longest_author;
  // Goes up whenever any part of the model is replaced, by a load or by a
  // branch change, so a load begun before can tell it is out of date.
  std::uint64_t model_version = 0;
  // What the model was loaded from; absent when the last load was cut short
  // or the model was made otherwise.
  std::optional<LoadKey> load_key;
  // Per loaded commit: HEAD's commit or one of its ancestors (see
  // mark_head_history); empty when HEAD's commit is not loaded.
  std::vector<bool> head_history;

  // Opens and loads; on failure writes the message to standard error and
  // ends the process (status 1, or 101 when the walk cannot be set up).
  static Repo open_with_limit(const std::string& path, std::optional<std::uint64_t> limit);
  // The same without ending the process.
  static std::expected<Repo, OpenFailure> open(const std::string& path, std::optional<std::uint64_t> limit);

  // Reloads log, branches, HEAD and graph. A repository that cannot be
  // opened, or a log that cannot be walked, leaves the model as it was; so
  // does one whose references, HEAD, shallow and graft files and limit are
  // those of the last load, without walking again.
  void refresh();

  // The model at the path, or nothing when the repository cannot be opened
  // or walked, or when it is what `last` was loaded from. Opens its own
  // handle and touches no Repo, so any thread may call it.
  static std::optional<LogModel> load_model(const std::string& path, std::optional<std::uint64_t> limit,
                                            const std::optional<LoadKey>& last);
  // Replaces the model by a loaded one; gives back the model it replaced,
  // for the caller to drop where its freeing costs nothing (a long log's
  // takes a while).
  LogModel take(LogModel model);
  // Replaces the branch map alone.
  void reload_branches(git_repository* repo);

  // The walk set-up failures come back as a message with their prefix.
  static std::expected<LogLoad, std::string> get_commits(git_repository* repo,
                                                         std::optional<std::uint64_t> limit);
  static BranchMap get_branches(git_repository* repo);
  static HeadState get_head(git_repository* repo);

  // The commit HEAD stands on, from the loaded model; the all-zero id when
  // HEAD cannot be read or names a branch the map does not hold.
  Oid head_sha() const;
  // HEAD as the repository holds it now, not as last loaded; the library's
  // message when the repository cannot be opened.
  std::expected<HeadState, std::string> read_head() const;

  // Joins a repository-relative path to the work directory.
  std::string workdir_path(const std::string& relative) const;
  // The git directory and work tree every git run is given.
  GitPlace git_place() const { return GitPlace(git_dir, workdir); }
  // Where the repository is, without the loaded model: enough for another
  // thread to ask the repository something of its own.
  Repo place_only() const {
    Repo place;
    place.path = path;
    place.name = name;
    place.workdir = workdir;
    place.git_dir = git_dir;
    place.common_dir = common_dir;
    return place;
  }

  // ---- Work-tree status and diffs (status.cpp, status_changes.cpp, status_diff.cpp, status_read.cpp) ----

  // The hunks of a diff with the numbers of their '+' and '-' lines.
  struct DiffHunks {
    std::vector<Hunk> hunks;
    std::size_t additions = 0;
    std::size_t deletions = 0;
    friend bool operator==(const DiffHunks&, const DiffHunks&) = default;
  };

  // The unstaged list (conflicted files, work tree against the index,
  // untracked files) and the staged list (index against HEAD, or in amend
  // mode against HEAD's first parent), each sorted by path bytes, as git
  // status lists them (the library lists them where git cannot). A
  // conflicted file comes with its sections, every other file unread (see
  // read_files), so that a load costs what listing costs. The library's
  // message when the status cannot be read; "stopped" when the stop request
  // ended the load.
  std::expected<WorktreeStatus, std::string> load_worktree_status(bool amend,
                                                                  std::stop_token stop = {}) const;
  // Whether the status holds any entry; false when it cannot be read.
  bool has_changes(std::stop_token stop = {}) const;
  // The same, or why the status cannot be read (an unreadable index, say);
  // false for a bare repository, which has nothing to stage.
  std::expected<bool, std::string> look_for_changes(std::stop_token stop = {}) const;

  // One file's index changes against HEAD's tree, the empty tree before the
  // first commit (amend: against the tree of HEAD's first parent). Absent
  // when HEAD cannot be read (or, in amend mode, without a first parent) and
  // when the diff fails.
  static std::optional<DiffHunks> load_staged_hunks(git_repository* repo, const std::string& path,
                                                    bool amend);
  // Every hunk of every file of the diff that keeps at least one line.
  static DiffHunks extract_hunks_from_diff(git_diff* diff);
  // An untracked file as one hunk of added lines; nothing when it cannot be
  // read or is not UTF-8.
  DiffHunks load_untracked_file_as_diff(const std::string& path) const;
  // A file of the lists to read: its path and kind, and which list holds it.
  struct FileToRead {
    std::string path;
    ChangeKind kind = ChangeKind::Modified;
    bool staged = false;
  };
  // What the screen shows of each file, in the order asked: an untracked
  // file's lines, a tracked file's work-tree changes against the index (as
  // git shows them behind a filter driver), or for the staged list its index
  // changes (amend: against HEAD's first parent). A conflicted file's
  // sections come with the lists. The library's message when the index
  // cannot be read.
  std::expected<std::vector<DiffHunks>, std::string> read_files(const std::vector<FileToRead>& files,
                                                                bool amend, std::stop_token stop = {}) const;
  // The lists as load_worktree_status loads them, and the files `pick`
  // chooses from them (those the screen will show) read as read_files reads
  // them; the index those reads need is read while git lists the changes.
  // `pick` may move the lists elsewhere while it looks, but gives them back
  // as they were.
  using PickFiles = std::function<std::vector<FileToRead>(WorktreeStatus&)>;
  struct ListsRead {
    WorktreeStatus status;
    std::vector<FileToRead> files;
    std::vector<DiffHunks> reads;  // one per file picked
  };
  std::expected<ListsRead, std::string> load_and_read(bool amend, const PickFiles& pick,
                                                      std::stop_token stop = {}) const;
  // Puts such a read into the entry of the list (staged or not).
  static void fill_file(WorktreeFile& file, DiffHunks read, bool staged);
  // Lets go of what was read of the entry: it is unread again.
  static void forget_file(WorktreeFile& file);
  // The staged list of amend mode: everything by which the index differs
  // from HEAD's first parent.
  static std::vector<WorktreeFile> load_amend_staged_files(git_repository* repo);

  // ---- What the lists were loaded from (status_fingerprint.cpp) ----

  // What the lists depend on in the git directory as it stands now; absent
  // when the repository cannot be opened.
  std::optional<StatusFingerprint> status_fingerprint() const;

  // ---- Commits, amend and details (commits.cpp, commit_hooks.cpp, details.cpp) ----

  // Records the index as a commit on HEAD, its author and committer as git
  // would record them (see identity.hpp); on an unborn branch, as the
  // branch's root commit. The message is stored as given. Intent-to-add entries are
  // not recorded. During a stopped merge the merged commits become further
  // parents and the merge state is cleared. Refused while the index or
  // HEAD is locked, as git refuses.
  std::expected<Oid, std::string> commit(const std::string& message) const;
  // Replaces HEAD's commit: same parents, the author's name and e-mail
  // dated now (the committer's moment), the index's tree, the new message,
  // the committer git would record now. Refused during a merge, and while
  // the index or HEAD is locked.
  //
  // Both record the message as it is given, in the repository's encoding
  // (commit_encoding), named in the commit when that is not UTF-8, with
  // git's reflog entry; what they write is read back before they return,
  // and a write that did not happen is a failure in the system's words.
  std::expected<Oid, std::string> amend_commit(const std::string& message) const;
  // HEAD's full message in the repository's encoding, as git offers it for
  // an amend; absent on any failure, and when it is not valid in that
  // encoding's terms (UTF-8) or cannot be converted to it.
  std::optional<std::string> head_message() const;
  // HEAD's commit as the repository holds it now; absent when there is none.
  std::optional<Oid> head_commit_id() const;
  // After a commit or amend made by git: HEAD's commit, read back; a
  // failure when it cannot be read, or HEAD still stands on `before` (a
  // commit's HEAD before it; none for an amend).
  std::expected<Oid, std::string> head_after_commit(const std::optional<Oid>& before) const;
  // Whether a commit now would record a change: the index, intent-to-add
  // entries left out, against HEAD's tree (the empty tree before the first
  // commit), in amend mode against the tree of HEAD's first parent. Writes
  // the index's tree objects, as a commit would.
  std::expected<bool, std::string> has_staged_changes(bool amend) const;
  // Fails, in the library's words, while the index is locked (another git
  // is writing it), as a commit would; takes the lock and lets it go.
  std::expected<void, std::string> check_index_unlocked() const;
  // Whether a commit must be made by git itself: the hooks directory
  // (core.hooksPath, else the git directory's hooks) holds an executable
  // pre-commit, prepare-commit-msg or commit-msg hook, or commit.gpgsign is
  // set.
  bool commit_needs_git() const;
  // Whether a stopped merge, cherry-pick or revert waits for the next commit
  // to end it: MERGE_HEAD, CHERRY_PICK_HEAD or REVERT_HEAD in the git
  // directory.
  bool commit_ends_operation() const;
  // The message git prepared for the next commit: MERGE_MSG, which a stopped
  // merge, cherry-pick or revert writes, after SQUASH_MSG of a squash merge
  // when that is there too, else SQUASH_MSG alone; absent when there is
  // none (one that is not UTF-8 counts as none).
  std::optional<std::string> prepared_commit_message() const;
  // core.commentChar as git reads it; absent when unset, or when git
  // cannot read its configuration.
  std::optional<std::string> comment_char_setting() const;
  // The encoding commit messages are written in: i18n.commitEncoding as git
  // reads it (as the library reads it where git cannot be started), else
  // "UTF-8".
  std::string commit_encoding() const;
  // The commit against its first parent (or the empty tree): every file with
  // its hunks. Absent when the commit, its tree or the diff cannot be read.
  std::optional<CommitDetails> load_commit_details(const Oid& id) const;

  // ---- Settings as git reads them (git_settings.cpp) ----

  // The editor git would start for this repository (`git var GIT_EDITOR`:
  // GIT_EDITOR, core.editor, then git's default), asked with EDITOR and
  // VISUAL out of the way; absent when git names none or cannot be run.
  std::optional<std::string> git_editor() const;

  // ---- Remote and ancestry queries (remote.cpp) ----

  // Whether a remote named "origin" exists.
  bool has_remote() const;
  // The commit's web page on the service hosting "origin"; absent for URLs
  // other than "git@host:path" and "https://host/path".
  std::optional<std::string> commit_url(const Oid& id) const;
  // "gitlab", "bitbucket" or "github" for the host of "origin".
  std::optional<std::string> remote_host_name() const;
  // Whether the commit is HEAD's commit or one of its ancestors.
  bool is_ancestor_of_head(const Oid& id) const;
  // Whether a shallow clone's history stops at the commit: git sees it
  // without parents, and its parents' objects are not there.
  bool is_shallow_boundary(const Oid& id) const;
  // The same for the loaded commit at the position, from the marks of the
  // load where they serve, else asked of the repository.
  bool is_ancestor_of_head_at(std::size_t position) const;
  // Whether a branch whose name holds a "/" has its tip in the log at or
  // above the position. Compares log positions, not reachability.
  bool commit_is_on_remote(std::size_t position) const;

  // ---- Staging, unstaging and discarding (staging.cpp) ----

  // The path's bytes in the index (stage 0), else in HEAD's tree, else the
  // empty text.
  static std::expected<std::string, std::string> get_index_content(git_repository* repo,
                                                                   const std::string& path);
  // The index entry follows the work-tree entry (a link is staged as a link,
  // dangling or not), or is removed when the entry is gone.
  //
  // Here and below, `stop` ends the git this runs (for a file behind a
  // filter driver, and to restore a tracked file), and what it started, as
  // Ctrl-c would: the failure then leaves what git leaves after Ctrl-c.
  std::expected<void, std::string> stage_file(const std::string& path, std::stop_token stop = {}) const;
  // The index entry goes back to that of HEAD's tree (amend: of the tree of
  // HEAD's first parent), or is removed when that tree has none, as it is
  // before the first commit.
  std::expected<void, std::string> unstage_file(const std::string& path, bool amend) const;
  // The hunk operations act only on a hunk the file has now, as a load of
  // the lists would show it: each reads the index entry and the work-tree
  // file under the index lock and checks the hunk against those bytes
  // before it writes; a hunk the file no longer has writes nothing and
  // gives WriteResult::Changed.
  // Applies a hunk of the work-tree changes to the index version, keeping
  // the entry's mode. A file the index does not hold is staged whole from
  // the work tree; the last lines of a deleted file stage its deletion.
  std::expected<WriteResult, std::string> stage_hunk(const std::string& path, const Hunk& hunk,
                                                     std::stop_token stop = {}) const;
  // Takes a hunk of the index changes back out of the index version; in
  // amend mode the hunk is one of the changes against HEAD's first parent.
  // The entry keeps its mode; a path the index does not hold takes the
  // base's.
  std::expected<WriteResult, std::string> unstage_hunk(const std::string& path, const Hunk& hunk,
                                                       bool amend) const;
  // untracked: removes that one work-tree entry; otherwise restores the
  // file from the index with git. Only while the file's work-tree changes
  // are still `shown`, the hunks the view holds for it (none for a file it
  // does not list on that side): a file that changed since writes nothing
  // and gives WriteResult::Changed. The file is read and checked just
  // before the write, and its stat data looked at again right before the
  // removal or before git starts.
  std::expected<WriteResult, std::string> discard_file(const std::string& path, bool untracked,
                                                       const std::vector<Hunk>& shown,
                                                       std::stop_token stop = {}) const;
  // Takes a hunk of the work-tree changes back out of the work-tree file; a
  // link is replaced by a new link, a deleted file is brought back.
  std::expected<WriteResult, std::string> discard_hunk(const std::string& path, const Hunk& hunk) const;
  // Replaces the whole index by HEAD's tree.
  std::expected<void, std::string> reset_index_to_head() const;

  // ---- Index snapshots (index_snapshot.cpp) ----

  // Every entry of the index as it is on disk, conflict stages included.
  std::expected<IndexSnapshot, std::string> snapshot_index() const;
  // Puts back the snapshot's entries of these paths exactly as they were
  // (removing those it had none of), with what it recorded of their
  // conflicts; entries above or below such a path count as its own. Every
  // other entry stays as the index holds it. Nothing is written when any of
  // them cannot be put back.
  std::expected<void, std::string> restore_index(const IndexSnapshot& snapshot,
                                                 const std::set<std::string>& paths) const;

  // ---- Conflicts (conflicts.cpp) ----

  // Which operation stopped on conflicts and labels for its two sides, from
  // the state files in `git_dir` and the loaded branches and HEAD. Opens no
  // repository and cannot fail.
  ConflictContext detect_conflict_context() const;
  // Whether a rebase is stopped in the repository's git directory, whichever
  // backend git used; false when the repository cannot be opened.
  bool rebase_in_progress() const;
  // Whether a git am is stopped there; false when the repository cannot be
  // opened.
  bool am_in_progress() const;
  // Replaces conflict block number section (counted from 0 in file order) of
  // the work-tree file by its ours or theirs lines. Every other byte, other
  // blocks and unclosed ones included, is written back as it was.
  std::expected<void, std::string> resolve_conflict(const std::string& path, std::size_t section,
                                                    bool use_ours) const;

  // The number of complete conflict blocks the work-tree file holds now; 0
  // when it is no regular file or cannot be read.
  std::size_t conflict_blocks_left(const std::string& path) const;

  // ---- Branches and checkout (branches.cpp) ----

  // Checkouts write the commit's tree first, keeping unrelated local
  // changes, and move HEAD only when that worked: a checkout that would
  // overwrite local changes changes nothing. The model is left as it was:
  // the caller has the log loaded again. A checkout done by git is ended by
  // `stop` as Ctrl-c ends git's, and leaves what git leaves then.
  std::expected<void, std::string> checkout_sha(const Oid& id, std::stop_token stop = {}) const;
  std::expected<void, std::string> checkout_branch(const std::string& name, std::stop_token stop = {}) const;
  // These reload only the branch map.
  std::expected<void, std::string> create_branch(const std::string& name, const Oid& id);
  // Deletes the local branch refs/heads/NAME, and only when its own tip is
  // the commit: a local branch elsewhere is refused, not deleted.
  std::expected<void, std::string> delete_branch(const std::string& name, const Oid& tip);
  // Local branches whose tip is the commit, in the library's order.
  std::vector<std::string> local_branches_at(const Oid& id) const;
  // Names a new local branch could take from the remote-tracking branches at
  // the commit: the remote's name cut off, loaded local names left out.
  std::vector<std::string> new_branch_name_candidates_at(const Oid& id) const;
  // The full name of the branch the text names as the repository holds it
  // now: refs/heads/NAME for a local branch, else refs/remotes/NAME for a
  // remote-tracking one; absent when it names neither.
  std::optional<std::string> branch_reference(const std::string& branch_name) const;
};

}  // namespace repo

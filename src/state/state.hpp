#pragma once
// Everything the interface remembers between two key presses, in one plain
// record owned by the entry point. Handlers change it; the screen only reads
// it. The mode is a set of independent flags, tested in a fixed order
// (mode_of).

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "highlight/highlight.hpp"
#include "repo/repo.hpp"
#include "state/details_layout.hpp"
#include "utils/channel.hpp"
#include "utils/worker.hpp"

namespace state {

using Clock = std::chrono::steady_clock;

// The syntax colouring of the file selected in the staging view.
struct StagingHighlight {
  std::string path;
  highlight::HighlightedFile unstaged;
  highlight::HighlightedFile staged;
  std::vector<highlight::ConflictHighlight> conflicts;
};

// What a load of the staging view's lists finds, made on another thread.
struct LoadedLists {
  repo::WorktreeStatus status;
  // What the lists were loaded from in the git directory, taken before the
  // load so that a change made meanwhile tells as one.
  std::optional<repo::StatusFingerprint> from;
  std::chrono::nanoseconds cost{};  // processor time the load took
  // An amend view's copy of the index, taken before its lists.
  std::optional<repo::IndexSnapshot> index_before_amend;
  // The names of the sides of a stopped merge, rebase or git am, read with
  // the lists rather than while a frame is drawn.
  repo::ConflictContext conflict_context;
};

// What a load of the lists is for, which decides what its lists do to the
// view.
enum class ListsPurpose : std::uint8_t {
  Open,           // Tab and start-up: with nothing to show the view closes
  OpenAmend,      // a: the index copied first; the lists against HEAD's parent
  OpenAlways,     // a stopped rebase: the view opens even with nothing in it
  OpenConflicts,  // a rebase stopped again by Enter: with nothing to show the view closes
  Reload,         // after the view's own change: with nothing left outside an amend it closes
  Outside,        // the watcher's news: only when the git directory changed; a stopped rebase stays
  AfterCommit,    // after c: with nothing left the view closes, changes left are said
};

// A load's one message: the lists, or why they cannot be read; unchanged
// when nothing the lists shown were loaded from has changed since.
struct ListsLoad {
  std::expected<LoadedLists, std::string> lists = std::unexpected(std::string());
  bool unchanged = false;
};

// A load of the lists under way on another thread. Dropping it stops it,
// and the git it runs.
struct ListsLoading {
  utils::Receiver<ListsLoad> result;
  ListsPurpose purpose = ListsPurpose::Reload;
  bool amended = false;  // after c: the commit was an amend
  // The watcher's news came while it ran: once it is in, the git directory
  // is looked at again, and the lists loaded again only if it changed.
  bool news_meanwhile = false;
  utils::StopOnDrop stop;
};

// A file of the lists by its path and the list that holds it.
struct ListedFile {
  std::string path;
  bool staged = false;
  friend bool operator==(const ListedFile&, const ListedFile&) = default;
};

using FilesRead = std::expected<std::vector<repo::Repo::DiffHunks>, std::string>;

// Files of the lists being read for the screen on another thread. Dropping
// it stops it.
struct FilesReading {
  utils::Receiver<FilesRead> result;
  std::vector<ListedFile> files;
  std::uint64_t generation = 0;  // of the lists it reads for
  utils::StopOnDrop stop;
};

struct CommitViewState {
  std::vector<repo::WorktreeFile> unstaged;
  std::vector<repo::WorktreeFile> staged;
  std::optional<std::string> selected_path;
  std::optional<StagingHighlight> staging_highlight;
  std::map<std::string, std::size_t> resolved_sections;
  std::size_t unstaged_index = 0;
  std::size_t staged_index = 0;
  std::size_t unstaged_list_scroll = 0;
  std::size_t staged_list_scroll = 0;
  std::size_t diff_scroll = 0;
  bool staged_focus = false;
  bool amending = false;
  // The index as it was when the amend view opened, and the paths whose
  // entries the view has changed since; closing the view without amending
  // writes those entries back.
  std::optional<repo::IndexSnapshot> index_before_amend;
  std::set<std::string> amend_changed_paths;
  // The files of the lists whose hunks are read: those the screen shows,
  // and no others.
  std::vector<ListedFile> read_files;
  // False while the view waits for its first lists.
  bool loaded = true;
  // The load of the lists and the read of shown files under way, if any;
  // shared by copies of the view, and stopped when the last one goes.
  std::shared_ptr<ListsLoading> loading;
  std::shared_ptr<FilesReading> reading;
  // Goes up whenever the lists are replaced: a read made for older lists is
  // dropped.
  std::uint64_t generation = 0;
  // Which operation stopped on conflicts, read when the lists were taken, so
  // that no frame reads the git directory; absent for a view made otherwise.
  std::optional<repo::ConflictContext> conflict_context;
  // What the lists were last loaded from in the git directory, taken before
  // the load: while it stands, the watcher's news (of the view's own write,
  // say) has nothing to load.
  std::optional<repo::StatusFingerprint> loaded_from;
};

enum class DiscardKind : std::uint8_t { FileChanges = 0, UntrackedFile = 1, Hunk = 2 };

struct PushResult {
  std::string message;
  bool refresh = false;
};

struct FetchResult {
  std::string message;
  bool refresh = false;
};

// A background job's receiving end and the number of loop passes it has
// been running; the spinner's frame is ticks % 10.
template <class Result>
struct Task {
  utils::Receiver<Result> receiver;
  std::uint64_t ticks = 0;
};

// What the hotkey panel shows that does not depend on the selected commit.
// The remote and its host are asked when the panel opens, after each reload
// or worker result, and at most once a second while it stays open; whether
// there are changes is what was last learnt of them (ChangesKnown).
struct PanelFacts {
  bool has_changes = false;
  bool has_remote = false;
  std::string host_word;  // of the remote's host; "github" when it names none
  Clock::time_point asked;
};

// What a look for changes in the background found, and the processor time
// it took.
struct ChangesLook {
  bool has_changes = false;
  std::chrono::nanoseconds cost{};
};

// Whether the work tree or the index has changes, as last learnt: at start,
// from every load of the staging view's lists, and from looks on another
// thread while the hotkey panel is shown. A look costs as much as a status,
// too much to hold a key for, and too much to make often: the next one waits
// a multiple of what the last one cost.
struct ChangesKnown {
  std::optional<bool> has_changes;  // nothing learnt yet
  Clock::time_point learnt;
  bool outdated = false;  // the repository changed since it was learnt
  std::chrono::nanoseconds cost{};
  std::optional<utils::Receiver<ChangesLook>> look;  // under way
  utils::StopOnDrop look_stop;                       // ends the look's git
};

struct StatusMessage {
  std::string text;
  Clock::time_point at;
};

// A reload of the log that a command has asked for. The loop makes it in the
// background, as it makes the watcher's, so that keys go on acting on the log
// shown until the new one replaces it.
struct LogReload {
  // Where the selection goes once the new log is in: this branch's tip (a
  // rebased branch), or this commit (HEAD's new one, where the selection
  // was on HEAD's); otherwise it stays on its commit, as after any reload.
  std::optional<std::string> select_tip;
  std::optional<repo::Oid> select_commit;
};

// What the current details match was measured on. The match counts only
// while the same commit is open with the same query at the same width.
struct DetailsMatchKey {
  repo::Oid commit;
  std::string query;
  std::uint16_t width = 0;
  friend bool operator==(const DetailsMatchKey&, const DetailsMatchKey&) = default;
};

struct DetailsMatch {
  std::size_t line = 0;
  std::size_t index = 0;
};

struct State {
  // Owned text, lists and records.
  std::string search_query;
  std::vector<std::string> search_history;
  std::string count_prefix;
  std::optional<StatusMessage> status_message;
  std::string create_branch_input;
  std::string delete_branch_input;
  std::string checkout_input;
  std::string rebase_branch;
  std::string rebase_onto_input;
  std::string move_branch;
  std::optional<std::string> completion_prefix;
  std::optional<repo::CommitDetails> commit_details;
  std::optional<highlight::HighlightCache> highlight_cache;
  std::string details_query;
  std::optional<CommitViewState> commit_view;
  std::optional<std::pair<std::string, DiscardKind>> pending_discard;
  // The cleaned message of the last commit that failed after the editor, for
  // the next c to start from; dropped once a commit is made.
  std::optional<std::string> unsent_commit_message;
  std::string push_input;
  std::optional<Task<PushResult>> push_task;
  std::optional<Task<FetchResult>> fetch_task;
  std::optional<PanelFacts> panel_facts;  // while the hotkey panel is shown
  ChangesKnown changes;
  std::optional<LogReload> log_reload;  // asked for by the last command, for the loop to start
  // The git run a command waits on, once it has taken a second ("git
  // revert"): the screen names it, and how to stop it, until it ends.
  std::optional<std::string> waiting_on;
  // Optional positions.
  std::optional<std::size_t> history_cursor;
  std::optional<std::size_t> saved_selection;
  std::optional<std::size_t> saved_scroll;
  std::optional<std::size_t> details_match_line;
  std::optional<std::size_t> details_match_index;
  std::optional<DetailsMatchKey> details_match_key;  // what the two above were measured on
  // The open details as last laid out, kept by the screen for the frame,
  // the status bar's counter and the search keys, which all lay the text out
  // alike (render::details_text); it keys itself on what the layout depends on.
  mutable std::shared_ptr<DetailsLayoutCache> details_layout;
  // Positions.
  std::size_t selected = 0;
  std::size_t scroll = 0;
  std::size_t completion_index = 0;
  std::size_t details_scroll = 0;
  // Mode flags.
  bool searching = false;
  bool creating_branch = false;
  bool deleting_branch = false;
  bool checking_out = false;
  bool selecting_rebase_branch = false;
  bool entering_rebase_target = false;
  bool rebase_in_progress = false;
  bool selecting_move_branch = false;
  bool selecting_move_target = false;
  bool confirming_move = false;
  bool show_hotkeys = false;
  bool confirming_revert = false;
  bool entering_push_branch = false;

  // Selection on HEAD's commit (row 0 when it is not loaded); everything
  // else empty, absent, zero or off.
  static State create(const repo::Repo& repo);

  void set_status(std::string text, Clock::time_point now = Clock::now()) {
    status_message = StatusMessage{std::move(text), now};
  }
  // After a command that changed history or HEAD. A branch's tip asked for
  // earlier in the same command stays asked for.
  void reload_log();
  // The same, the selection then on the branch's tip.
  void reload_log_onto_tip(std::string branch);
  // The same, the selection then on the commit.
  void reload_log_onto_commit(const repo::Oid& commit);
};

// The mode that takes the keys: the staging view while it is open, else the
// first mode whose flag is set, in this order, else the log view. The
// dispatcher goes by it, and so does a paste into a prompt.
enum class Mode : std::uint8_t {
  CommitView,
  Search,
  CreateBranch,
  DeleteBranch,
  Checkout,
  RebaseInProgress,
  RebaseBranchSelection,
  RebaseTarget,
  RevertConfirmation,
  Push,
  MoveBranchSelection,
  MoveTarget,
  MoveConfirmation,
  Log,
};
Mode mode_of(const State& state);

// The selected commit, or null when the selection lies past the end of the
// log (an empty log, or a reload that shortened it).
const repo::Commit* selected_commit(const State& state, const repo::Repo& repo);

// The row of the log that holds the commit; nothing when none does. The rows
// around `near` are tried first, as a reload mostly moves a commit by a few
// rows; a commit the log holds twice is found at its first row near there.
std::optional<std::size_t> row_of(const std::vector<repo::Commit>& commits, const repo::Oid& id,
                                  std::size_t near = 0);

// The current details match when it was measured on the open commit with the
// current details query at this width; otherwise nothing.
std::optional<DetailsMatch> current_details_match(const State& state, std::uint16_t width);

// Sets or clears the current details match together with what it was
// measured on.
void set_details_match(State& state, std::optional<DetailsMatch> match, std::uint16_t width);

// The candidates that begin with the text, byte for byte, in list order,
// duplicates kept. Shared by tab completion and the prompts' ghost text.
std::vector<std::string> matching_candidates(std::string_view text,
                                             const std::vector<std::string>& candidates);

// Every name of the branch map, local and remote-tracking, in the map's
// order: what the rebase target completes over.
std::vector<std::string> all_branch_names(const repo::Repo& repo);

// The longest run of whole characters at the start of every match; the
// matches are not empty. Tab extends the text to it, and the prompts' ghost
// text shows what Tab would add.
std::string_view common_prefix(const std::vector<std::string>& matches);

}  // namespace state

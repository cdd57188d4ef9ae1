// Building the staging view's record, loading its lists and reading the
// files it shows on other threads, and colouring the selected file.

#include "action/commit_view_lists.hpp"

#include <algorithm>
#include <thread>

#include "action/hotkey_panel.hpp"
#include "highlight/highlight.hpp"
#include "tui/fatal.hpp"
#include "utils/cpu_time.hpp"
#include "utils/worker.hpp"
#include "viewport/staging_geometry.hpp"

namespace action {
namespace {

std::optional<std::string> first_path(const std::vector<repo::WorktreeFile>& first,
                                      const std::vector<repo::WorktreeFile>& second) {
  if (!first.empty()) return first.front().path;
  if (!second.empty()) return second.front().path;
  return std::nullopt;
}

// Rows a rebuild colours before the first frame asks for its own window.
constexpr std::size_t kRowsAtRebuild = 200;

// The diff lines of the hunks that have a row at or above the row.
std::size_t lines_through_row(const std::vector<repo::Hunk>& hunks, std::size_t last_row) {
  std::size_t lines = 0, row = 0;
  for (const repo::Hunk& hunk : hunks) {
    if (row > last_row) break;
    lines += std::min(hunk.lines.size(), last_row - row + 1);
    row += hunk.lines.size() + 1;  // the blank row after it
  }
  return lines;
}

// Colours the hunks the preview shows down to the row `rows` below the
// scroll position. A line's colours depend on every line above it in its
// file, so this always runs from the file's first line; what is further down
// waits until it comes into view.
void colour_shown_through(state::CommitViewState& view, std::size_t rows,
                          std::optional<highlight::Highlighter>& highlighter) {
  if (!view.staging_highlight || !view.selected_path || view.staging_highlight->path != *view.selected_path)
    return;
  const auto shown = viewport::shown_file(view);
  if (!shown || viewport::shows_conflicts(*shown->file) || rows == 0) return;
  const std::vector<repo::Hunk>& hunks =
      shown->from_unstaged ? shown->file->unstaged_hunks : shown->file->staged_hunks;
  highlight::HighlightedFile& colours =
      shown->from_unstaged ? view.staging_highlight->unstaged : view.staging_highlight->staged;
  const std::size_t wanted = lines_through_row(hunks, view.diff_scroll + (rows - 1));
  if (colours.lines.size() >= wanted) return;
  if (!highlighter) highlighter.emplace();
  highlighter->continue_hunks(hunks, *view.selected_path, wanted, colours);
}

// The list's entry of the path: by halves, as the lists are sorted by path;
// a list put together otherwise is searched whole.
repo::WorktreeFile* file_at(std::vector<repo::WorktreeFile>& files, const std::string& path) {
  auto it = std::ranges::lower_bound(files, path, {}, &repo::WorktreeFile::path);
  if (it == files.end() || it->path != path) it = std::ranges::find(files, path, &repo::WorktreeFile::path);
  return it == files.end() ? nullptr : &*it;
}

repo::WorktreeFile* entry_of(state::CommitViewState& view, const state::ListedFile& file) {
  return file_at(file.staged ? view.staged : view.unstaged, file.path);
}

// The files the screen shows: the rows of each list's window, with their
// counts, and the file in the preview.
std::vector<state::ListedFile> shown_files(const state::CommitViewState& view) {
  std::vector<state::ListedFile> shown;
  const auto add = [&](const std::string& path, bool staged) {
    state::ListedFile file{path, staged};
    if (std::ranges::find(shown, file) == shown.end()) shown.push_back(std::move(file));
  };
  for (const bool staged : {false, true}) {
    const auto& files = staged ? view.staged : view.unstaged;
    const std::size_t top = staged ? view.staged_list_scroll : view.unstaged_list_scroll;
    const std::size_t end = std::min(files.size(), top + viewport::FILE_LIST_WINDOW);
    for (std::size_t i = top; i < end; ++i) add(files[i].path, staged);
  }
  if (const auto preview = viewport::shown_file(view)) add(preview->file->path, !preview->from_unstaged);
  return shown;
}

// Lets go of what is read of the files the screen no longer shows, so that
// the view holds the hunks of a handful of files however many there are;
// the shown ones still to read.
std::vector<state::ListedFile> keep_only_shown(state::CommitViewState& view) {
  const std::vector<state::ListedFile> shown = shown_files(view);
  for (const state::ListedFile& file : view.read_files)
    if (std::ranges::find(shown, file) == shown.end())
      if (repo::WorktreeFile* entry = entry_of(view, file)) repo::Repo::forget_file(*entry);
  view.read_files.clear();
  std::vector<state::ListedFile> unread;
  for (const state::ListedFile& file : shown) {
    const repo::WorktreeFile* entry = entry_of(view, file);
    if (entry == nullptr) continue;
    (entry->unread ? unread : view.read_files).push_back(file);
  }
  return unread;
}

// What to ask of the repository to read these files of the view's lists.
std::vector<repo::Repo::FileToRead> to_read(state::CommitViewState& view,
                                            const std::vector<state::ListedFile>& files) {
  std::vector<repo::Repo::FileToRead> asked;
  for (const state::ListedFile& file : files) {
    const repo::WorktreeFile* entry = entry_of(view, file);
    asked.push_back({file.path, entry ? entry->kind : repo::ChangeKind::Modified, file.staged});
  }
  return asked;
}

// Puts what was read into the entries still waiting for it; true when the
// preview's file was among them.
bool fill(state::CommitViewState& view, const std::vector<state::ListedFile>& files,
          std::vector<repo::Repo::DiffHunks>& read) {
  bool preview = false;
  const auto shown = viewport::shown_file(view);
  for (std::size_t i = 0; i < files.size() && i < read.size(); ++i) {
    repo::WorktreeFile* entry = entry_of(view, files[i]);
    if (entry == nullptr || !entry->unread) continue;
    repo::Repo::fill_file(*entry, std::move(read[i]), files[i].staged);
    if (std::ranges::find(view.read_files, files[i]) == view.read_files.end())
      view.read_files.push_back(files[i]);
    preview = preview || (shown && shown->file == entry);
  }
  return preview;
}

// One list's selection before a reload: its file and the row of the window
// it stood on.
struct ListAnchor {
  std::optional<std::string> path;
  std::size_t row = 0;
};

ListAnchor anchor_of(const std::vector<repo::WorktreeFile>& files, std::size_t index, std::size_t top) {
  if (index >= files.size()) return {};
  return {files[index].path, index >= top ? index - top : 0};
}

// What the view's places are tied to across a reload.
struct Anchors {
  ListAnchor unstaged, staged;
  std::size_t unstaged_index = 0, unstaged_top = 0, staged_index = 0, staged_top = 0;
  std::optional<std::string> selected;
  std::size_t diff_scroll = 0;
  bool staged_focus = false;
};

Anchors anchors_of(const state::CommitViewState& view) {
  return {anchor_of(view.unstaged, view.unstaged_index, view.unstaged_list_scroll),
          anchor_of(view.staged, view.staged_index, view.staged_list_scroll),
          view.unstaged_index,
          view.unstaged_list_scroll,
          view.staged_index,
          view.staged_list_scroll,
          view.selected_path,
          view.diff_scroll,
          view.staged_focus};
}

// After a reload, as the log keeps its selection: the anchored file again
// where the list still holds it, on the same row of the window as far as the
// list allows; otherwise the same index, moved back inside a list that
// became shorter. The window never shows empty rows below the list while
// files are hidden above it.
void place(const std::vector<repo::WorktreeFile>& files, const ListAnchor& anchor, std::size_t& index,
           std::size_t& top) {
  if (files.empty()) {
    index = 0;
    top = 0;
    return;
  }
  const auto found =
      anchor.path ? std::ranges::find(files, *anchor.path, &repo::WorktreeFile::path) : files.end();
  if (found != files.end()) {
    index = static_cast<std::size_t>(found - files.begin());
    top = index >= anchor.row ? index - anchor.row : 0;
  } else {
    index = std::min(index, files.size() - 1);
  }
  viewport::clamp_window(files.size(), index, top);
}

// The view over new lists, each list's selection and window placed by the
// anchors.
void arrange(state::CommitViewState& view, repo::WorktreeStatus status, const Anchors& anchors) {
  view.unstaged = std::move(status.unstaged);
  view.staged = std::move(status.staged);
  view.staged_focus = anchors.staged_focus;
  view.unstaged_index = anchors.unstaged_index;
  view.unstaged_list_scroll = anchors.unstaged_top;
  view.staged_index = anchors.staged_index;
  view.staged_list_scroll = anchors.staged_top;
  place(view.unstaged, anchors.unstaged, view.unstaged_index, view.unstaged_list_scroll);
  place(view.staged, anchors.staged, view.staged_index, view.staged_list_scroll);
  const auto& focused = view.staged_focus ? view.staged : view.unstaged;
  const std::size_t index = view.staged_focus ? view.staged_index : view.unstaged_index;
  view.selected_path = focused.empty() ? std::nullopt : std::optional(focused[index].path);
  // The same file keeps its place even when it got shorter.
  view.diff_scroll = view.selected_path == anchors.selected ? anchors.diff_scroll : 0;
}

// Where the repository is, with the names of its branches and HEAD, which
// the sides of a stopped operation are named by.
repo::Repo place_and_names(const repo::Repo& repo) {
  repo::Repo where = repo.place_only();
  where.branches = repo.branches;
  where.head = repo.head;
  return where;
}

// What a load on another thread is given: where the repository is, what the
// view's places are tied to (none for a view that is not open yet), and
// what its lists were loaded from.
struct LoadRequest {
  repo::Repo where;
  state::ListsPurpose purpose = state::ListsPurpose::Reload;
  bool amend = false;
  std::optional<Anchors> anchors;
  std::optional<repo::StatusFingerprint> loaded_from;
};

// The load itself: the lists, and the files the view will show read with
// them, so that a reload does not show them unread for a frame.
state::ListsLoad load(const LoadRequest& request, std::stop_token stop) {
  const repo::Repo& where = request.where;
  const auto before = utils::cpu_time_used();
  if (request.purpose == state::ListsPurpose::Outside && request.loaded_from &&
      request.loaded_from == where.status_fingerprint())
    return state::ListsLoad{std::unexpected(std::string()), true};
  state::LoadedLists loaded;
  if (request.purpose == state::ListsPurpose::OpenAmend) {
    // Cancelling puts this copy back, so an index that cannot be read now
    // must not be edited at all.
    auto snapshot = where.snapshot_index();
    if (!snapshot) return state::ListsLoad{std::unexpected(std::move(snapshot.error()))};
    loaded.index_before_amend = std::move(*snapshot);
  }
  loaded.from = where.status_fingerprint();
  std::vector<state::ListedFile> shown;
  const auto pick = [&](repo::WorktreeStatus& status) {
    state::CommitViewState layout = make_commit_view({}, request.amend);
    if (request.anchors)
      arrange(layout, std::move(status), *request.anchors);
    else
      layout = make_commit_view(std::move(status), request.amend);
    shown = keep_only_shown(layout);
    std::vector<repo::Repo::FileToRead> files = to_read(layout, shown);
    status = repo::WorktreeStatus{std::move(layout.unstaged), std::move(layout.staged)};
    return files;
  };
  auto got = where.load_and_read(request.amend, pick, stop);
  if (!got) return state::ListsLoad{std::unexpected(std::move(got.error()))};
  // The read put in where the view will find it.
  state::CommitViewState layout = make_commit_view({}, request.amend);
  layout.unstaged = std::move(got->status.unstaged);
  layout.staged = std::move(got->status.staged);
  (void)fill(layout, shown, got->reads);
  loaded.status = repo::WorktreeStatus{std::move(layout.unstaged), std::move(layout.staged)};
  loaded.conflict_context = where.detect_conflict_context();
  loaded.cost = utils::cpu_time_used() - before;
  return state::ListsLoad{std::move(loaded)};
}

std::shared_ptr<state::ListsLoading> start_load(LoadRequest request, bool amended = false) {
  auto job = std::make_shared<state::ListsLoading>();
  job->purpose = request.purpose;
  job->amended = amended;
  job->result = utils::spawn_worker<state::ListsLoad>(
      [request = std::move(request), stop = job->stop.token()] { return load(request, stop); }, tui::fatal);
  return job;
}

LoadRequest request_for(const state::CommitViewState& view, const repo::Repo& repo,
                        state::ListsPurpose purpose) {
  LoadRequest request{place_and_names(repo), purpose, view.amending, std::nullopt, view.loaded_from};
  if (view.loaded) request.anchors = anchors_of(view);
  return request;
}

// A load outside an amend tells whether there are changes at all, which the
// hotkey panel shows; an amend's right list is against HEAD's parent.
void note_loaded_changes(state::State& state, const state::LoadedLists& loaded, bool amending) {
  if (!amending)
    note_changes(state, !loaded.status.unstaged.empty() || !loaded.status.staged.empty(), loaded.cost);
}

// Starts reading the files the screen shows that are not read yet, unless
// a read under way reads them; a read of files no longer wanted is stopped.
void read_shown(state::CommitViewState& view, const repo::Repo& repo) {
  if (!view.loaded) return;
  std::vector<state::ListedFile> wanted = keep_only_shown(view);
  if (wanted.empty()) {
    view.reading.reset();
    return;
  }
  if (view.reading && view.reading->generation == view.generation &&
      std::ranges::all_of(wanted, [&](const state::ListedFile& f) {
        return std::ranges::find(view.reading->files, f) != view.reading->files.end();
      }))
    return;
  std::vector<repo::Repo::FileToRead> asked = to_read(view, wanted);
  auto job = std::make_shared<state::FilesReading>();
  job->files = std::move(wanted);
  job->generation = view.generation;
  job->result = utils::spawn_worker<state::FilesRead>(
      [where = repo.place_only(), asked = std::move(asked), amend = view.amending, stop = job->stop.token()] {
        return where.read_files(asked, amend, stop);
      },
      tui::fatal);
  view.reading = std::move(job);
}

void close_empty(state::State& state, std::string_view message) {
  state.commit_view.reset();
  if (!message.empty()) state.set_status(std::string(message));
}

// Puts a view's first lists in; false when the view closed instead.
bool put_first_lists(state::State& state, state::LoadedLists& loaded, state::ListsPurpose purpose) {
  state::CommitViewState& view = *state.commit_view;
  const bool empty = loaded.status.unstaged.empty() && loaded.status.staged.empty();
  if (purpose == state::ListsPurpose::Open && empty) {
    close_empty(state, "no changes to stage");
    return false;
  }
  if (purpose == state::ListsPurpose::OpenConflicts && empty) {
    close_empty(state, "conflicts remain - resolve and press Enter");
    return false;
  }
  state::CommitViewState opened = make_commit_view(std::move(loaded.status), view.amending);
  opened.loaded_from = std::move(loaded.from);
  opened.index_before_amend = std::move(loaded.index_before_amend);
  opened.resolved_sections = std::move(view.resolved_sections);
  view = std::move(opened);
  // The details search stays for when the details open again.
  state.commit_details.reset();
  return true;
}

// Puts reloaded lists in. Lists as they were (the watcher's news of the
// view's own change, say) keep the selection, the colours and the scroll;
// only a scroll past what the keys may reach comes back. False when the view
// closed.
bool put_reloaded_lists(state::State& state, state::LoadedLists& loaded, bool may_close,
                        std::size_t preview_height) {
  state::CommitViewState& view = *state.commit_view;
  view.loaded_from = std::move(loaded.from);
  repo::WorktreeStatus& status = loaded.status;
  // What the view had read and the load did not (the selection moved
  // meanwhile) is read again: the lists then compare whole.
  const auto same = [&](const std::vector<repo::WorktreeFile>& now,
                        const std::vector<repo::WorktreeFile>& was) {
    if (now.size() != was.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i].path != was[i].path || now[i].kind != was[i].kind) return false;
      if (!now[i].unread && !was[i].unread && now[i] != was[i]) return false;
    }
    return true;
  };
  if (!same(status.unstaged, view.unstaged) || !same(status.staged, view.staged)) {
    arrange(view, std::move(status), anchors_of(view));
    ++view.generation;
    view.reading.reset();
    view.read_files.clear();
    for (const bool staged : {false, true})
      for (const repo::WorktreeFile& f : staged ? view.staged : view.unstaged)
        if (!f.unread && f.kind != repo::ChangeKind::Conflicted) view.read_files.push_back({f.path, staged});
    if (may_close && !view.amending && view.unstaged.empty() && view.staged.empty()) {
      close_empty(state, "all changes staged/unstaged");
      return false;
    }
    view.staging_highlight.reset();
  } else {
    // The same lists: what the load read fills what the view had not, and
    // what the view read that the load did not (the selection moved
    // meanwhile) is read again, as it may have changed since.
    for (const bool staged : {false, true}) {
      auto& now = staged ? status.staged : status.unstaged;
      auto& was = staged ? view.staged : view.unstaged;
      for (std::size_t i = 0; i < now.size(); ++i) {
        if (was[i].unread && !now[i].unread) {
          was[i] = std::move(now[i]);
          view.read_files.push_back({was[i].path, staged});
        } else if (!was[i].unread && now[i].unread) {
          repo::Repo::forget_file(was[i]);
        }
      }
    }
    ++view.generation;
    view.reading.reset();
  }
  // The last hunk's first row at the top at most: a hunk taken away from
  // the end must not leave the preview showing nothing.
  view.diff_scroll = std::min(view.diff_scroll, viewport::compute_max_scroll(view, preview_height));
  return true;
}

// A finished load of the open view.
void take_load(state::State& state, const repo::Repo& repo, state::ListsLoad load,
               state::ListsPurpose purpose, bool amended, std::size_t preview_height) {
  state::CommitViewState& view = *state.commit_view;
  if (load.unchanged) return;
  if (!load.lists) {
    if (view.loaded && purpose != state::ListsPurpose::AfterCommit) return;  // the lists shown stay
    if (purpose == state::ListsPurpose::OpenAmend) {
      close_empty(state, "could not open commit for amend");
    } else if (purpose == state::ListsPurpose::AfterCommit) {
      close_empty(state, "");
    } else {
      close_empty(state, "failed to read the status: " + load.lists.error());
    }
    return;
  }
  state::LoadedLists& loaded = *load.lists;
  note_loaded_changes(state, loaded, view.amending);
  if (!view.loaded) {
    if (!put_first_lists(state, loaded, purpose)) return;
  } else {
    const bool may_close = purpose == state::ListsPurpose::Outside
                               ? !state.rebase_in_progress
                               : purpose != state::ListsPurpose::AfterCommit;
    if (!put_reloaded_lists(state, loaded, may_close, preview_height)) return;
  }
  if (purpose == state::ListsPurpose::AfterCommit) {
    if (state.commit_view->unstaged.empty()) {
      state.commit_view.reset();
      return;
    }
    state.set_status(amended ? "amended successfully - more changes available"
                             : "committed successfully - more changes available");
  }
  state.commit_view->conflict_context = std::move(loaded.conflict_context);
  show_selection(state, repo);
}

// A finished read of the open view's files; true when it was put in.
bool take_read(state::State& state, const repo::Repo& repo, state::FilesRead read,
               const state::FilesReading& job) {
  state::CommitViewState& view = *state.commit_view;
  if (job.generation != view.generation) return false;
  if (!read) {
    state.set_status("failed to read the status: " + read.error());
    return true;
  }
  const bool preview = fill(view, job.files, *read);
  if (preview) update_staging_highlight(state);
  read_shown(view, repo);
  return true;
}

// Takes what has finished of the open view's load and read; true when the
// screen changes.
bool take_finished(state::State& state, const repo::Repo& repo, std::size_t preview_height) {
  bool changed = false;
  // The question of a discard keeps meaning what the user saw.
  if (state.commit_view && state.commit_view->loading && !state.pending_discard) {
    const std::shared_ptr<state::ListsLoading> job = state.commit_view->loading;
    std::optional<state::ListsLoad> load;
    switch (job->result.try_recv(load)) {
      case utils::Poll::Empty:
        break;
      case utils::Poll::Message:
        state.commit_view->loading.reset();
        take_load(state, repo, std::move(*load), job->purpose, job->amended, preview_height);
        if (job->news_meanwhile) reload_in_background(state, repo, state::ListsPurpose::Outside);
        changed = true;
        break;
      case utils::Poll::Disconnected:
        // The worker ended without a word: the lists shown stay.
        state.commit_view->loading.reset();
        if (!state.commit_view->loaded) close_empty(state, "failed to read the status: the load ended");
        changed = true;
        break;
    }
  }
  if (state.commit_view && state.commit_view->reading) {
    const std::shared_ptr<state::FilesReading> job = state.commit_view->reading;
    std::optional<state::FilesRead> read;
    switch (job->result.try_recv(read)) {
      case utils::Poll::Empty:
        break;
      case utils::Poll::Message:
        state.commit_view->reading.reset();
        changed |= take_read(state, repo, std::move(*read), *job);
        break;
      case utils::Poll::Disconnected:
        state.commit_view->reading.reset();
        break;
    }
  }
  return changed;
}

// Whether anything under way can still be taken: a load waits while a
// discard waits for its answer.
bool takeable(const state::State& state) {
  return state.commit_view &&
         ((state.commit_view->loading && !state.pending_discard) || state.commit_view->reading);
}

// The view that waits for its first lists, with its load begun.
void open_waiting(state::State& state, const repo::Repo& repo, state::ListsPurpose purpose) {
  const bool amend = purpose == state::ListsPurpose::OpenAmend;
  state::CommitViewState view = make_commit_view({}, amend);
  view.loaded = false;
  view.loading = start_load(LoadRequest{place_and_names(repo), purpose, amend, std::nullopt, std::nullopt});
  state.commit_view = std::move(view);
}

// Takes results until nothing is under way (tests and benchmarks).
void finish(state::State& state, const repo::Repo& repo, std::size_t preview_height) {
  (void)settle_staging(state, repo, preview_height, state::Clock::now() + std::chrono::seconds(120));
}

}  // namespace

state::CommitViewState make_commit_view(repo::WorktreeStatus status, bool amending) {
  state::CommitViewState view;
  view.unstaged = std::move(status.unstaged);
  view.staged = std::move(status.staged);
  view.selected_path =
      amending ? first_path(view.staged, view.unstaged) : first_path(view.unstaged, view.staged);
  view.staged_focus = amending || view.unstaged.empty();
  view.amending = amending;
  return view;
}

std::shared_ptr<state::ListsLoading> start_opening_load(const repo::Repo& repo) {
  return start_load(
      LoadRequest{place_and_names(repo), state::ListsPurpose::Open, false, std::nullopt, std::nullopt});
}

Opened open_over_load(state::State& state, const repo::Repo& repo, state::ListsLoad load, bool even_empty) {
  if (!load.lists) {
    state.set_status("failed to read the status: " + load.lists.error());
    return Opened::Failed;
  }
  state::LoadedLists& loaded = *load.lists;
  note_loaded_changes(state, loaded, false);
  if (!even_empty && loaded.status.unstaged.empty() && loaded.status.staged.empty())
    return Opened::NothingToShow;
  state.commit_view = make_commit_view(std::move(loaded.status), false);
  state.commit_view->loaded_from = std::move(loaded.from);
  state.commit_view->conflict_context = std::move(loaded.conflict_context);
  show_selection(state, repo);
  return Opened::View;
}

void open_view_loading(state::State& state, const repo::Repo& repo, state::ListsPurpose purpose) {
  open_waiting(state, repo, purpose);
}

void reload_in_background(state::State& state, const repo::Repo& repo, state::ListsPurpose purpose,
                          bool amended) {
  if (!state.commit_view) return;
  state::CommitViewState& view = *state.commit_view;
  bool news_meanwhile = false;
  if (view.loading) {
    // The watcher's news of a load's own cause (the view's write, a commit)
    // comes while it runs: it goes on, and whether anything changed since
    // it began is asked once it is in.
    if (purpose == state::ListsPurpose::Outside) {
      view.loading->news_meanwhile = true;
      return;
    }
    // Begun afresh, as it may have read before the change; what it was for
    // stays, unless this is more: a commit's word or the view's own change
    // outweigh the watcher's news.
    const state::ListsPurpose running = view.loading->purpose;
    amended = amended || view.loading->amended;
    news_meanwhile = view.loading->news_meanwhile;
    if (running != state::ListsPurpose::Outside && purpose != state::ListsPurpose::AfterCommit)
      purpose = running;
  }
  if (!view.loaded) {
    view.loading = start_load(
        LoadRequest{place_and_names(repo), purpose, view.amending, std::nullopt, std::nullopt}, amended);
  } else {
    view.loading = start_load(request_for(view, repo, purpose), amended);
  }
  view.loading->news_meanwhile = news_meanwhile;
}

bool take_staging_results(state::State& state, const repo::Repo& repo, std::size_t preview_height) {
  return take_finished(state, repo, preview_height);
}

bool settle_staging(state::State& state, const repo::Repo& repo, std::size_t preview_height,
                    state::Clock::time_point deadline) {
  // The results come on channels of their own: looked at every little while.
  constexpr auto kStep = std::chrono::milliseconds(1);
  bool changed = take_finished(state, repo, preview_height);
  while (takeable(state) && state::Clock::now() < deadline) {
    std::this_thread::sleep_for(std::min<state::Clock::duration>(kStep, deadline - state::Clock::now()));
    changed |= take_finished(state, repo, preview_height);
  }
  return changed;
}

bool staging_busy(const state::State& state) {
  return state.commit_view && (state.commit_view->loading || state.commit_view->reading);
}

bool open_commit_view(state::State& state, const repo::Repo& repo) {
  open_waiting(state, repo, state::ListsPurpose::OpenAlways);
  finish(state, repo, 12);
  if (state.commit_view && state.commit_view->loaded) return true;
  state.commit_view.reset();
  return false;
}

void refresh_commit_view(state::State& state, const repo::Repo& repo, std::size_t preview_height) {
  reload_in_background(state, repo, state::ListsPurpose::Reload);
  finish(state, repo, preview_height);
}

void show_selection(state::State& state, const repo::Repo& repo) {
  if (!state.commit_view) return;
  read_shown(*state.commit_view, repo);
  update_staging_highlight(state);
}

void update_staging_highlight(state::State& state) {
  if (!state.commit_view) return;
  state::CommitViewState& view = *state.commit_view;
  if (!view.selected_path) {
    view.staging_highlight.reset();
    return;
  }
  const std::string& path = *view.selected_path;
  const repo::WorktreeFile* unstaged = viewport::unstaged_entry(view);

  // Each list's hunks start uncoloured and are coloured as they come into
  // the preview; conflict sections, each from a fresh state, are coloured
  // whole.
  std::optional<highlight::Highlighter> highlighter;
  state::StagingHighlight colours;
  colours.path = path;
  if (unstaged != nullptr && viewport::shows_conflicts(*unstaged))
    colours.conflicts = highlighter.emplace().highlight_conflicts(unstaged->conflict_sections, path);
  view.staging_highlight = std::move(colours);
  colour_shown_through(view, kRowsAtRebuild, highlighter);
}

void highlight_staging_window(state::State& state, tui::Size size) {
  if (!state.commit_view) return;
  std::optional<highlight::Highlighter> highlighter;
  colour_shown_through(*state.commit_view, size.height, highlighter);
}

}  // namespace action

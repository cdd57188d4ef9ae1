// Building the staging view's record, reloading its lists and colouring the
// selected file.

#include "action/commit_view_lists.hpp"

#include <algorithm>

#include "action/hotkey_panel.hpp"
#include "highlight/highlight.hpp"
#include "utils/cpu_time.hpp"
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

// The untracked files the screen shows: the unstaged window's rows, with
// their counts, and the selected file in the preview.
std::vector<std::string> shown_untracked(const state::CommitViewState& view) {
  std::vector<std::string> paths;
  const std::size_t end =
      std::min(view.unstaged.size(), view.unstaged_list_scroll + viewport::FILE_LIST_WINDOW);
  for (std::size_t i = view.unstaged_list_scroll; i < end; ++i)
    if (view.unstaged[i].kind == repo::ChangeKind::Untracked) paths.push_back(view.unstaged[i].path);
  if (const repo::WorktreeFile* selected = viewport::unstaged_entry(view);
      selected && selected->kind == repo::ChangeKind::Untracked &&
      std::ranges::find(paths, selected->path) == paths.end())
    paths.push_back(selected->path);
  return paths;
}

// Reads what the screen is to show of the untracked files and lets go of
// the rest, so that the view holds the lines of a handful of them however
// many there are.
void read_shown_untracked(state::CommitViewState& view, const repo::Repo& repo) {
  std::vector<std::string> shown = shown_untracked(view);
  for (const std::string& path : view.read_untracked)
    if (std::ranges::find(shown, path) == shown.end())
      if (repo::WorktreeFile* file = file_at(view.unstaged, path)) repo::Repo::forget_untracked_file(*file);
  for (const std::string& path : shown)
    if (repo::WorktreeFile* file = file_at(view.unstaged, path)) repo.read_untracked_file(*file);
  view.read_untracked = std::move(shown);
}

// A load outside an amend tells whether there are changes at all, which the
// hotkey panel shows; an amend's right list is against HEAD's parent.
void note_loaded_changes(state::State& state, const LoadedLists& loaded, bool amending) {
  if (!amending)
    note_changes(state, !loaded.status.unstaged.empty() || !loaded.status.staged.empty(), loaded.cost);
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

bool reload_lists(state::State& state, const repo::Repo& repo, std::size_t preview_height, bool may_close) {
  if (!state.commit_view) return false;
  state::CommitViewState& view = *state.commit_view;
  auto loaded = load_lists(repo, view.amending);
  if (!loaded) return false;
  note_loaded_changes(state, *loaded, view.amending);
  view.loaded_from = std::move(loaded->from);
  repo::WorktreeStatus* status = &loaded->status;
  // The untracked files read before are read again, so that the lists
  // compare whole: one of them may have changed.
  std::vector<std::string> read;
  for (const std::string& path : view.read_untracked) {
    repo::WorktreeFile* file = file_at(status->unstaged, path);
    if (file == nullptr || !file->unread) continue;
    repo.read_untracked_file(*file);
    read.push_back(path);
  }

  // Lists as they were (the watcher's news of the view's own change, say)
  // keep the selection, the colours and the scroll; only a scroll past what
  // the keys may reach comes back.
  if (status->unstaged != view.unstaged || status->staged != view.staged) {
    const ListAnchor unstaged = anchor_of(view.unstaged, view.unstaged_index, view.unstaged_list_scroll);
    const ListAnchor staged = anchor_of(view.staged, view.staged_index, view.staged_list_scroll);
    const std::optional<std::string> previous = view.selected_path;
    view.unstaged = std::move(status->unstaged);
    view.staged = std::move(status->staged);
    view.read_untracked = std::move(read);
    place(view.unstaged, unstaged, view.unstaged_index, view.unstaged_list_scroll);
    place(view.staged, staged, view.staged_index, view.staged_list_scroll);

    const auto& focused = view.staged_focus ? view.staged : view.unstaged;
    const std::size_t index = view.staged_focus ? view.staged_index : view.unstaged_index;
    view.selected_path = focused.empty() ? std::nullopt : std::optional(focused[index].path);
    // The same file keeps its place even when it got shorter.
    if (view.selected_path != previous) view.diff_scroll = 0;

    if (may_close && !view.amending && view.unstaged.empty() && view.staged.empty()) {
      state.commit_view.reset();
      state.set_status("all changes staged/unstaged");
      return true;
    }
    show_selection(state, repo);
  }
  // The last hunk's first row at the top at most: a hunk taken away from
  // the end must not leave the preview showing nothing.
  view.diff_scroll = std::min(view.diff_scroll, viewport::compute_max_scroll(view, preview_height));
  return true;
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

std::optional<LoadedLists> load_lists(const repo::Repo& repo, bool amend) {
  const auto before = utils::cpu_time_used();
  auto from = repo.status_fingerprint();
  auto status = repo.load_worktree_status(amend);
  if (!status) return std::nullopt;
  return LoadedLists{std::move(*status), std::move(from), utils::cpu_time_used() - before};
}

// The view over what one load of the lists found; absent when the status
// cannot be read, false when it found nothing and an empty view is not
// wanted.
std::optional<bool> open_over_load(state::State& state, const repo::Repo& repo, bool even_empty) {
  auto loaded = load_lists(repo, false);
  if (!loaded) return std::nullopt;
  note_loaded_changes(state, *loaded, false);
  if (!even_empty && loaded->status.unstaged.empty() && loaded->status.staged.empty()) return false;
  state.commit_view = make_commit_view(std::move(loaded->status), false);
  state.commit_view->loaded_from = std::move(loaded->from);
  show_selection(state, repo);
  return true;
}

bool open_commit_view(state::State& state, const repo::Repo& repo) {
  return open_over_load(state, repo, true).has_value();
}

std::optional<bool> open_commit_view_over_changes(state::State& state, const repo::Repo& repo) {
  return open_over_load(state, repo, false);
}

bool lists_outdated(const state::CommitViewState& view, const repo::Repo& repo) {
  return !view.loaded_from || view.loaded_from != repo.status_fingerprint();
}

bool refresh_commit_view(state::State& state, const repo::Repo& repo, std::size_t preview_height) {
  return reload_lists(state, repo, preview_height, true);
}

void reload_commit_view(state::State& state, const repo::Repo& repo, std::size_t preview_height) {
  // A stopped rebase is continued or aborted only by the user's own key.
  (void)reload_lists(state, repo, preview_height, !state.rebase_in_progress);
}

void show_selection(state::State& state, const repo::Repo& repo) {
  if (!state.commit_view) return;
  read_shown_untracked(*state.commit_view, repo);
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

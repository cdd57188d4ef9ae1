#pragma once
// The staging view's record and lists: opening the view, loading its lists
// and reading the files the screen shows, on other threads, and colouring
// the selected file. Its keys are in commit_view.cpp, the changes they make
// in commit_view_changes.hpp, and the geometry that keys and screen share in
// viewport/staging_geometry.hpp.
//
// Nothing here waits on the disk or on git: a load of the lists, or a read
// of the files that came into view, runs on another thread while the keys
// go on acting on what is shown, and its result is taken by the loop
// (take_staging_results). A load or read no one wants any more is stopped,
// its git with it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "repo/repo.hpp"
#include "state/state.hpp"
#include "tui/rect.hpp"

namespace action {

// A new view over the two lists: the first unstaged file selected, else the
// first staged one, the staged list focused when the unstaged one is empty.
// An amend view selects the first staged file first and focuses the staged
// list.
state::CommitViewState make_commit_view(repo::WorktreeStatus status, bool amending);

// Starts a load of the lists on another thread for a view that is not open
// yet (start-up's look for changes): the files a new view would show are read
// with them.
std::shared_ptr<state::ListsLoading> start_opening_load(const repo::Repo& repo);

// What a finished opening load did.
enum class Opened : std::uint8_t { View, NothingToShow, Failed };
// Opens the view over an opening load's lists when they hold anything (or
// always, with `even_empty`); the status says why when the status cannot be
// read.
Opened open_over_load(state::State& state, const repo::Repo& repo, state::ListsLoad load, bool even_empty);

// Opens the view at once, waiting for its lists, which load on another
// thread: for Tab (purpose Open), a (OpenAmend, after the index is copied)
// and a stopped rebase (OpenAlways). Its keys Tab, Esc, q and Ctrl-c close it
// meanwhile, stopping the load.
void open_view_loading(state::State& state, const repo::Repo& repo, state::ListsPurpose purpose);

// Loads the open view's lists again on another thread, for the purpose
// (the view's own change, the watcher's news, a commit). A load already
// under way is stopped and begun afresh, keeping what it was for.
void reload_in_background(state::State& state, const repo::Repo& repo, state::ListsPurpose purpose,
                          bool amended = false);

// The loop's part: takes a finished load or read of the open view and puts
// it in (a load waits while a discard waits for its answer, so that the
// question keeps meaning what the user saw), then starts the reads the
// screen now needs. True when the screen changes.
bool take_staging_results(state::State& state, const repo::Repo& repo, std::size_t preview_height);
// Takes results as they come until the deadline, or until nothing is under
// way; true when the screen changed.
bool settle_staging(state::State& state, const repo::Repo& repo, std::size_t preview_height,
                    state::Clock::time_point deadline);
// Whether the open view waits on another thread.
bool staging_busy(const state::State& state);

// The view opened and its lists loaded before returning (tests and
// benchmarks): false, changing nothing, when the status cannot be read.
bool open_commit_view(state::State& state, const repo::Repo& repo);
// The open view's lists loaded again, before returning.
void refresh_commit_view(state::State& state, const repo::Repo& repo, std::size_t preview_height);

// After the selection or a list's window moved: lets go of what was read of
// the files the screen no longer shows, starts reading those it now shows,
// and colours the selected file afresh.
void show_selection(state::State& state, const repo::Repo& repo);
// Rebuilds the syntax colouring of the file selected in the open view: of
// its hunks only the first rows, the rest as the preview reaches them.
void update_staging_highlight(state::State& state);
// Before a frame: colours the shown hunks down to the last row a terminal
// of this size can show at the current scroll.
void highlight_staging_window(state::State& state, tui::Size size);

}  // namespace action

#include "action/commit_view_changes.hpp"

#include <algorithm>
#include <string_view>

#include "action/commit_flow.hpp"
#include "action/commit_view_lists.hpp"
#include "action/editor.hpp"
#include "action/rebase.hpp"
#include "utils/text.hpp"
#include "viewport/staging_geometry.hpp"

namespace action {
namespace {

// A change that worked reloads the lists; one that failed says why. With
// `reload_failed` a failure reloads them too: a discard git reports failed
// may have restored the file all the same. The next key then acts on what is
// there; lists that are as they were stay as they are.
void reload_or_report(state::State& state, const repo::Repo& repo, std::size_t height,
                      const std::expected<void, std::string>& done, std::string_view prefix,
                      bool reload_failed = false) {
  if (done) {
    refresh_commit_view(state, repo, height);
    return;
  }
  if (reload_failed) refresh_commit_view(state, repo, height);
  state.set_status(std::string(prefix) + done.error());
}

// The same for a change to the path's index entry, which an amend view
// notes: cancelling it puts back only what it changed.
void index_changed(state::State& state, const repo::Repo& repo, std::size_t height, const std::string& path,
                   const std::expected<void, std::string>& done, std::string_view prefix) {
  if (done && state.commit_view->amending) state.commit_view->amend_changed_paths.insert(path);
  reload_or_report(state, repo, height, done, prefix);
}

// A write that found the file no longer what the view shows (it changed
// since the lists were loaded: an editor saved it, another git staged it)
// wrote nothing: the lists are loaded again, so the next key acts on what
// the file holds now, and the status says so.
void changed_under_view(state::State& state, const repo::Repo& repo, std::size_t height,
                        const std::string& path) {
  refresh_commit_view(state, repo, height);
  state.set_status(utils::decode_lossy(path) + " changed: the view has been reloaded");
}

// The outcome of a hunk write: any but that goes as a change of the index
// (`index`) or of the work tree does.
void hunk_written(state::State& state, const repo::Repo& repo, std::size_t height, const std::string& path,
                  const std::expected<repo::WriteResult, std::string>& done, std::string_view prefix,
                  bool index = true) {
  if (done && *done == repo::WriteResult::Changed) {
    changed_under_view(state, repo, height, path);
    return;
  }
  const std::expected<void, std::string> outcome =
      done ? std::expected<void, std::string>() : std::unexpected(done.error());
  if (index)
    index_changed(state, repo, height, path, outcome, prefix);
  else
    reload_or_report(state, repo, height, outcome, prefix);
}

// A write the user stopped: git was interrupted as Ctrl-c interrupts it and
// left what it leaves then, which the lists show.
void stopped(state::State& state, const repo::Repo& repo, std::size_t height, std::string message) {
  refresh_commit_view(state, repo, height);
  state.set_status(std::move(message));
}

// A conflicted file is staged only once no conflict section is left in it:
// staging would mark the file resolved, markers and all. The file is read
// now, as it may have been resolved by hand since the lists were loaded.
bool refuse_unresolved(state::State& state, const repo::Repo& repo, const repo::WorktreeFile* unstaged) {
  if (unstaged == nullptr || unstaged->kind != repo::ChangeKind::Conflicted) return false;
  const std::size_t left = repo.conflict_blocks_left(unstaged->path);
  if (left == 0) return false;
  state.set_status(std::to_string(left) + " conflicts left in " + utils::decode_lossy(unstaged->path) +
                   ": take a side with 1 or 2");
  return true;
}

bool can_discard_hunks_of(repo::ChangeKind kind) {
  switch (kind) {
    case repo::ChangeKind::Modified:
    case repo::ChangeKind::Added:
    case repo::ChangeKind::Deleted:
    case repo::ChangeKind::Renamed:
    case repo::ChangeKind::TypeChange:
      return true;
    case repo::ChangeKind::Untracked:
    case repo::ChangeKind::Conflicted:
      break;
  }
  return false;
}

}  // namespace

void stage_selected_file(state::State& state, const repo::Repo& repo, std::size_t height, RunWait& wait) {
  const state::CommitViewState& view = *state.commit_view;
  if (view.staged_focus || !view.selected_path) return;
  if (refuse_unresolved(state, repo, viewport::unstaged_entry(view))) return;
  const std::string path = *view.selected_path;
  const auto done =
      wait_for(wait, "git add", [&](std::stop_token stop) { return repo.stage_file(path, stop); });
  if (!done.result && done.stopped) {
    stopped(state, repo, height, "stage stopped");
    return;
  }
  index_changed(state, repo, height, path, done.result, "failed to stage: ");
}

void unstage_selected_file(state::State& state, const repo::Repo& repo, std::size_t height) {
  const state::CommitViewState& view = *state.commit_view;
  if (!view.staged_focus || !view.selected_path) return;
  index_changed(state, repo, height, *view.selected_path,
                repo.unstage_file(*view.selected_path, view.amending), "failed to unstage: ");
}

void stage_hunk_under_cursor(state::State& state, const repo::Repo& repo, std::size_t height, RunWait& wait) {
  const state::CommitViewState& view = *state.commit_view;
  if (view.staged_focus || !view.selected_path) return;
  const std::string path = *view.selected_path;
  if (refuse_unresolved(state, repo, viewport::unstaged_entry(view))) return;
  const auto hunk = viewport::find_topmost_visible_hunk(view, true);
  if (!hunk) return;
  // A file behind a filter driver goes in through git add, and its filter.
  const auto done =
      wait_for(wait, "git add", [&](std::stop_token stop) { return repo.stage_hunk(path, *hunk, stop); });
  if (!done.result && done.stopped) {
    stopped(state, repo, height, "stage stopped");
    return;
  }
  hunk_written(state, repo, height, path, done.result, "failed to stage hunk: ");
}

void unstage_hunk_under_cursor(state::State& state, const repo::Repo& repo, std::size_t height) {
  const state::CommitViewState& view = *state.commit_view;
  if (!view.staged_focus || !view.selected_path) return;
  const std::string path = *view.selected_path;
  const auto hunk = viewport::find_topmost_visible_hunk(view, false);
  if (!hunk) return;
  hunk_written(state, repo, height, path, repo.unstage_hunk(path, *hunk, view.amending),
               "failed to unstage hunk: ");
}

void ask_to_discard_hunk(state::State& state) {
  const state::CommitViewState& view = *state.commit_view;
  const repo::WorktreeFile* unstaged = viewport::unstaged_entry(view);
  if (view.staged_focus || !unstaged || !can_discard_hunks_of(unstaged->kind) ||
      unstaged->unstaged_hunks.empty() || !viewport::find_topmost_visible_hunk(view, true))
    return;
  state.pending_discard = {unstaged->path, state::DiscardKind::Hunk};
}

void ask_to_discard_file(state::State& state) {
  const state::CommitViewState& view = *state.commit_view;
  if (view.staged_focus || !view.selected_path) return;
  const repo::WorktreeFile* unstaged = viewport::unstaged_entry(view);
  // A conflict is resolved with 1 and 2, not thrown away.
  if (unstaged && unstaged->kind == repo::ChangeKind::Conflicted) return;
  const bool untracked = unstaged && unstaged->kind == repo::ChangeKind::Untracked;
  state.pending_discard = {*view.selected_path,
                           untracked ? state::DiscardKind::UntrackedFile : state::DiscardKind::FileChanges};
}

void answer_discard(state::State& state, const repo::Repo& repo, std::size_t height, bool yes,
                    RunWait& wait) {
  const auto [path, kind] = std::move(*state.pending_discard);
  state.pending_discard.reset();
  if (!yes) return;

  if (kind == state::DiscardKind::Hunk) {
    const auto hunk = viewport::find_topmost_visible_hunk(*state.commit_view, true);
    if (!hunk) return;
    hunk_written(state, repo, height, path, repo.discard_hunk(path, *hunk),
                 "failed to discard hunk: ", false);
    return;
  }
  const bool untracked = kind == state::DiscardKind::UntrackedFile;
  // What the view shows of the file: only that is thrown away.
  const auto& unstaged = state.commit_view->unstaged;
  const auto found = std::ranges::find(unstaged, path, &repo::WorktreeFile::path);
  const std::vector<repo::Hunk> shown =
      found != unstaged.end() ? found->unstaged_hunks : std::vector<repo::Hunk>();
  // A tracked file is restored by git checkout, through its smudge filter.
  const auto waited = wait_for(wait, "git checkout", [&](std::stop_token stop) {
    return repo.discard_file(path, untracked, shown, stop);
  });
  if (!waited.result && waited.stopped) {
    stopped(state, repo, height, "discard stopped");
    return;
  }
  const auto& done = waited.result;
  if (done && *done == repo::WriteResult::Changed) {
    changed_under_view(state, repo, height, path);
    return;
  }
  if (done) state.set_status((untracked ? "deleted " : "discarded ") + utils::decode_lossy(path));
  reload_or_report(state, repo, height,
                   done ? std::expected<void, std::string>() : std::unexpected(done.error()),
                   "failed to discard: ", true);
}

void take_conflict_side(state::State& state, const repo::Repo& repo, std::size_t height, bool ours) {
  const repo::WorktreeFile* unstaged = viewport::unstaged_entry(*state.commit_view);
  if (!unstaged || !viewport::shows_conflicts(*unstaged)) return;
  // A copy: the reload below replaces the lists.
  const std::string path = unstaged->path;
  const auto starts = viewport::conflict_section_starts(unstaged->conflict_sections);
  const std::size_t section = viewport::index_under_cursor(starts, state.commit_view->diff_scroll);
  auto done = repo.resolve_conflict(path, section, ours);
  if (!done) {
    state.set_status("failed to resolve: " + done.error());
    return;
  }
  ++state.commit_view->resolved_sections[path];
  refresh_commit_view(state, repo, height);
}

void edit_selected_file(state::State& state, const repo::Repo& repo, tui::Terminal& terminal) {
  if (!state.commit_view->selected_path) return;
  const std::string path = *state.commit_view->selected_path;
  // The work tree, not Repo.path: that may name the .git directory.
  auto ran = run_with_terminal(terminal, editor_command(editor_program(repo), {repo.workdir_path(path)}));
  if (!ran)
    state.set_status("failed to open editor: " + ran.error());
  else if (!ran->success())
    state.set_status("editor exited with error");
  else
    refresh_commit_view(state, repo, viewport::diff_viewport_height(terminal));
}

void commit_or_continue(state::State& state, repo::Repo& repo, tui::Terminal& terminal, RunWait& wait) {
  const state::CommitViewState& view = *state.commit_view;
  if (state.rebase_in_progress) {
    if (!view.unstaged.empty())
      state.set_status("stage all changes before continuing rebase");
    else
      continue_rebase(state, repo, wait);
    return;
  }
  if (view.staged.empty()) {
    state.set_status("nothing staged to commit");
    return;
  }
  commit_with_editor(state, repo, terminal, wait, view.amending);
}

bool restore_index_after_amend(state::State& state, const repo::Repo& repo) {
  const state::CommitViewState& view = *state.commit_view;
  if (!view.index_before_amend) {
    // A view opened without a copy of the index can only go back to HEAD.
    (void)repo.reset_index_to_head();
    return true;
  }
  // Entries changed elsewhere meanwhile (a commit or a git add in another
  // shell) stay as they are now.
  if (auto restored = repo.restore_index(*view.index_before_amend, view.amend_changed_paths); !restored) {
    state.set_status("failed to restore the index: " + restored.error());
    return false;
  }
  return true;
}

}  // namespace action

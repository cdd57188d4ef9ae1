/*
 * Carries out the log's commands that need no prompt. The staging and amend views load the lists
 * of changes and keep them in state.commit_view. The clipboard copy waits on its program through
 * RunWait so the user can stop it, the browser is opened in place, and a fetch is handed to a
 * worker thread whose result arrives through state.fetch_task. Outcomes reach the user as status
 * messages.
 */
#include "action/log_commands.hpp"

#include "action/browser.hpp"
#include "action/clipboard.hpp"
#include "action/commit_view_lists.hpp"
#include "action/git_runs.hpp"
#include "action/hotkey_panel.hpp"
#include "tui/fatal.hpp"
#include "utils/cpu_time.hpp"
#include "utils/worker.hpp"

namespace action {

std::optional<bool> look_for_changes(state::State& state, const repo::Repo& repo) {
  // The cost is the processor time around the look, which note_changes uses to space the hotkey
  // panel's own looks.
  const auto before = utils::cpu_time_used();
  const auto changes = repo.look_for_changes();
  if (changes) {
    note_changes(state, *changes, utils::cpu_time_used() - before);
    return *changes;
  }
  state.set_status("failed to read the status: " + changes.error());
  return std::nullopt;
}

std::optional<bool> open_view_over_changes(state::State& state, const repo::Repo& repo) {
  // One load of the lists tells whether there is anything and shows it: a
  // look for changes first would list the untracked files twice.
  if (const auto opened = open_commit_view_over_changes(state, repo)) return opened;
  // Only the look says why the status cannot be read.
  const auto changes = look_for_changes(state, repo);
  // A failed look or a clean tree is returned as it is; otherwise there are changes and the commit
  // view is opened, its failure giving absent.
  if (!changes || !*changes) return changes;
  if (!open_commit_view(state, repo)) return std::nullopt;
  return true;
}

void open_staging_view(state::State& state, const repo::Repo& repo) {
  const auto opened = open_view_over_changes(state, repo);
  if (!opened) return;
  // False means the status was read and holds nothing to stage.
  if (!*opened) {
    state.set_status("no changes to stage");
    return;
  }
  // The details search stays for when the details open again.
  state.commit_details.reset();
}

void open_amend_view(state::State& state, const repo::Repo& repo) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
  // Only the commit HEAD points at can be amended; any other selected row is refused.
  if (commit->id != repo.head_sha()) {
    state.set_status("can only amend the latest commit");
    return;
  }
  // A shallow clone's boundary has no parent in this history either.
  if (commit->parent_ids.empty() || repo.is_shallow_boundary(commit->id)) {
    state.set_status("cannot amend: the first commit has no parent");
    return;
  }
  if (commit->parent_ids.size() > 1) {
    state.set_status("cannot amend: merge commits can't be amended");
    return;
  }
  // Cancelling puts this copy back, so an index that cannot be read now
  // must not be edited at all.
  auto before = repo.snapshot_index();
  // An unreadable index skips the load, and both cases end in the same message.
  auto loaded = before ? load_lists(repo, true) : std::nullopt;
  if (!loaded) {
    state.set_status("could not open commit for amend");
    return;
  }
  state.commit_view = make_commit_view(std::move(loaded->status), true);
  state.commit_view->loaded_from = std::move(loaded->from);
  state.commit_view->index_before_amend = std::move(*before);
  show_selection(state, repo);
  state.commit_details.reset();
  state.set_status("amending HEAD — edit staging, c to commit, esc to cancel");
}

void copy_commit_id(state::State& state, const repo::Repo& repo, RunWait& wait) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
  const std::string id = commit->id.hex();
  // The copy runs under wait_for with a stop token, so the user can stop a clipboard program that
  // does not return; the result picks the message.
  switch (wait_for(wait, "the clipboard program", [&](std::stop_token stop) {
            return copy_to_clipboard(id, std::move(stop));
          }).result) {
    case Clipboard::Copied:
      state.set_status("copied " + commit->id.short_hex());
      return;
    case Clipboard::Failed:
      state.set_status("failed to copy " + commit->id.short_hex());
      return;
    // No clipboard program: no status is set here.
    case Clipboard::NoProgram:
      return;
    case Clipboard::Stopped:
      state.set_status("copy stopped");
      return;
  }
}

void open_commit_page(state::State& state, const repo::Repo& repo) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
  // Checked by the selected row before the URL is built.
  if (!repo.commit_is_on_remote(state.selected)) {
    state.set_status("commit not on remote");
    return;
  }
  const auto url = repo.commit_url(commit->id);
  if (!url) {
    state.set_status("no remote URL");
    return;
  }
  if (!open_in_browser(*url)) {
    state.set_status("failed to open browser");
    return;
  }
  state.set_status("opened in browser");
}

void start_fetch(state::State& state, const repo::Repo& repo) {
  if (!repo.has_remote()) {
    state.set_status("no remote configured");
    return;
  }
  // While a fetch runs, the key does nothing more.
  if (state.fetch_task) return;
  state.fetch_task = state::Task<state::FetchResult>{
      utils::spawn_worker<state::FetchResult>([place = repo.git_place()] { return fetch_worker(place); },
                                              tui::fatal),
      0};
  // Any old status is cleared as the fetch starts.
  state.status_message.reset();
}

}  // namespace action

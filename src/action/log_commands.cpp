#include "action/log_commands.hpp"

#include "action/browser.hpp"
#include "action/clipboard.hpp"
#include "action/commit_view_lists.hpp"
#include "action/git_runs.hpp"
#include "action/hotkey_panel.hpp"
#include "tui/fatal.hpp"
#include "utils/worker.hpp"

namespace action {

void open_staging_view(state::State& state, const repo::Repo& repo) {
  open_view_loading(state, repo, state::ListsPurpose::Open);
}

void open_amend_view(state::State& state, const repo::Repo& repo) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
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
  // The index is copied before the lists load, so that cancelling can put
  // it back.
  open_view_loading(state, repo, state::ListsPurpose::OpenAmend);
  state.set_status("amending HEAD — edit staging, c to commit, esc to cancel");
}

void copy_commit_id(state::State& state, const repo::Repo& repo, RunWait& wait) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
  const std::string id = commit->id.hex();
  switch (wait_for(wait, "the clipboard program", [&](std::stop_token stop) {
            return copy_to_clipboard(id, std::move(stop));
          }).result) {
    case Clipboard::Copied:
      state.set_status("copied " + commit->id.short_hex());
      return;
    case Clipboard::Failed:
      state.set_status("failed to copy " + commit->id.short_hex());
      return;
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
  if (state.fetch_task) return;
  state.fetch_task = state::Task<state::FetchResult>{
      utils::spawn_worker<state::FetchResult>([place = repo.git_place()] { return fetch_worker(place); },
                                              tui::fatal),
      0};
  state.status_message.reset();
}

}  // namespace action

/*
 * Reverting the selected commit in two steps: start_revert accepts only commits in HEAD's history
 * and raises the confirmation, whose keys execute_revert_confirmation_mode handles. Confirm runs
 * git revert through the wait and reports the outcome in the status bar. When HEAD's own commit
 * was reverted, it reloads the log onto the new HEAD.
 */
#include "action/revert.hpp"

#include "action/action.hpp"
#include "action/git_runs.hpp"
#include "repo/git_cli.hpp"

namespace action {

namespace {

void revert_selected(state::State& state, const repo::Repo& repo, RunWait& wait) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
  const repo::Oid id = commit->id;
  // Read before the run, so a HEAD that differs afterwards is the commit the revert made.
  const std::optional<repo::Oid> head_before = repo.head_commit_id();
  const auto run = wait_for(wait, "git revert", [&](std::stop_token stop) {
    return repo::run_git({"revert", "--no-edit", id.hex()}, repo.git_place(), {}, std::move(stop));
  });
  report_git_run(state, run.result, "revert failed: ", "reverted " + id.short_hex(), "revert stopped");
  // HEAD's own commit reverted: the selection follows HEAD to the revert.
  if (run.result && head_before == id)
    if (const auto head = repo.head_commit_id(); head && head != head_before)
      state.reload_log_onto_commit(*head);
}

}  // namespace

void start_revert(state::State& state, const repo::Repo& repo) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
  if (!repo.is_ancestor_of_head(commit->id)) {
    state.set_status("can only revert commits in HEAD's history");
    return;
  }
  state.confirming_revert = true;
  state.status_message.reset();
}

void Action::execute_revert_confirmation_mode(state::State& state, repo::Repo& repo, RunWait& wait) const {
  switch (kind) {
    case Escape:
    case Interrupt:
      state.confirming_revert = false;
      return;
    case Confirm:
      revert_selected(state, repo, wait);
      state.confirming_revert = false;
      return;
    // Any other key leaves the confirmation up.
    default:
      return;
  }
}

}  // namespace action

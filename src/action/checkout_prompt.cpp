/*
 * Checks out either the selected commit detached or a local branch the user names at it, reporting
 * through the status line. checkout_from_log chooses between an immediate detached checkout and
 * opening the prompt. execute_checkout_mode feeds keys to the shared branch prompt, whose confirm
 * calls checkout_named; an empty text falls back to detached. Each git run goes through wait_for
 * and ends in report_checkout.
 */
#include "action/checkout_prompt.hpp"

#include "action/action.hpp"
#include "action/branch_prompt.hpp"

namespace action {

namespace {

// Whatever the outcome, the log is loaded again: a checkout that failed
// late may have moved HEAD all the same, and one the user stopped leaves
// what git had written by then.
void report_checkout(state::State& state, const Waited<std::expected<void, std::string>>& done,
                     std::string checked_out) {
  // Success shows the given text; a stop is told apart from a failure, whose error text is shown
  // as it stands.
  if (done.result)
    state.set_status(std::move(checked_out));
  else if (done.stopped)
    state.set_status("checkout stopped");
  else
    state.set_status(done.result.error());
  state.reload_log();
}

void checkout_detached(state::State& state, const repo::Repo& repo, const repo::Oid& id, RunWait& wait) {
  report_checkout(
      state, wait_for(wait, "checkout", [&](std::stop_token stop) { return repo.checkout_sha(id, stop); }),
      "checked out " + id.short_hex());
}

void checkout_named(state::State& state, const repo::Repo& repo, const repo::Oid& id, RunWait& wait) {
  // Copied, so the lambda below reads the name as it was at Enter.
  const std::string name = state.checkout_input;
  if (name.empty()) {
    checkout_detached(state, repo, id, wait);
    return;
  }
  // Nothing is checked out unless names_branch_at accepts the name for this commit.
  if (!names_branch_at(state, repo, name, id)) return;
  report_checkout(
      state,
      wait_for(wait, "checkout", [&](std::stop_token stop) { return repo.checkout_branch(name, stop); }),
      "checked out " + name);
}

}  // namespace

void checkout_from_log(state::State& state, repo::Repo& repo, RunWait& wait) {
  const repo::Commit* commit = state::selected_commit(state, repo);
  if (!commit) return;
  // With no local branch at the commit there is nothing to choose, so it goes detached at once.
  if (repo.local_branches_at(commit->id).empty()) {
    checkout_detached(state, repo, commit->id, wait);
    return;
  }
  // The prompt opens empty, so Enter alone checks the commit out detached.
  state.checkout_input.clear();
  open_prompt(state, state.checking_out);
}

void Action::execute_checkout_mode(state::State& state, repo::Repo& repo, RunWait& wait) const {
  run_branch_prompt(
      *this, state, repo,
      {.text = state.checkout_input,
       .open = state.checking_out,
       .candidates = &repo::Repo::local_branches_at,
       .empty_confirms = true,
       .confirm = [&](const repo::Commit* commit) { checkout_named(state, repo, commit->id, wait); }});
}

}  // namespace action

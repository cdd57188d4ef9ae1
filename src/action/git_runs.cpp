/*
 * Turns single git runs into what the user sees. The fetch and push workers each make one run on a
 * background thread and wrap its outcome with git_run_result, while report_git_run does the same
 * on the main thread, writing the status message and deciding whether the log is reloaded.
 */
#include "action/git_runs.hpp"

namespace action {

state::FetchResult fetch_worker(const repo::GitPlace& place) {
  return git_run_result<state::FetchResult>(repo::run_git({"fetch", "--all", "--prune"}, place), "fetched",
                                            "fetch failed: ");
}

state::PushResult push_worker(const std::string& branch, const repo::GitPlace& place) {
  return git_run_result<state::PushResult>(repo::run_git({"push", "-u", "origin", branch}, place),
                                           "pushed " + branch, "push failed: ");
}

std::string git_run_message(const std::expected<void, repo::GitFailure>& run, std::string done,
                            std::string_view failed_prefix) {
  if (run) return done;
  return std::string(failed_prefix) + run.error().message;
}

void report_git_run(state::State& state, const std::expected<void, repo::GitFailure>& run,
                    std::string_view failed_prefix, std::string done, std::string stopped) {
  // A run the user stopped is told apart from git's own failures: it gets the `stopped` text
  // instead of git's message, and a reload as well.
  const bool ended_by_user = !run && run.error().stopped;
  if (run || ended_by_user) state.reload_log();
  state.set_status(ended_by_user ? std::move(stopped) : git_run_message(run, std::move(done), failed_prefix));
}

}  // namespace action

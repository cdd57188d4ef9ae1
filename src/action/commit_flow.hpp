#pragma once
// Committing the index, or amending HEAD, with a message written in the
// user's editor.

#include "action/run_wait.hpp"
#include "repo/repo.hpp"
#include "state/state.hpp"
#include "tui/terminal.hpp"

namespace action {

// A commit through git (hooks, signing) waits on git through `wait`: one the
// user stops is not made, and the next c starts from the message written.
void commit_with_editor(state::State& state, repo::Repo& repo, tui::Terminal& terminal, RunWait& wait,
                        bool amend);

}  // namespace action

#pragma once
// The hotkey panel's side of the handlers: showing and hiding it, and
// keeping the facts it shows that do not depend on the selected commit.

#include <chrono>

#include "repo/repo.hpp"
#include "state/state.hpp"

namespace action {

// How old the remote's facts may grow while the panel stays open.
inline constexpr auto PANEL_FACTS_AGE = std::chrono::seconds(1);
// A look for changes waits this many times what the last one (or the last
// load of the lists) cost after it, so that looks take about 3% of a core
// however large the tree, and at least PANEL_FACTS_AGE; after a change to
// the repository only this many times.
inline constexpr int CHANGES_LOOK_SPACING = 30;
inline constexpr int OUTDATED_LOOK_SPACING = 4;

// ? in the log: shows or hides the panel, asking its facts when it opens.
void toggle_hotkeys(state::State& state, const repo::Repo& repo,
                    state::Clock::time_point now = state::Clock::now());

// Asks the remote's facts now; whether there are changes is what was last
// learnt, a look started when nothing was.
void ask_panel_facts(state::State& state, const repo::Repo& repo, state::Clock::time_point now);

// While the panel is shown: takes a look that has ended, starts one when it
// is due, and asks the remote's facts again when they have grown old. True
// when what the panel shows changed.
bool keep_panel_facts(state::State& state, const repo::Repo& repo, state::Clock::time_point now);

// What a load of the lists, or a look made on the spot, tells: the answer
// learnt now, and the processor time that took, which spaces the looks as a
// look's own does. A look under way is dropped, as it began before.
void note_changes(state::State& state, bool has_changes, std::chrono::nanoseconds cost,
                  state::Clock::time_point now = state::Clock::now());
// The repository has changed: what was learnt is looked at again soon.
void changes_outdated(state::State& state);

}  // namespace action

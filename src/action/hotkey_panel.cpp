/*
 * Keeps the hotkey panel's facts current: whether there are changes, whether there is a remote,
 * and the remote host's name. The changes answer comes from looks run one at a time on a worker
 * thread, each recorded in state.changes with the processor time it took. keep_panel_facts
 * collects an ended look and, while the panel is shown, starts another when look_due allows.
 * note_changes records answers learnt elsewhere and drops a look under way, and changes_outdated
 * shortens the wait before the next look.
 */
#include "action/hotkey_panel.hpp"

#include <algorithm>

#include "tui/fatal.hpp"
#include "utils/cpu_time.hpp"
#include "utils/worker.hpp"

namespace action {
namespace {

// A look on another thread, over a repository object of its own that holds
// only where the repository is.
void start_look(state::ChangesKnown& changes, const repo::Repo& repo) {
  // The thread gets its own repository object holding only the place, so it never reads the
  // caller's repo.
  repo::Repo where = repo.place_only();
  changes.outdated = false;
  // Replacing the stop source, as note_changes also does, is what ends a look's git; its token
  // goes to the worker.
  changes.look_stop = utils::StopOnDrop();
  changes.look = utils::spawn_worker<state::ChangesLook>(
      [where = std::move(where), stop = changes.look_stop.token()] {
        const auto before = utils::cpu_time_used();
        const bool found = where.has_changes(stop);
        return state::ChangesLook{found, utils::cpu_time_used() - before};
      },
      tui::fatal);
}

bool look_due(const state::ChangesKnown& changes, state::Clock::time_point now) {
  if (changes.look) return false;
  if (!changes.has_changes) return true;
  const auto spacing = changes.outdated ? OUTDATED_LOOK_SPACING : CHANGES_LOOK_SPACING;
  // For example, a cost of 50 ms waits 30 × 50 = 1.5 s, and a cost of 20 ms gives 0.6 s, raised to
  // the 1 s floor; when outdated, 4 × 50 = 200 ms, with no floor.
  auto wait = std::chrono::duration_cast<state::Clock::duration>(changes.cost * spacing);
  if (!changes.outdated) wait = std::max<state::Clock::duration>(wait, PANEL_FACTS_AGE);
  return now - changes.learnt >= wait;
}

// The answer of a look that has ended; true when it differs from what was
// known. A look whose thread ended without a word leaves it as it was.
bool take_look(state::ChangesKnown& changes, state::Clock::time_point now) {
  if (!changes.look) return false;
  std::optional<state::ChangesLook> ended;
  switch (changes.look->try_recv(ended)) {
    case utils::Poll::Empty:
      return false;
    case utils::Poll::Disconnected:
      // Tried again after the usual wait, not on the next pass.
      changes.look.reset();
      // An unknown answer becomes false so that look_due waits out the spacing instead of finding
      // nothing learnt and starting a look at once.
      changes.has_changes = changes.has_changes.value_or(false);
      changes.learnt = now;
      return false;
    case utils::Poll::Message:
      break;
  }
  changes.look.reset();
  // An answer where none was known before always counts as different.
  const bool differs = changes.has_changes != ended->has_changes;
  changes.has_changes = ended->has_changes;
  changes.cost = ended->cost;
  changes.learnt = now;
  return differs;
}

bool show_changes(state::State& state) {
  const bool known = state.changes.has_changes.value_or(false);
  if (!state.panel_facts || state.panel_facts->has_changes == known) return false;
  state.panel_facts->has_changes = known;
  return true;
}

}  // namespace

void ask_panel_facts(state::State& state, const repo::Repo& repo, state::Clock::time_point now) {
  state.panel_facts = state::PanelFacts{state.changes.has_changes.value_or(false), repo.has_remote(),
                                        repo.remote_host_name().value_or("github"), now};
  if (look_due(state.changes, now) && !state.changes.has_changes) start_look(state.changes, repo);
}

void toggle_hotkeys(state::State& state, const repo::Repo& repo, state::Clock::time_point now) {
  state.show_hotkeys = !state.show_hotkeys;
  if (state.show_hotkeys)
    ask_panel_facts(state, repo, now);
  else
    state.panel_facts.reset();
}

bool keep_panel_facts(state::State& state, const repo::Repo& repo, state::Clock::time_point now) {
  (void)take_look(state.changes, now);
  if (!state.show_hotkeys) return false;
  if (look_due(state.changes, now)) start_look(state.changes, repo);
  // Remote facts younger than PANEL_FACTS_AGE stay as they are; only the changes answer may
  // differ.
  if (state.panel_facts && now - state.panel_facts->asked < PANEL_FACTS_AGE) return show_changes(state);
  const std::optional<state::PanelFacts> before = state.panel_facts;
  ask_panel_facts(state, repo, now);
  const state::PanelFacts& after = *state.panel_facts;
  return !before || before->has_changes != after.has_changes || before->has_remote != after.has_remote ||
         before->host_word != after.host_word;
}

void note_changes(state::State& state, bool has_changes, std::chrono::nanoseconds cost,
                  state::Clock::time_point now) {
  // A look under way is answered already: it and its git end.
  state.changes.look.reset();
  state.changes.look_stop = utils::StopOnDrop();
  state.changes.has_changes = has_changes;
  state.changes.cost = cost;
  state.changes.learnt = now;
  state.changes.outdated = false;
  (void)show_changes(state);
}

void changes_outdated(state::State& state) { state.changes.outdated = true; }

}  // namespace action

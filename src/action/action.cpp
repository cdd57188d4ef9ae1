/*
 * Turns one key command into work. execute first sends the four focus commands to tmux. Outside
 * the staging view, which uses them for its own lists, it then routes the command by the mode
 * state::mode_of reports to that mode's handler. typed_char maps a command back to the character a
 * prompt inserts. The tmux pane move goes through wait as every git run does, so the user can stop
 * it too.
 */
#include "action/action.hpp"

#include "action/tmux.hpp"

namespace action {

namespace {

// Only the four Focus kinds give a direction; every other kind gives nothing, so execute falls
// through to the mode switch.
std::optional<PaneDirection> pane_direction(Action::Kind kind) {
  switch (kind) {
    case Action::FocusLeft:
      return PaneDirection::Left;
    case Action::FocusRight:
      return PaneDirection::Right;
    case Action::FocusDown:
      return PaneDirection::Down;
    case Action::FocusUp:
      return PaneDirection::Up;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool Action::execute(state::State& state, repo::Repo& repo, tui::Terminal& terminal, RunWait& wait) const {
  using state::Mode;
  const Mode mode = state::mode_of(state);
  // The staging view has Ctrl-h/j/k/l for its own lists.
  if (const auto direction = pane_direction(kind); direction && mode != Mode::CommitView) {
    (void)wait.run("tmux select-pane", [&](std::stop_token stop) { select_tmux_pane(*direction, stop); });
    // Whatever the tmux run reports, the pane move ends this key's handling and never ends the
    // program; its result is discarded.
    return false;
  }
  switch (mode) {
    case Mode::CommitView:
      execute_commit_view_mode(state, repo, terminal, wait);
      return false;
    case Mode::Search:
      execute_search_mode(state, repo, terminal);
      return false;
    case Mode::CreateBranch:
      execute_create_branch_mode(state, repo);
      return false;
    case Mode::DeleteBranch:
      execute_delete_branch_mode(state, repo);
      return false;
    case Mode::Checkout:
      execute_checkout_mode(state, repo, wait);
      return false;
    case Mode::RebaseInProgress:
      execute_rebase_in_progress_mode(state, repo, wait);
      return false;
    case Mode::RebaseBranchSelection:
      execute_rebase_branch_selection_mode(state, repo);
      return false;
    case Mode::RebaseTarget:
      execute_rebase_target_mode(state, repo, wait);
      return false;
    case Mode::RevertConfirmation:
      execute_revert_confirmation_mode(state, repo, wait);
      return false;
    case Mode::Push:
      execute_push_mode(state, repo);
      return false;
    case Mode::MoveBranchSelection:
      execute_move_branch_selection_mode(state, repo);
      return false;
    case Mode::MoveTarget:
      // The move-target handler needs only how many commits are loaded, not the repository itself.
      execute_move_target_mode(state, repo.commits.size());
      return false;
    case Mode::MoveConfirmation:
      execute_move_confirmation_mode(state, repo, wait);
      return false;
    case Mode::Log:
      // The log view is the one mode whose handler's answer is passed on; every other case returns
      // false.
      return execute_normal_mode(state, repo, terminal, wait);
  }
  // Reached only when mode holds a value outside the listed enumerators; the program goes on.
  return false;
}

std::optional<char32_t> Action::typed_char() const {
  // Digit and Char carry their character in ch: Action(Char, U'x') types 'x'.
  if (kind == Digit || kind == Char) return ch;
  // Other kinds are looked up in CHARACTER_KEYS, so Action(MoveDown) types 'j' in a prompt.
  for (const CharacterKey& key : CHARACTER_KEYS)
    if (key.kind == kind) return key.key;
  return std::nullopt;
}

}  // namespace action

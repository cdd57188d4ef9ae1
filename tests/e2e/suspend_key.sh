#!/usr/bin/env bash
# Ctrl-z from an interactive shell, in every mode: in the log, in a prompt
# with text typed and in the staging view, it stops the program and gives
# the terminal back cooked, so what is typed next is the shell's; fg takes
# the terminal again and paints the whole screen, the mode and its text as
# they were.
# Usage: bash suspend_key.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"

start_in_shell "$repo"
wait_row "▶" "commit number 3"

# Ctrl-z, a shell command that must run in the shell, then fg; $1 is what the
# screen shows again.
suspend_and_resume() {
  keys C-z
  expect_stopped
  wait_gone "$1"
  type_text "clear; echo \"shell \$((6 * $2))\""
  keys Enter
  wait_for "shell $((6 * $2))"
  type_text "fg"
  keys Enter
  expect_taken_back "$1"
  wait_gone "shell $((6 * $2))"
}

# The log.
suspend_and_resume "? → show hotkeys" 7
wait_row "▶" "commit number 3"
keys j
wait_row "▶" "commit number 2"

# The search prompt, with text typed.
keys /
type_text "number"
wait_for "/number"
suspend_and_resume "/number" 8
keys Escape
wait_gone "/number"

# The staging view.
echo changed >"$repo/file.txt"
keys Tab
wait_for "Unstaged (1)"
suspend_and_resume "Unstaged (1)" 9
keys Escape
wait_gone "Unstaged (1)"
[[ $(cat "$repo/file.txt") == changed ]] || fail "the change was touched"

keys q
wait_for 'PROMPT$'
tty_cooked || fail "the terminal was left raw after quitting"
echo "suspend key checks passed"

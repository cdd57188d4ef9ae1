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

tm new-session -d -s "$E2E_SESSION" -x 100 -y 30 -e TZ=UTC -e HOME="$HOME" \
  -e GIT_CONFIG_NOSYSTEM=1 -e LC_ALL=C.UTF-8 "bash --norc --noprofile -i"
pane_tty=$(pane_state '#{pane_tty}')
type_text "PS1='PROMPT\$ '; cd $(printf '%q' "$repo")"
keys Enter
wait_for 'PROMPT$'
type_text "$(printf '%q' "$E2E_BIN")"
keys Enter
wait_row "▶" "commit number 3"
app=$(pgrep -P "$(pane_state '#{pane_pid}')" -x tarnwick) || fail "no program under the shell"

cooked() {
  local modes
  modes=$(stty -F "$pane_tty" -a)
  grep -qw icanon <<<"$modes" && grep -qw echo <<<"$modes"
}

# Ctrl-z, a shell command that must run in the shell, then fg; $1 is what the
# screen shows again.
suspend_and_resume() {
  keys C-z
  wait_for "Stopped"
  [[ $(ps -o stat= -p "$app") == T* ]] || fail "the program did not stop"
  [[ $(pane_state '#{alternate_on}') == 0 ]] || fail "the alternate screen is still on while stopped"
  cooked || fail "the terminal was left raw while stopped: $(stty -F "$pane_tty" -a)"
  wait_gone "$1"
  type_text "clear; echo \"shell \$((6 * $2))\""
  keys Enter
  wait_for "shell $((6 * $2))"
  type_text "fg"
  keys Enter
  wait_for "$1"
  wait_gone "shell $((6 * $2))"
  [[ $(pane_state '#{alternate_on}') == 1 ]] || fail "fg did not bring back the alternate screen"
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
cooked || fail "the terminal was left raw after quitting"
echo "suspend key checks passed"

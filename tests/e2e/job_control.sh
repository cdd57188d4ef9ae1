#!/usr/bin/env bash
# Job control from an interactive shell: a stop (kill -TSTP, as another tool
# sends it) gives the terminal back to the shell, cooked and off the alternate
# screen with the cursor shown; fg takes it again, raw, and paints the whole
# screen. A stop while the editor has the terminal (the editor stopping its
# whole process group, as vim's Ctrl-Z does) leaves the terminal to the editor
# when the shell continues them.
# Usage: bash job_control.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"

# Stops itself and its process group, then takes the message from the terminal.
editor="$E2E_WORK/editor"
cat >"$editor" <<'SCRIPT'
#!/bin/sh
echo "editor before the stop"
kill -TSTP 0
echo "editor continued"
IFS= read -r line
printf '%s\n' "$line" >"$1"
SCRIPT
chmod +x "$editor"
export EDITOR="$editor"
unset GIT_EDITOR VISUAL

start_in_shell "$repo" -e EDITOR="$editor"
wait_row "▶" "commit number 3"
[[ $(pane_state '#{alternate_on}') == 1 ]] || fail "the alternate screen is not on"

# Waits until the alternate screen is on (1) or off (0).
wait_alternate() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(pane_state '#{alternate_on}') == "$1" ]] && return 0
    sleep 0.05
  done
  fail "alternate_on never became $1"
}

kill -TSTP "$E2E_APP"
expect_stopped
wait_gone "commit number 3"
type_text 'echo "shell $((6 * 7))"'
keys Enter
wait_for "shell 42"

type_text "fg"
keys Enter
wait_row "▶" "commit number 3"
wait_gone "shell 42"
expect_taken_back "commit number 3"
# Every row painted again, the status bar too, and keys are keys again.
wait_for "? → show hotkeys"
keys j
wait_row "▶" "commit number 2"

keys q
wait_alternate 0
tty_cooked || fail "the terminal was left raw after quitting"
type_text 'echo "done $((1 + 1))"'
keys Enter
wait_for "done 2"

# The editor stops its process group; the program stops with it and, continued,
# leaves the terminal to the editor.
if [[ ${E2E_SIGNALS_HELD_BACK:-0} == 1 ]]; then
  echo "job control checks passed (the editor's stop left out)"
  exit 0
fi
echo more >>"$repo/file.txt"
git -C "$repo" add file.txt
type_text "clear; $(printf '%q' "$E2E_BIN")"
keys Enter
wait_for "Staged (1)"
keys c
wait_for "editor before the stop"
wait_for "Stopped"
tty_cooked || fail "the terminal is not the shell's while the editor is stopped"
type_text "fg"
keys Enter
wait_for "editor continued"
sleep 0.5  # time for a wrongful take-over to show
[[ $(pane_state '#{alternate_on}') == 0 ]] || fail "the program took the terminal from the editor"
tty_cooked || fail "the program made the editor's terminal raw: $(stty -F "$E2E_TTY" -a)"
type_text "Message written around a stop"
keys Enter
# The new commit in the log, the selection following HEAD to it from HEAD's
# commit.
wait_row "E2E Tester" "Message written around a stop"
wait_row "▶" "Message written around a stop"
[[ $(git -C "$repo" log -1 --format=%s) == "Message written around a stop" ]] ||
  fail "the commit was not made: $(git -C "$repo" log -1 --format=%s)"
[[ $(pane_state '#{alternate_on}') == 1 ]] || fail "the program did not take the terminal back from the editor"
tty_raw || fail "the terminal is not raw after the editor"

keys q
wait_alternate 0
tty_cooked || fail "the terminal was left raw after quitting"
echo "job control checks passed"

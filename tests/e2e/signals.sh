#!/usr/bin/env bash
# Signals in a real terminal: SIGUSR1, whose default action ends a process,
# ends the program as it would any process, with the terminal given back
# first: cooked again and off the alternate screen. SIGTERM and SIGHUP while
# a git run goes on (a push whose remote hook hangs) end the run too, with
# everything it started.
# Usage: bash signals.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"

start_app "$repo"
wait_row "▶" "commit number 3"
[[ $(pane_state '#{alternate_on}') == 1 ]] || fail "the alternate screen is not on"
pane_tty=$(pane_state '#{pane_tty}')
stty -F "$pane_tty" -a | grep -qw -- -icanon || fail "the terminal is not raw while the program runs"

app=$(pgrep -P "$(pane_state '#{pane_pid}')" -x tarnwick) || fail "no program under the pane"
kill -USR1 "$app"
wait_exit $((128 + $(kill -l USR1)))
modes=$(stty -F "$pane_tty" -a)
grep -qw icanon <<<"$modes" && grep -qw echo <<<"$modes" || fail "the terminal was left raw: $modes"

origin="$E2E_WORK/origin.git"
git init -q --bare "$origin"
git -C "$repo" remote add origin "$origin"
cat >"$origin/hooks/pre-receive" <<HOOK
#!/bin/sh
cat >/dev/null
touch "$E2E_WORK/hook-started"
sleep 1000
HOOK
chmod +x "$origin/hooks/pre-receive"
for sig in TERM HUP; do
  rm -f "$E2E_WORK/hook-started"
  tm kill-session -t "$E2E_SESSION"
  start_app "$repo"
  wait_row "▶" "commit number 3"
  keys p
  wait_for "push: main█"
  keys Enter
  wait_exists "$E2E_WORK/hook-started" "the push never reached the remote's hook"
  kill -"$sig" "$(pgrep -P "$(pane_state '#{pane_pid}')" -x tarnwick)"
  wait_exit $((128 + $(kill -l "$sig")))
  wait_no_children
done
git -C "$origin" rev-parse -q --verify refs/heads/main >/dev/null && fail "the remote's main was written"
echo "signal checks passed"

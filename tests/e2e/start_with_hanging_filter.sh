#!/usr/bin/env bash
# A clean filter that never ends, on a modified file: git status waits on it,
# as the look for changes that decides the first view does. The log is drawn
# meanwhile saying so, q and Ctrl-c quit at once, and neither git nor the
# filter outlives the program.
# Usage: bash start_with_hanging_filter.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"
echo '*.h filter=stuck' >"$repo/.gitattributes"
echo 'int x;' >"$repo/x.h"
git -C "$repo" add .gitattributes x.h
on_day 4 git -C "$repo" commit -q -m "a header"
# A marker no other process carries, to find the filter by.
marker="hanging-filter-$$"
git -C "$repo" config filter.stuck.clean "sleep 1000 # $marker"
echo 'int y;' >>"$repo/x.h"

filters() { pgrep -f -- "$marker" || true; }

for quit in q C-c; do
  start_app "$repo"
  wait_for "looking for changes: git is still running (q quits)"
  wait_for "a header"
  [[ -n $(filters) ]] || fail "the filter is not running"
  keys "$quit"
  wait_exit 0
  for ((i = 0; i < 100; i++)); do [[ -z $(filters) ]] && break; sleep 0.05; done
  [[ -z $(filters) ]] || fail "$quit left the filter running: $(filters)"
  tm kill-server
done
echo "hanging filter at start-up passed"

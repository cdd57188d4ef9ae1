#!/usr/bin/env bash
# A git run of the program's own that hangs: a smudge filter under D, a
# commit hook under c, a revert's hook under R. After a second the screen
# names the run; Ctrl-c ends it and everything it started, the program goes
# on, and the repository is what git leaves after Ctrl-c; q ends it and then
# quits from the log; SIGTERM while it waits ends it too. No child of the
# program is left.
# Usage: bash hanging_git.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"
echo '*.h filter=hang' >"$repo/.gitattributes"
echo one >"$repo/a.h"
git -C "$repo" add .gitattributes a.h
on_day 4 git -C "$repo" commit -q -m "commit number 4"
head=$(git -C "$repo" rev-parse HEAD)
git -C "$repo" config filter.hang.clean cat
echo two >"$repo/a.h"
# The same work tree for git alone, the oracle of what Ctrl-c leaves.
cp -a "$repo" "$E2E_WORK/twin"
hang() { git -C "$1" config filter.hang.smudge "touch '$2'; sleep 1000; cat"; }
hang "$repo" "$E2E_WORK/smudged"
hang "$E2E_WORK/twin" "$E2E_WORK/twin-smudged"


# git restoring the file, ended by Ctrl-c as a terminal sends it: to git's
# whole process group.
setsid env --default-signal=INT git -C "$E2E_WORK/twin" checkout -- a.h &
twin=$!
wait_exists "$E2E_WORK/twin-smudged"
kill -INT -- -"$twin"
wait "$twin" || true
left_by_git=$(git -C "$E2E_WORK/twin" status --porcelain)

start_app "$repo"
wait_for "Unstaged (1)"
wait_for "┌ a.h"
keys D
wait_for "Discard"
keys y
wait_exists "$E2E_WORK/smudged"
wait_for "running git checkout  ctrl-c:stop"
[[ -n $(program_children) ]] || fail "no git run to wait on"
keys C-c
wait_for "discard stopped"
wait_no_children
[[ $(git -C "$repo" status --porcelain) == "$left_by_git" ]] ||
  fail "left $(git -C "$repo" status --porcelain), git leaves $left_by_git"
[[ ! -e "$repo/.git/index.lock" ]] || fail "index.lock left"
wait_gone "running git checkout"

# c through git, whose pre-commit hook hangs: no commit, and the next c
# starts from the message written.
git -C "$repo" config --unset filter.hang.smudge
git -C "$repo" config filter.hang.smudge cat
git -C "$repo" checkout -q -- a.h 2>/dev/null || git -C "$repo" restore --source=HEAD a.h
echo staged >"$repo/b.txt"
git -C "$repo" add b.txt
cat >"$repo/.git/hooks/pre-commit" <<HOOK
#!/bin/sh
[ -e "$E2E_WORK/hook-passes" ] && exit 0
touch "$E2E_WORK/hook-started"
sleep 1000
HOOK
chmod +x "$repo/.git/hooks/pre-commit"
type_message_once 'Add b\n'
editor="$EDITOR"
tm kill-session -t "$E2E_SESSION"
start_app "$repo"
wait_for "Staged (1)"
keys c
wait_exists "$E2E_WORK/hook-started"
wait_for "running git commit  ctrl-c:stop"
keys C-c
wait_for "commit stopped"
wait_no_children
[[ $(git -C "$repo" rev-parse HEAD) == "$head" ]] || fail "the stopped commit was made"
[[ $(git -C "$repo" diff --cached --name-only) == b.txt ]] || fail "the index changed"
touch "$E2E_WORK/hook-passes"
keys c
wait_for "committed successfully"
[[ $(cat "$editor.seen2") == "Add b" ]] || fail "the retry offered: $(cat "$editor.seen2")"
[[ $(git -C "$repo" rev-parse HEAD~1) == "$head" ]] || fail "not one commit on top of HEAD"
rm "$repo/.git/hooks/pre-commit"

# R, whose revert runs a hook that hangs: q ends it, then quits.
cat >"$repo/.git/hooks/prepare-commit-msg" <<HOOK
#!/bin/sh
touch "$E2E_WORK/revert-started"
sleep 1000
HOOK
chmod +x "$repo/.git/hooks/prepare-commit-msg"
reverted=$(git -C "$repo" rev-parse HEAD)
for ending in q TERM; do
  rm -f "$E2E_WORK/revert-started"
  tm kill-session -t "$E2E_SESSION"
  start_app "$repo"
  wait_row "▶" "Add b"
  keys R
  wait_for "enter → revert"
  keys Enter
  wait_exists "$E2E_WORK/revert-started"
  wait_for "running git revert"
  wait_for "ctrl-c → stop"
  if [[ $ending == q ]]; then
    keys q
    wait_exit 0
  else
    kill -TERM "$(pgrep -P "$(pane_state '#{pane_pid}')" -x tarnwick)"
    wait_exit $((128 + $(kill -l TERM)))
  fi
  wait_no_children
  [[ $(git -C "$repo" rev-parse HEAD) == "$reverted" ]] || fail "the revert ended by $ending was made"
  [[ ! -e "$repo/.git/index.lock" ]] || fail "index.lock left by $ending"
  git -C "$repo" reset -q --hard
done
echo "hanging git checks passed"

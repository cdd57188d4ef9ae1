#!/usr/bin/env bash
# A revert stopped on a conflict and resolved to HEAD's side, so nothing is
# left to stage: c on a commit without a branch is refused as git switch
# refuses it, and git's revert stays for the user to finish.
# Usage: bash stopped_revert.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"
git -C "$repo" revert --no-edit HEAD~1 >/dev/null 2>&1 && fail "the revert did not stop"
git -C "$repo" checkout -q --ours file.txt
git -C "$repo" add file.txt
head=$(git -C "$repo" rev-parse HEAD)
[[ -e "$repo/.git/REVERT_HEAD" ]] || fail "no revert in progress"

start_app "$repo"
wait_row "▶" "commit number 3"
keys j
wait_row "▶" "commit number 2"
keys c
wait_for "cannot switch branch while reverting"
[[ -e "$repo/.git/REVERT_HEAD" ]] || fail "the revert's state is gone"
[[ $(git -C "$repo" symbolic-ref HEAD) == refs/heads/main ]] || fail "HEAD left main"
[[ $(git -C "$repo" rev-parse HEAD) == "$head" ]] || fail "HEAD moved"
git -C "$repo" status | grep -qF "You are currently reverting commit" || fail "git no longer sees the revert"

keys q
wait_exit 0
echo "stopped revert checks passed"

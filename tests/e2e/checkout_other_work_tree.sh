#!/usr/bin/env bash
# A branch another work tree has checked out, in a real terminal: from a
# detached HEAD in a linked work tree, c, main and Enter are refused in git
# switch's words, and both work trees stay as git leaves them.
# Usage: bash checkout_other_work_tree.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
linked="$E2E_WORK/linked"
make_repo "$repo"
git -C "$repo" worktree add -q --detach "$linked" main
echo "linked change" >"$linked/file.txt"

# HEAD, index and status of both trees.
trees_state() {
  local tree
  for tree in "$repo" "$linked"; do
    git -C "$tree" rev-parse --symbolic-full-name HEAD
    git -C "$tree" rev-parse HEAD
    git -C "$tree" ls-files -s
    git -C "$tree" status --porcelain
  done
}
before=$(trees_state)
want=$(git -C "$linked" switch main 2>&1 >/dev/null | head -1) && fail "git switch did not refuse"
[[ $want == "fatal: 'main' is already checked out at '$repo'" ]] || fail "git said: $want"
[[ $(trees_state) == "$before" ]] || fail "git's refusal changed a tree"

start_app "$linked"
# The staging view opens on the change first.
wait_for "file.txt"
keys Tab
wait_row "▶" "commit number 3"
checkout_branch main
wait_for "$want"
[[ $(trees_state) == "$before" ]] || fail "the refused checkout changed a tree: $(trees_state)"

keys q
wait_exit 0
echo "checkout of another work tree's branch checks passed"

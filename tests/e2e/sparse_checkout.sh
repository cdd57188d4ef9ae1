#!/usr/bin/env bash
# A sparse checkout in a real terminal: the files outside the cone are no
# change (the program starts in the log, not in the staging view), c checks
# out a branch that changes and adds files outside it without writing them,
# and a commit from the staging view keeps them.
# Usage: bash sparse_checkout.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
git init -q "$repo"
mkdir -p "$repo/dir" "$repo/out"
echo top >"$repo/top.txt"
echo d >"$repo/dir/d.txt"
echo o >"$repo/out/o.txt"
git -C "$repo" add -A
on_day 1 git -C "$repo" commit -q -m "base of the sparse tree"
git -C "$repo" checkout -q -b other
echo o2 >"$repo/out/o.txt"
echo new >"$repo/out/new.txt"
git -C "$repo" add -A
on_day 2 git -C "$repo" commit -q -m "outside the cone"
git -C "$repo" checkout -q main
git -C "$repo" sparse-checkout set --cone dir
[[ ! -e "$repo/out" ]] || fail "the sparse checkout left out/ in the work tree"

editor="$E2E_WORK/editor"
printf '#!/bin/sh\nprintf "inside the cone\\n" >"$1"\n' >"$editor"
chmod +x "$editor"
export EDITOR="$editor"

start_app "$repo"
wait_row "▶" "base of the sparse tree"
pane | grep -qF "Unstaged (" && fail "the files outside the cone were listed as changes"
keys k
wait_row "▶" "outside the cone"
checkout_branch other
wait_for "checked out other"
[[ $(git -C "$repo" symbolic-ref HEAD) == refs/heads/other ]] || fail "HEAD is not on other"
[[ -z $(git -C "$repo" status --porcelain) ]] || fail "git status: $(git -C "$repo" status --porcelain)"
[[ ! -e "$repo/out" ]] || fail "the checkout wrote files outside the cone"
[[ $(git -C "$repo" ls-files -t out) == $'S out/new.txt\nS out/o.txt' ]] ||
  fail "ls-files -t: $(git -C "$repo" ls-files -t)"

echo d2 >"$repo/dir/d.txt"
keys Tab
wait_for "Unstaged (1)"
keys S
wait_for "Staged (1)"
keys c
wait_for "committed successfully"
wait_gone "Staged ("  # the view closes once its lists say nothing is left
[[ $(git -C "$repo" log -1 --format=%s) == "inside the cone" ]] || fail "no commit"
[[ $(git -C "$repo" ls-tree -r --name-only HEAD) == $'dir/d.txt\nout/new.txt\nout/o.txt\ntop.txt' ]] ||
  fail "the commit's tree: $(git -C "$repo" ls-tree -r --name-only HEAD)"
[[ -z $(git -C "$repo" status --porcelain) ]] || fail "git status: $(git -C "$repo" status --porcelain)"

keys q
wait_exit 0
echo "sparse checkout checks passed"

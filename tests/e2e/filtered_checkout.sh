#!/usr/bin/env bash
# A git-lfs repository in a real terminal: c checks out a branch and its
# files hold their content, not git-lfs's pointer; a checkout that a local
# change is in the way of is refused in git's words and moves nothing.
# Usage: bash filtered_checkout.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"
command -v git-lfs >/dev/null || fail "git-lfs is not installed"

repo="$E2E_WORK/repo"
git init -q "$repo"
git -C "$repo" lfs install --local >/dev/null
git -C "$repo" lfs track "*.bin" >/dev/null
echo "large content one" >"$repo/big.bin"
git -C "$repo" add -A
on_day 1 git -C "$repo" commit -q -m "first large file"
git -C "$repo" checkout -q -b other
echo "large content two" >"$repo/big.bin"
git -C "$repo" add -A
on_day 2 git -C "$repo" commit -q -m "second large file"
git -C "$repo" checkout -q main
git -C "$repo" cat-file -p other:big.bin | grep -q git-lfs || fail "big.bin is not stored by git-lfs"

start_app "$repo"
wait_row "▶" "first large file"
keys k
wait_row "▶" "second large file"
checkout_branch other
wait_for "checked out other"
[[ $(git -C "$repo" symbolic-ref HEAD) == refs/heads/other ]] || fail "HEAD is not on other"
[[ $(cat "$repo/big.bin") == "large content two" ]] || fail "big.bin holds: $(cat "$repo/big.bin")"
[[ -z $(git -C "$repo" status --porcelain) ]] || fail "git status: $(git -C "$repo" status --porcelain)"

echo mine >"$repo/big.bin"
keys j
wait_row "▶" "first large file"
checkout_branch main
wait_for "Your local changes to the following files would be overwritten"
[[ $(git -C "$repo" symbolic-ref HEAD) == refs/heads/other ]] || fail "the refused checkout moved HEAD"
[[ $(cat "$repo/big.bin") == mine ]] || fail "the refused checkout wrote big.bin"

keys q
wait_exit 0
echo "filtered checkout checks passed"

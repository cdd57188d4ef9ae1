#!/usr/bin/env bash
# A repository whose work tree is a folder of another repository (the
# "bare dotfiles" setup: core.worktree), opened at its git directory: D
# restores the file from this repository's index and c through its hook
# commits here, while the enclosing repository, its staged change and its
# own copy of the file stay as they were.
# Usage: bash outside_work_tree.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

outer="$E2E_WORK/outer"
inner="$E2E_WORK/inner"
git init -q "$outer"
mkdir -p "$outer/vendor"
echo "outer top" >"$outer/top.txt"
echo "outer b" >"$outer/vendor/b.txt"
git -C "$outer" add .
on_day 1 git -C "$outer" commit -q -m "outer base"
echo "outer staged" >"$outer/top.txt"
git -C "$outer" add top.txt

git init -q "$inner"
git -C "$inner" config core.worktree "$outer/vendor"
vgit() { git --git-dir="$inner/.git" --work-tree="$outer/vendor" "$@"; }
echo "vendor b" >"$outer/vendor/b.txt"
echo "c one" >"$outer/vendor/c.txt"
vgit add b.txt c.txt
on_day 2 vgit commit -q -m "vendor base"
cat >"$inner/.git/hooks/pre-commit" <<'HOOK'
#!/bin/sh
echo ran >>"$(git rev-parse --git-dir)/hook-ran"
HOOK
chmod +x "$inner/.git/hooks/pre-commit"

outer_before=$(git -C "$outer" status --porcelain; git -C "$outer" ls-files -s; git -C "$outer" rev-parse HEAD)
inner_head=$(vgit rev-parse HEAD)
echo "edited" >"$outer/vendor/b.txt"
echo "c two" >"$outer/vendor/c.txt"

editor="$E2E_WORK/editor"
printf '#!/bin/sh\nprintf "Vendor change\\n" >"$1"\n' >"$editor"
chmod +x "$editor"
export EDITOR="$editor"

start_app "$E2E_WORK" inner/.git
wait_for "Unstaged (2)"
wait_for "┌ b.txt"
keys D
wait_for "Discard"
keys y
wait_for "discarded b.txt"
wait_for "Unstaged (1)"
[[ $(cat "$outer/vendor/b.txt") == "vendor b" ]] || fail "b.txt holds: $(cat "$outer/vendor/b.txt")"

keys S
wait_for "Staged (1)"
keys c
wait_for "committed successfully"
[[ $(vgit rev-parse HEAD~1) == "$inner_head" ]] || fail "no commit on the inner repository's HEAD"
[[ $(vgit log -1 --format=%s) == "Vendor change" ]] || fail "inner HEAD: $(vgit log -1 --format=%s)"
[[ $(vgit show HEAD:c.txt) == "c two" ]] || fail "the commit holds c.txt: $(vgit show HEAD:c.txt)"
[[ $(cat "$inner/.git/hook-ran") == ran ]] || fail "the inner repository's hook did not run once"
[[ -z $(vgit status --porcelain) ]] || fail "inner left: $(vgit status --porcelain)"
outer_after=$(git -C "$outer" status --porcelain; git -C "$outer" ls-files -s; git -C "$outer" rev-parse HEAD)
[[ $outer_after == "$outer_before" ]] || fail "the outer repository changed: $outer_after"
# The new commit in the log, the selection following HEAD to it from HEAD's
# commit.
wait_row "E2E Tester" "Vendor change"
wait_row "▶" "Vendor change"

keys q
wait_exit 0
echo "outside work tree checks passed"

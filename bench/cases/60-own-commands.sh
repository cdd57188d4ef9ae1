# The program's own commands on a long history without a commit-graph file,
# as a fresh clone has it: a checkout, a revert, a commit and a branch move,
# each typed in a terminal of its own and timed from its keys to its word in
# the status bar, then the j and k typed for five seconds after it, while
# the log reloads behind them (about four times what the listing takes).
# Beside them: `git rev-list` listing what the reload lists, and git making
# the same change. (tig makes none of these changes.)
. "$BENCH_LIB"

work=$BENCH_OUT/own-commands
rm -rf "$work"
mkdir -p "$work"
cp -a "$BENCH_REPO" "$work/repo"
repo=$work/repo
git -C "$repo" config user.name "Bench Maker"
git -C "$repo" config user.email "bench@example.com"
git -C "$repo" config gc.auto 0
git -C "$repo" config core.commitGraph false
rm -rf "$repo/.git/objects/info/commit-graph" "$repo/.git/objects/info/commit-graphs"

# HEAD on a plain commit of one changed file, which R can revert (main's tip
# may be a merge).
tracked=$(git -C "$repo" ls-files | head -1)
echo "bench change" >>"$repo/$tracked"
git -C "$repo" commit -q -am "bench-plain-commit"

editor=$work/editor
printf '#!/bin/sh\nprintf "bench-own-commit\\n" >"$1"\n' >"$editor"
chmod +x "$editor"

head_id() { git -C "$repo" rev-parse --short=7 HEAD; }

bench_title "the program's own commands, 200x60 terminal, without a commit-graph file"
bench_measure listing "git rev-list --date-order -n 2001 (a reload's list)" \
  git -C "$repo" rev-list --date-order --branches --remotes -n 2001 || exit 1

bench_command_wait checkout "tarnwick c, Enter (detached checkout of HEAD)" "$(head_id)" $'c\r' \
  "checked out" -- "$BENCH_BIN" "$repo" || exit 1
git -C "$repo" checkout -q main
bench_measure git-checkout "git checkout --detach" git -C "$repo" checkout -q --detach main || exit 1
git -C "$repo" checkout -q main
bench_ratio "tarnwick checkout, key to word / git checkout" checkout git-checkout
bench_ratio "tarnwick checkout, key to word / git rev-list" checkout listing

bench_command_wait revert "tarnwick R, Enter (revert HEAD)" "$(head_id)" $'R\r' "reverted" \
  -- "$BENCH_BIN" "$repo" || exit 1
bench_measure git-revert "git revert --no-edit HEAD" git -C "$repo" revert --no-edit HEAD || exit 1
bench_ratio "tarnwick revert, key to word / git revert" revert git-revert
bench_ratio "tarnwick revert, key to word / git rev-list" revert listing

echo "bench change" >>"$repo/$tracked"
git -C "$repo" add "$tracked"
EDITOR=$editor bench_command_wait commit "tarnwick c in the staging view (commit)" "Staged" c \
  "committed successfully" -- "$BENCH_BIN" "$repo" || exit 1
bench_measure git-commit "git commit --allow-empty" git -C "$repo" commit -q --allow-empty -m bench || exit 1
bench_ratio "tarnwick commit, key to word / git commit" commit git-commit
bench_ratio "tarnwick commit, key to word / git rev-list" commit listing

git -C "$repo" branch -f bench-move HEAD
bench_command_wait move "tarnwick m, Enter, j, Enter, y (move a branch)" "$(head_id)" $'m\rj\ry' "moved " \
  -- "$BENCH_BIN" "$repo" || exit 1
bench_measure git-move "git branch -f" git -C "$repo" branch -f bench-move HEAD~1 || exit 1
bench_ratio "tarnwick move, key to word / git branch -f" move git-move
bench_ratio "tarnwick move, key to word / git rev-list" move listing
rm -rf "$work"

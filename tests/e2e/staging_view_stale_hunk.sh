#!/usr/bin/env bash
# An editor changes the file under the staging view, which the watcher does
# not see: s then stages nothing, says the file changed and shows it as it
# is now; the next s stages what the file holds. The same for d and D, asked
# about before the change and answered after it.
# Usage: bash staging_view_stale_hunk.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
git init -q "$repo"
seq 1 10 >"$repo/f.txt"
git -C "$repo" add f.txt
on_day 1 git -C "$repo" commit -q -m base
sed 's/^3$/three/' "$repo/f.txt" >"$E2E_WORK/shown"
sed 's/^3$/THREE/' "$repo/f.txt" >"$E2E_WORK/now"
cp "$E2E_WORK/shown" "$repo/f.txt"

start_app "$repo"
wait_for "Unstaged (1)"
wait_for "three"

# The editor writes THREE where the view shows three.
cp "$E2E_WORK/now" "$repo/f.txt"
keys s
wait_for "f.txt changed: the view has been reloaded"
wait_for "THREE"
[[ -z $(git -C "$repo" diff --cached --name-only) ]] || fail "s staged a hunk the file no longer holds"
cmp -s "$E2E_WORK/now" "$repo/f.txt" || fail "s changed the work tree"

# Now the hunk is what the file holds.
keys s
wait_for "Staged (1)"
cmp -s "$E2E_WORK/now" <(git -C "$repo" show :f.txt) || fail "s did not stage the file's own line"

# d asked, then the file changes before the answer: y discards nothing.
keys C-l
keys u
wait_for "Unstaged (1)"
keys C-h
keys d
wait_for "Discard this hunk from f.txt?"
cp "$E2E_WORK/shown" "$repo/f.txt"
keys y
wait_for "f.txt changed: the view has been reloaded"
cmp -s "$E2E_WORK/shown" "$repo/f.txt" || fail "y discarded a hunk the file no longer holds"
wait_for "three"

# D asked, then an editor saves the file again before the answer: y throws
# nothing away, not even what the view showed.
keys D
wait_for "Discard all changes to f.txt?"
cp "$E2E_WORK/now" "$repo/f.txt"
printf 'draft\n' >"$repo/notes.txt"
keys y
wait_for "f.txt changed: the view has been reloaded"
cmp -s "$E2E_WORK/now" "$repo/f.txt" || fail "y after D discarded a file that changed"
wait_for "THREE"
# The same for an untracked file, which y would delete; the reload lists it.
keys C-j
wait_for "notes.txt"
wait_for "draft"
keys D
wait_for "Delete untracked file notes.txt?"
printf 'draft, saved again\n' >"$repo/notes.txt"
keys y
wait_for "notes.txt changed: the view has been reloaded"
[[ $(cat "$repo/notes.txt") == "draft, saved again" ]] || fail "y after D deleted a file that changed"
# Shown as it is now, it goes.
wait_for "saved again"
keys D
wait_for "Delete untracked file notes.txt?"
keys y
wait_for "deleted notes.txt"
[[ ! -e "$repo/notes.txt" ]] || fail "D then y did not delete the file"

keys Escape
wait_gone "Unstaged ("
keys q
wait_exit 0
[[ ! -s "$E2E_WORK/stderr" ]] || fail "unexpected output on standard error: $(cat "$E2E_WORK/stderr")"
echo "stale hunk checks passed"

#!/usr/bin/env bash
# The program's own commands reload the log behind the keys: while listing
# the log is held back (a git whose rev-list waits for a file to go), a
# revert, a commit and a checkout each say what they did at once, keys move
# the selection over the log shown, and once the listing goes on the new log
# comes in with the selection on the commit it was on. A move that takes
# commits out of the log leaves the selection on its target.
# Usage: bash own_command_reload.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
git init -q "$repo"
for i in 1 2 3 4 5; do
  echo "$i" >"$repo/f$i.txt"
  git -C "$repo" add "f$i.txt"
  on_day "$i" git -C "$repo" commit -q -m "commit number $i"
done
git -C "$repo" branch side HEAD~2
git -C "$repo" checkout -q side
for i in 1 2; do
  echo "$i" >"$repo/s$i.txt"
  git -C "$repo" add "s$i.txt"
  on_day $((5 + i)) git -C "$repo" commit -q -m "side $i"
done
git -C "$repo" checkout -q main
c2=$(git -C "$repo" rev-parse HEAD~3)
c3=$(git -C "$repo" rev-parse HEAD~2)
c4=$(git -C "$repo" rev-parse HEAD~1)

hold="$E2E_WORK/hold"
bin="$E2E_WORK/bin"
mkdir -p "$bin"
cat >"$bin/git" <<SCRIPT
#!/bin/sh
# The log's listing waits while the hold file is there.
case " \$* " in
  *" rev-list "*) while [ -e $(printf '%q' "$hold") ]; do sleep 0.05; done ;;
esac
exec $(printf '%q' "$(command -v git)") "\$@"
SCRIPT
chmod +x "$bin/git"
export PATH="$bin:$PATH"

editor="$E2E_WORK/editor"
printf '#!/bin/sh\nprintf "made here\\n" >"$1"\n' >"$editor"
chmod +x "$editor"
export EDITOR="$editor"

start_app "$repo"
wait_row "▶" "commit number 5"
keys j j
wait_row "▶" "commit number 3"

# Revert, the listing held: the word at once, the keys on the log shown.
touch "$hold"
keys R
wait_for "revert ${c3:0:7} \"commit number 3\"?"
keys Enter
wait_for "reverted ${c3:0:7}"
pane | grep -qF 'Revert "commit number 3"' && fail "the log was listed while held"
keys j
wait_row "▶" "commit number 2"
keys k
wait_row "▶" "commit number 3"
rm "$hold"
wait_for 'Revert "commit number 3"'
wait_row "▶" "commit number 3"

# A commit from the staging view, the listing held.
echo changed >"$repo/f1.txt"
git -C "$repo" add f1.txt
keys Tab
wait_for "Staged (1)"
touch "$hold"
keys c
wait_for "committed successfully"
pane | grep -qF "made here" && fail "the log was listed while held"
wait_row "▶" "commit number 3"
rm "$hold"
wait_for "made here"
wait_row "▶" "commit number 3"
[[ $(git -C "$repo" log -1 --format=%s) == "made here" ]] || fail "no commit"

# A detached checkout, the listing held.
keys k
wait_row "▶" "commit number 4"
touch "$hold"
keys c
wait_for "checked out ${c4:0:7}"
keys j
wait_row "▶" "commit number 3"
keys k
rm "$hold"
wait_row "▶" "commit number 4"
[[ $(git -C "$repo" rev-parse HEAD) == "$c4" ]] || fail "HEAD is not at commit number 4"

# Moving side back to commit 2 takes its own two commits out of the log.
keys /
type_text "side 2"
keys Enter
wait_row "▶" "side 2"
keys m
wait_for "target"
keys j j j j j
wait_row "▶" "commit number 2"
keys Enter
keys y
wait_for "moved side to ${c2:0:7}"
wait_gone "side 1"
wait_row "▶" "commit number 2"
[[ $(git -C "$repo" rev-parse side) == "$c2" ]] || fail "side did not move"

# The first q forgets the search, the second quits.
keys q q
wait_exit 0
echo "own command reload checks passed"

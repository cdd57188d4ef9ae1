#!/usr/bin/env bash
# The staging view's lists load behind the keys, on storage as slow as a
# network file system's: git's listing of the work tree waits at a gate here.
# While the look for changes decides the first view, q quits at once and ends
# the listing; while the lists load again after S, the keys act on the lists
# shown and Esc closes the view at once; what S wrote is what git records.
# Usage: bash staging_view_slow_loads.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"
for f in a b c; do seq 1 20 >"$repo/$f.txt"; done
git -C "$repo" add .
on_day 4 git -C "$repo" commit -q -m "three files"
for f in a b c; do sed 's/^5$/five/' "$repo/$f.txt" >"$repo/$f.new" && mv "$repo/$f.new" "$repo/$f.txt"; done

# git first on PATH: its listings of the work tree wait until the gate opens.
bin="$E2E_WORK/bin"
gate="$E2E_WORK/gate"
mkdir -p "$bin"
real_git=$(command -v git)
cat >"$bin/git" <<SCRIPT
#!/bin/sh
if [ "\$2" = status ]; then
  echo \$\$ >>"$E2E_WORK/listings"
  while [ ! -e "$gate" ]; do sleep 0.02; done
fi
exec "$real_git" "\$@"
SCRIPT
chmod +x "$bin/git"
export PATH="$bin:$PATH"

listings_alive() {
  local pid
  while read -r pid; do kill -0 "$pid" 2>/dev/null && return 0; done <"$E2E_WORK/listings"
  return 1
}

# The look for changes hangs: the log shows what it waits for, and q quits at
# once, the listing ended with the program.
start_app "$repo"
wait_for "looking for changes: git is still running (q quits)"
wait_for "commit number 3"
keys q
wait_exit 0
for ((i = 0; i < 100; i++)); do listings_alive || break; sleep 0.05; done
listings_alive && fail "the listing of the work tree outlived the program"
tm kill-server

# With the gate open the view opens; then S, while the next load waits.
: >"$gate"
start_app "$repo"
wait_for "Unstaged (3)"
rm "$gate"
keys S
for ((i = 0; i < 100; i++)); do [[ $(git -C "$repo" diff --cached --name-only) == a.txt ]] && break; sleep 0.05; done
[[ $(git -C "$repo" diff --cached --name-only) == a.txt ]] || fail "S did not stage a.txt"
wait_for "Unstaged (3)"  # the lists shown until the load is in
keys C-j
wait_for " b.txt "
keys C-j
wait_for " c.txt "
keys S
for ((i = 0; i < 100; i++)); do [[ $(git -C "$repo" diff --cached --name-only | tr '\n' ' ') == "a.txt c.txt " ]] && break; sleep 0.05; done
[[ $(git -C "$repo" diff --cached --name-only | tr '\n' ' ') == "a.txt c.txt " ]] || fail "S did not stage c.txt"
: >"$gate"
wait_for "Unstaged (1)"
wait_for "Staged (2)"

# Esc closes a view whose lists are loading, at once.
rm "$gate"
keys Tab
wait_gone "Unstaged ("
keys Tab
wait_for "loading…"
keys Escape
wait_gone "loading…"
wait_for "commit number 3"
keys q
wait_exit 0
: >"$gate"
[[ ! -s "$E2E_WORK/stderr" ]] || fail "unexpected output on standard error: $(cat "$E2E_WORK/stderr")"
echo "slow loads passed"

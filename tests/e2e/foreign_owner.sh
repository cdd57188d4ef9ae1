#!/usr/bin/env bash
# A repository another user owns, trusted through git's environment alone
# (safe.directory in GIT_CONFIG_COUNT, as containers and CI give it), in a
# real terminal: the log opens, and so do the staging view and its writes,
# each of which opens the repository again; git sees the file staged.
# Usage: bash foreign_owner.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"
if [[ $(id -u) != 0 ]]; then
  echo "skipped: giving a repository to another user needs root"
  exit 0
fi

repo="$E2E_WORK/repo"
make_repo "$repo"
echo "changed" >"$repo/file.txt"
chown -R 65534 "$repo"
git -C "$repo" status >/dev/null 2>&1 && fail "git trusts the repository without safe.directory"
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$repo"
git -C "$repo" status >/dev/null || fail "git does not trust the repository with safe.directory"

# The private tmux server, started here, hands the session this environment.
start_app "$repo"
# The staging view opens on the change.
wait_for "Unstaged (1)"
wait_for "file.txt"
keys S
wait_for "Staged (1)"
[[ $(git -C "$repo" diff --cached --name-only) == "file.txt" ]] || fail "git does not see file.txt staged"
keys Escape
wait_row "▶" "commit number 3"
keys q
wait_exit 0
echo "repository of another user checks passed"

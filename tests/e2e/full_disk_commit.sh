#!/usr/bin/env bash
# c on a full disk: the editor fills the file system the repository lies
# on, so the commit object cannot be written. The failure is said in the
# system's words, HEAD stays where it was, and the next c, with room again,
# offers the message typed and commits it. Skips where no tmpfs can be
# mounted.
# Usage: bash full_disk_commit.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

disk="$E2E_WORK/disk"
mkdir -p "$disk"
if ! mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
  echo "SKIP: a tmpfs cannot be mounted here"
  exit 77
fi
trap 'umount -l "$disk" 2>/dev/null; e2e_cleanup' EXIT

repo="$disk/repo"
make_repo "$repo"
echo changed >"$repo/file.txt"
git -C "$repo" add file.txt
head=$(git -C "$repo" rev-parse HEAD)

editor="$E2E_WORK/editor"
cat >"$editor" <<SCRIPT
#!/bin/sh
# Keeps what it was offered; types the message when asked to; fills the
# disk when asked to, as another program writing meanwhile would.
cp "\$1" "$E2E_WORK/seen"
if [ -f "$E2E_WORK/reply" ]; then cat "$E2E_WORK/reply" >"\$1"; fi
if [ -f "$E2E_WORK/fill" ]; then dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null; fi
exit 0
SCRIPT
chmod +x "$editor"
export EDITOR="$editor"
printf 'Change the file\n\nOn a full disk.\n' >"$E2E_WORK/reply"
touch "$E2E_WORK/fill"

start_app "$repo"
wait_for "Staged (1)"
keys c
wait_for "commit failed: "
wait_for "No space left on device (os error 28)"
[[ $(git -C "$repo" rev-parse HEAD) == "$head" ]] || fail "HEAD moved"
pane | grep -q "Staged (1)" || fail "the staging view did not stay"

rm -f "$disk/filler" "$E2E_WORK/fill" "$E2E_WORK/reply"
keys c
wait_for "committed successfully"
[[ $(cat "$E2E_WORK/seen") == $'Change the file\n\nOn a full disk.' ]] ||
  fail "the next c offered: $(cat "$E2E_WORK/seen")"
[[ $(git -C "$repo" rev-parse HEAD^) == "$head" ]] || fail "no commit on HEAD"
[[ $(git -C "$repo" log -1 --format=%B) == $'Change the file\n\nOn a full disk.' ]] ||
  fail "stored: $(git -C "$repo" log -1 --format=%B)"
[[ -z $(git -C "$repo" status --porcelain) ]] || fail "changes left behind"
git -C "$repo" fsck --no-progress --no-dangling >/dev/null 2>&1 || fail "fsck: $(git -C "$repo" fsck 2>&1)"

keys q
wait_exit 0
echo "full disk commit checks passed"

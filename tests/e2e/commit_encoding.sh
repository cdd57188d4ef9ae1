#!/usr/bin/env bash
# A message in the repository's encoding: with i18n.commitEncoding set to
# ISO-8859-1, the Latin-1 bytes the editor leaves are committed as git
# commits them, under git's encoding header, and git log shows them right.
# Where messages are kept in UTF-8 the same bytes are refused, and the next
# c opens with what was typed.
# Usage: bash commit_encoding.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"
git -C "$repo" config i18n.commitEncoding ISO-8859-1
echo changed >"$repo/file.txt"
git -C "$repo" add file.txt

editor="$E2E_WORK/editor"
cat >"$editor" <<'SCRIPT'
#!/bin/sh
# Counts its runs, keeps what it was offered, and writes the reply when
# there is one (else saves the file as offered).
dir=$(dirname "$0")
echo $(( $(cat "$dir/runs" 2>/dev/null || echo 0) + 1 )) >"$dir/runs"
cp "$1" "$dir/seen"
if [ -f "$dir/reply" ]; then cat "$dir/reply" >"$1"; fi
SCRIPT
chmod +x "$editor"
export EDITOR="$editor"
latin1=$'Caf\xe9 au lait\n\nD\xe9j\xe0 vu.\n'
printf '%s' "$latin1" >"$E2E_WORK/reply"

# Waits until the editor has run N times.
wait_runs() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(cat "$E2E_WORK/runs" 2>/dev/null) == "$1" ]] && return 0
    sleep 0.05
  done
  fail "the editor ran $(cat "$E2E_WORK/runs" 2>/dev/null || echo 0) times, not $1"
}

start_app "$repo"
wait_for "Staged (1)"
keys c
wait_for "committed successfully"
raw=$(git -C "$repo" cat-file commit HEAD)
grep -qx "encoding ISO-8859-1" <<<"$raw" || fail "no encoding header: $raw"
[[ $(sed '1,/^$/d' <<<"$raw")$'\n' == "$latin1" ]] || fail "stored message: $(sed '1,/^$/d' <<<"$raw" | od -c)"
subject=$(git -C "$repo" -c i18n.logOutputEncoding=UTF-8 log -1 --format=%s)
[[ $subject == "Café au lait" ]] || fail "git log shows: $subject"
# The guidance was offered in the same encoding.
iconv -f ISO-8859-1 -t UTF-8 "$E2E_WORK/seen" | grep -q "^# -- Commit message guidance --" ||
  fail "guidance offered: $(od -c "$E2E_WORK/seen" | head)"

# Where messages are kept in UTF-8 the same bytes are refused; what was
# typed comes back at the next c, saved as it is offered.
git -C "$repo" config --unset i18n.commitEncoding
head=$(git -C "$repo" rev-parse HEAD)
echo again >"$repo/file.txt"
git -C "$repo" add file.txt
keys Tab
wait_for "Staged (1)"
keys c
wait_runs 2
wait_for "failed to read message: file is not valid UTF-8"
[[ $(git -C "$repo" rev-parse HEAD) == "$head" ]] || fail "a refused message was committed"
rm "$E2E_WORK/reply"
keys c
wait_runs 3
cmp -s "$E2E_WORK/seen" <(printf '%s' "$latin1") || fail "the next c offered: $(od -c "$E2E_WORK/seen" | head)"
printf 'Caf\xc3\xa9 au lait\n' >"$E2E_WORK/reply"
keys c
wait_runs 4
wait_for "committed successfully"
[[ $(git -C "$repo" log -1 --format=%s) == "Café au lait" ]] || fail "not committed: $(git -C "$repo" log -1 --format=%s)"

keys q
wait_exit 0
echo "commit encoding checks passed"

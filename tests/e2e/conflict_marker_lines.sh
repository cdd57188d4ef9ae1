#!/usr/bin/env bash
# A reStructuredText heading underlined with exactly seven '=' inside one
# side of a conflict: the conflict view shows the sides git's stages hold,
# and 1 (merge style) or 2 (diff3) writes exactly the stage taken. A side
# holding a line that could be the block's own opening marker is refused,
# the file named, and nothing is written.
# Usage: bash conflict_marker_lines.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

# A merge of topic into main stopped on doc.rst, in the given style.
stop_merge() {
  local dir=$1 style=$2 base=$3 ours=$4 theirs=$5
  git init -q "$dir"
  printf '%b' "$base" >"$dir/doc.rst"
  git -C "$dir" add doc.rst
  on_day 1 git -C "$dir" commit -q -m base
  git -C "$dir" checkout -q -b topic
  printf '%b' "$theirs" >"$dir/doc.rst"
  on_day 2 git -C "$dir" commit -q -am theirs
  git -C "$dir" checkout -q main
  printf '%b' "$ours" >"$dir/doc.rst"
  on_day 3 git -C "$dir" commit -q -am ours
  git -C "$dir" -c merge.conflictStyle="$style" merge topic >/dev/null 2>&1 && fail "the merge did not stop"
  return 0
}

# Waits until the file holds exactly the index stage's text.
wait_stage() {
  local dir=$1 stage=$2 i
  for ((i = 0; i < 100; i++)); do
    cmp -s "$dir/doc.rst" <(git -C "$dir" show ":$stage:doc.rst") && return 0
    sleep 0.05
  done
  fail "doc.rst is not stage $stage: $(diff "$dir/doc.rst" <(git -C "$dir" show ":$stage:doc.rst") | head -5)"
}

intro='Intro\n\nold text\n'

# Merge style: two separators, the stages tell which is the side's own.
merge="$E2E_WORK/merge"
stop_merge "$merge" merge "$intro" 'Install\n=======\nours text\n' 'Setup\ntheirs text\n'
start_app "$merge"
wait_for "conflict 1 of 1"
wait_row "+   2 " "======="
wait_row "+   3 " "ours text"
wait_row "-   1 " "Setup"
keys 1
wait_stage "$merge" 2
# Our side whole is HEAD's text: once staged, nothing is left to list.
keys S
wait_for "all changes staged/unstaged"
[[ -z $(git -C "$merge" ls-files -u) ]] || fail "S left conflict entries"
cmp -s "$merge/doc.rst" <(git -C "$merge" show :doc.rst) || fail "the index does not hold the file"
keys q
wait_exit 0

# diff3: the underline on their side, taken with 2.
diff3="$E2E_WORK/diff3"
stop_merge "$diff3" diff3 "$intro" 'Install\nours text\n' 'Setup\n=======\ntheirs text\n'
tm kill-session -t "$E2E_SESSION"
start_app "$diff3"
wait_for "conflict 1 of 1"
wait_row "-   2 " "======="
keys 2
wait_stage "$diff3" 3
keys Escape
wait_gone "Unstaged ("
keys q
wait_exit 0

# A line of seven '<' on our side: the block may start there or above it.
refused="$E2E_WORK/refused"
stop_merge "$refused" merge "$intro" 'Install\n<<<<<<<\nours text\n' 'Setup\ntheirs text\n'
cp "$refused/doc.rst" "$E2E_WORK/conflicted"
tm kill-session -t "$E2E_SESSION"
start_app "$refused"
wait_for "conflict 1 of 1"
keys 1
wait_for "failed to resolve: doc.rst holds a marker line inside this conflict: edit it with o"
cmp -s "$refused/doc.rst" "$E2E_WORK/conflicted" || fail "1 wrote the file"
keys 2
wait_for "failed to resolve: doc.rst holds a marker line"
cmp -s "$refused/doc.rst" "$E2E_WORK/conflicted" || fail "2 wrote the file"
keys Escape
wait_gone "Unstaged ("
keys q
wait_exit 0
[[ ! -s "$E2E_WORK/stderr" ]] || fail "unexpected output on standard error: $(cat "$E2E_WORK/stderr")"
echo "conflict marker line checks passed"

#!/usr/bin/env bash
# Names that are not UTF-8 in the staging view of a real terminal: a Latin-1
# name, modified and staged by git, and an untracked one of bytes that are no
# encoding at all. Both are listed, drawn with U+FFFD where a byte cannot be
# read, and S, U, D and c act on their own bytes, as git status -z and
# git ls-tree -z show them afterwards.
# Usage: bash staging_view_odd_names.sh TARNWICK_BINARY
. "$(dirname "$0")/lib/tmux.sh" "$1"

repo="$E2E_WORK/repo"
make_repo "$repo"
latin=$'caf\xe9.txt'
raw=$'\xff\xfe\x80.bin'
echo one >"$repo/$latin"
git -C "$repo" add -- "$latin"
on_day 4 git -C "$repo" commit -q -m "add the Latin-1 name"
echo two >"$repo/$latin"
git -C "$repo" add -- "$latin"
echo untracked >"$repo/$raw"

editor="$E2E_WORK/editor"
printf '#!/bin/sh\nprintf "Commit the odd names\\n" >"$1"\n' >"$editor"
chmod +x "$editor"
export EDITOR="$editor"

status_z() { git -C "$repo" status --porcelain -z -uall | tr '\0' '|'; }

start_app "$repo"
wait_for "Unstaged (1)"
wait_for "Staged (1)"
wait_for "caf�.txt"
wait_for "���.bin"

# S stages the untracked name, U takes it out again, S once more.
keys S
wait_for "Staged (2)"
[[ $(status_z) == "M  $latin|A  $raw|" ]] || fail "after S: $(status_z | od -c)"
keys C-l
keys C-j
keys U
wait_for "Staged (1)"
[[ $(status_z) == "M  $latin|?? $raw|" ]] || fail "after U: $(status_z | od -c)"
keys C-h
keys S
wait_for "Staged (2)"

# c commits both names byte for byte.
keys c
wait_for "committed successfully"
wait_gone "Staged ("  # the view closes once its lists say nothing is left
[[ $(git -C "$repo" ls-tree -z --name-only HEAD | tr '\0' '|') == "$latin|file.txt|$raw|" ]] ||
  fail "committed tree: $(git -C "$repo" ls-tree -z --name-only HEAD | od -c)"
[[ $(git -C "$repo" show "HEAD:$latin") == two ]] || fail "the Latin-1 file's committed text"
[[ -z $(status_z) ]] || fail "changes left after c: $(status_z | od -c)"

# D puts the committed text back, and deletes a new untracked file.
echo three >"$repo/$latin"
echo gone >"$repo/$raw.new"
keys Tab
wait_for "Unstaged (2)"
keys D
wait_for "Discard all changes to caf�.txt?"
keys y
wait_for "Unstaged (1)"
[[ $(cat "$repo/$latin") == two ]] || fail "D left: $(cat "$repo/$latin")"
keys D
wait_for "Delete untracked file ���.bin.new?"
keys y
wait_gone "Unstaged ("
[[ ! -e "$repo/$raw.new" ]] || fail "D did not delete the untracked file"
[[ -z $(status_z) ]] || fail "changes left after D: $(status_z | od -c)"

keys q
wait_exit 0
[[ ! -s "$E2E_WORK/stderr" ]] || fail "unexpected output on standard error: $(cat "$E2E_WORK/stderr")"
echo "names that are not UTF-8 passed"

# The staging view on large work trees and on slow storage, beside git and
# tig on the same trees:
# - the first frame and memory over 100,000 tracked files of which 10,000
#   are modified, against `tig status` and `git status` (memory against
#   twice git's plus the program's own 25 MiB); with BENCH_MILLION=1 the
#   same over 1,000,000 files of which 20,000 are modified (4 GB of disk,
#   removed after);
# - on storage that takes 2 ms for every file-system call (bench/slow_fs.c),
#   over 5,000 files of which 500 are modified: the first frame beside
#   tig status's, and how long each key of the view waits for its frame
#   while the lists load again behind S, and while Tab opens the view and
#   Esc backs out of its load;
# - over 200,000 files of which 20,000 are modified (with BENCH_MILLION=1
#   the million-file tree): the first frame and memory as above, the keys'
#   waits the same way, S beside tig's u, and c beside git commit plus one
#   git status.
. "$BENCH_LIB"

work=$BENCH_OUT/staging-view-trees
rm -rf "$work"
mkdir -p "$work"
home=$work/home
mkdir -p "$home"

# DIR DIRS FILES CHANGED: a repository of DIRS folders of FILES files of 20
# lines each, committed, then the first CHANGED files of every folder
# changed at the second and the nineteenth line (two hunks each).
make_tree() {
  git init -q -b main "$1"
  perl -e 'my ($root, $dirs, $files) = @ARGV; for my $d (0 .. $dirs - 1) { mkdir "$root/d$d" or die;
             for my $f (0 .. $files - 1) { open my $h, ">", "$root/d$d/f$f.txt" or die;
               print $h "line $_ of file $d/$f\n" for 1 .. 20 } }' "$1" "$2" "$3"
  git -C "$1" add -A
  GIT_AUTHOR_DATE="2024-01-01 12:00:00 +0000" GIT_COMMITTER_DATE="2024-01-01 12:00:00 +0000" \
    git -C "$1" -c user.name=Bench -c user.email=bench@example.com -c gc.auto=0 commit -q -m "the tree"
  perl -e 'my ($root, $dirs, $changed) = @ARGV; for my $d (0 .. $dirs - 1) { for my $f (0 .. $changed - 1) {
             my $p = "$root/d$d/f$f.txt"; open my $h, "<", $p or die; my @l = <$h>; close $h;
             $l[1] = "changed $l[1]"; $l[18] = "changed $l[18]"; open $h, ">", $p or die; print $h @l } }' \
    "$1" "$2" "$4"
  # Every entry's stat data trusted, as after a while of work.
  sleep 1.1
  git -C "$1" update-index -q --refresh >/dev/null || true
}

# TITLE DIR: the first frame and memory over DIR beside tig status and git
# status, and the goals.
first_frame_beside_peers() {
  bench_title "$1"
  bench_first_frame ours "tarnwick (the staging view)" Unstaged --quiet 500 -- "$BENCH_BIN" "$2" || exit 1
  bench_measure git "git status -uall" git -C "$2" status -uall || exit 1
  if bench_have tig; then
    bench_first_frame tig "tig status" staged -- env -C "$2" tig status || exit 1
    bench_ratio "tarnwick / tig status (goal: at most 1)" ours tig
  fi
  bench_ratio "tarnwick / git status -uall" ours git
  bench_memory_goal "tarnwick's memory, goal 2 x git's + 25 MiB" ours git 25600
}

# Tab back to the log, then Tab into a view whose lists load and each of
# the keys that back out of it; the view is left open for the next round.
# Esc's frame comes after the terminal's escape wait (30 ms: a lone Esc is
# told from the start of a key's sequence only by what follows it), as in
# every view.
back_out="Tab to the log, Tab into a loading view, Esc, q, Ctrl-c out of it"
back_out_keys="tab tab esc tab q tab C-c tab"

# An editor that writes the message, as a user who typed it and quit.
editor=$work/editor
printf '#!/bin/sh\nprintf "Bench commit\\n" >"$1"\n' >"$editor"
chmod +x "$editor"

# TITLE DIR: the view's keys, S beside tig's u, c beside git commit and one
# git status.
keys_and_writes() {
  local dir=$2
  bench_title "$1"
  bench_view_keys "the view's keys while S loads the lists again behind them" Unstaged "S C-j C-k l h" S -- \
    "$BENCH_BIN" "$dir" || exit 1
  git -C "$dir" reset -q
  bench_view_keys "$back_out" Unstaged "$back_out_keys" -- "$BENCH_BIN" "$dir" || exit 1
  # The first modified file staged, until it shows in the right list.
  bench_command_wait stage "S, until the right list shows d0/f0.txt" Unstaged S d0/f0.txt -- \
    "$BENCH_BIN" "$dir" || exit 1
  git -C "$dir" reset -q
  # tig's u runs these, then draws: the file staged, and its status view
  # listed again (tig's screen gives no word to time it by).
  bench_measure tig_u "tig's u: the git it runs (update-index, status)" env -C "$dir" sh -c '
    printf "d0/f0.txt\0" | git update-index -z --add --remove --stdin &&
    git update-index -q --unmerged --refresh; git diff-index -z --cached HEAD &&
    git diff-files -z && git ls-files -z --others --exclude-standard' || exit 1
  git -C "$dir" reset -q
  bench_ratio "S / tig's u (goal: at most 1)" stage tig_u
  git -C "$dir" add d0/f0.txt
  bench_command_wait commit "c, until it says committed" Unstaged c "committed successfully" -- \
    env EDITOR="$editor" GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.com GIT_COMMITTER_NAME=Bench \
    GIT_COMMITTER_EMAIL=bench@example.com "$BENCH_BIN" "$dir" || exit 1
  bench_measure git_commit "git commit (of nothing new)" git -C "$dir" -c user.name=Bench \
    -c user.email=bench@example.com commit -q --allow-empty -m again || exit 1
  bench_measure git_status "git status -uall" git -C "$dir" status -uall || exit 1
  local goal=$((BENCH_WALL_US[git_commit] + BENCH_WALL_US[git_status]))
  local verdict="within it"
  ((BENCH_WALL_US[commit] <= goal)) || verdict="OVER"
  printf '  %-48s %8s s of at most %s s: %s\n' "c, goal git commit + one git status" \
    "$(bench_seconds "${BENCH_WALL_US[commit]}")" "$(bench_seconds "$goal")" "$verdict"
}

hundred=$work/hundred-thousand
make_tree "$hundred" 1000 100 10
first_frame_beside_peers "first frame over 100,000 files, 10,000 modified" "$hundred"
rm -rf "$hundred"

# Slow storage: every file-system call under the tree waits 2 ms, for the
# program, git and tig alike.
slow=$work/slow
make_tree "$slow" 50 100 10
bench_title "storage with 2 ms per file-system call, 5,000 files, 500 modified"
slowly=(env LD_PRELOAD="$BENCH_BUILD/slow_fs.so" SLOW_FS_DIR="$slow" SLOW_FS_DELAY_US=2000)
bench_first_frame ours "tarnwick, the view over the changes" Unstaged -- "${slowly[@]}" "$BENCH_BIN" "$slow" ||
  exit 1
if bench_have tig; then
  bench_first_frame tig "tig status" staged -- "${slowly[@]}" env -C "$slow" tig status || exit 1
  bench_ratio "tarnwick / tig status" ours tig
fi
bench_view_keys "the view's keys while S loads the lists again behind them" Unstaged "S C-j C-k l h" S -- \
  "${slowly[@]}" "$BENCH_BIN" "$slow" || exit 1
git -C "$slow" reset -q
bench_view_keys "$back_out" Unstaged "$back_out_keys" -- "${slowly[@]}" "$BENCH_BIN" "$slow" || exit 1
rm -rf "$slow"

if [[ ${BENCH_MILLION:-0} == 1 ]]; then
  million=$work/million
  make_tree "$million" 1000 1000 20
  first_frame_beside_peers "first frame over 1,000,000 files, 20,000 modified" "$million"
  keys_and_writes "1,000,000 files, 20,000 modified: the keys, S and c" "$million"
  rm -rf "$million"
else
  large=$work/large
  make_tree "$large" 2000 100 10
  first_frame_beside_peers "first frame over 200,000 files, 20,000 modified" "$large"
  keys_and_writes "200,000 files, 20,000 modified: the keys, S and c (BENCH_MILLION=1 for 1,000,000)" "$large"
  rm -rf "$large"
fi
rm -rf "$work"

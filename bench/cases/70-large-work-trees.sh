# Large work trees, beside git and tig on the same trees:
# - the first frame over 200,000 untracked files in one folder, in a
#   terminal, against `git status -uall` and `tig status`, and its memory
#   against twice git's plus the program's own start (25 MiB);
# - the memory of the staging view over 200 untracked logs of 900 KB;
# - the program left alone with the hotkey panel open on 100,000 tracked
#   files, and its keys then, with tig left alone beside it.
# The staging view's own writes on such trees are timed by
# bench_staging_writes.
. "$BENCH_LIB"

work=$BENCH_OUT/large-work-trees
rm -rf "$work"
mkdir -p "$work"

# A repository with one committed file, a.txt.
new_repo() {
  git init -q -b main "$1"
  echo a >"$1/a.txt"
  git -C "$1" add a.txt
  GIT_AUTHOR_DATE="2024-01-01 12:00:00 +0000" GIT_COMMITTER_DATE="2024-01-01 12:00:00 +0000" \
    git -C "$1" -c user.name=Bench -c user.email=bench@example.com commit -q -m base
}

# TITLE DIR: the staging view's first frame and memory over DIR beside
# git status -uall and tig status, and the memory goal.
staging_view_beside_peers() {
  bench_title "$1"
  bench_first_frame ours "tarnwick (the staging view)" Unstaged --quiet 500 -- "$BENCH_BIN" "$2" || exit 1
  bench_measure git "git status -uall" git -C "$2" status -uall || exit 1
  if bench_have tig; then
    bench_first_frame tig "tig status" Untracked -- env -C "$2" tig status || exit 1
    bench_ratio "tarnwick / tig status" ours tig
  fi
  bench_ratio "tarnwick / git status -uall" ours git
  bench_memory_goal "tarnwick's memory, goal 2 x git's + 25 MiB" ours git 25600
}

untracked=$work/untracked
new_repo "$untracked"
mkdir "$untracked/logs"
perl -e 'for my $i (1 .. 200000) { open my $f, ">", "$ARGV[0]/logs/f$i.log" or die; print $f "line $i\n" }' \
  "$untracked"

staging_view_beside_peers "first frame over 200,000 untracked files in one folder" "$untracked"

logs=$work/logs
new_repo "$logs"
mkdir "$logs/logs"
perl -e 'my $line = "x" x 89 . "\n"; for my $i (1 .. 200) { open my $f, ">", "$ARGV[0]/logs/run$i.log" or die;
         print $f $line for 1 .. 10000 }' "$logs"
staging_view_beside_peers "the staging view over 200 untracked logs of 900 KB" "$logs"
rm -rf "$untracked" "$logs"

tracked=$work/tracked
git init -q -b main "$tracked"
perl -e 'for my $d (0 .. 999) { mkdir "$ARGV[0]/d$d" or die; for my $f (0 .. 99) {
           open my $h, ">", "$ARGV[0]/d$d/f$f.txt" or die; print $h "line $_ of file $d/$f\n" for 1 .. 20 } }' \
  "$tracked"
git -C "$tracked" add -A
GIT_AUTHOR_DATE="2024-01-01 12:00:00 +0000" GIT_COMMITTER_DATE="2024-01-01 12:00:00 +0000" \
  git -C "$tracked" -c user.name=Bench -c user.email=bench@example.com -c gc.auto=0 commit -q -m "hundred thousand"
# Rows for j and k to move over. No gc behind the commits: it would write
# under .git while the program is left alone.
for i in $(seq 1 40); do
  GIT_AUTHOR_DATE="2024-01-02 12:$((10 + i)):00 +0000" GIT_COMMITTER_DATE="2024-01-02 12:$((10 + i)):00 +0000" \
    git -C "$tracked" -c user.name=Bench -c user.email=bench@example.com -c gc.auto=0 commit -q --allow-empty \
    -m "row-$i"
done
# No entry too new to trust: nothing is read again on every look.
sleep 1.1
git -C "$tracked" update-index -q --refresh --force-write-index || true

bench_title "left alone on 100,000 tracked files, nothing changed"
bench_idle "tarnwick, hotkey panel open" row-40 "?" "$BENCH_BIN" "$tracked" || exit 1
bench_idle "tarnwick, hotkey panel closed" row-40 "" "$BENCH_BIN" "$tracked" || exit 1
if bench_have tig; then
  bench_idle "tig" row-40 "" env -C "$tracked" tig || exit 1
fi
echo changed >>"$tracked/d500/f50.txt"
bench_title "left alone on 100,000 tracked files, one changed"
# Changes open the staging view; Tab goes to the log.
bench_idle "tarnwick, hotkey panel open" Unstaged "$(printf '\t')?" "$BENCH_BIN" "$tracked" || exit 1
rm -rf "$work"

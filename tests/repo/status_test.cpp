/*
 * Checks the work-tree status loader against git itself. Each test builds a temporary repository,
 * loads it through Repo, and compares the unstaged and staged lists, their hunks and their line
 * counts with git status, git diff --numstat and diffs of single files. The helpers turn git's
 * NUL-separated output into (path, kind) listings sorted by bytes, and into per-path counts, so
 * that git's view and the loader's view can be compared directly. Other tests cover reading the
 * tree in parts, has_changes agreeing with the list, untracked files read lazily and without git,
 * the status fingerprint, showUntrackedFiles and sparse checkouts. Each test uses its own
 * TempRepo, so no state is shared between tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "repo/conflict_markers.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "repo/status_diff.hpp"
#include "repo/status_split.hpp"
#include "support/fake_programs.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "support/worktree_files.hpp"
#include "utils/text.hpp"

namespace {

using repo::ChangeKind;
using repo::Repo;
using repo::WorktreeFile;
using repo::WorktreeStatus;
using testing_support::find_file;
using testing_support::open_repo;
using testing_support::status_read_whole;
using testing_support::TempRepo;

using Listing = std::vector<std::pair<std::string, ChangeKind>>;

// Cuts -z output into records. A NUL at the very end adds no empty record, because pos then equals
// the size and the loop stops. Example: "ab\0cd\0" gives {"ab", "cd"}, while "ab\0\0cd" gives
// {"ab", "", "cd"}. Empty input gives no records, and a last piece with no NUL after it runs to
// the end of the string.
std::vector<std::string> split_nul(const std::string& out) {
  std::vector<std::string> records;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t nul = out.find('\0', pos);
    const std::size_t stop = nul == std::string::npos ? out.size() : nul;
    records.push_back(out.substr(pos, stop - pos));
    pos = stop + 1;
  }
  return records;
}

// Maps one porcelain or name-status letter to a kind. Every letter not listed here, 'M' included,
// falls back to Modified.
ChangeKind letter_kind(char c) {
  switch (c) {
    case 'A':
      return ChangeKind::Added;
    case 'D':
      return ChangeKind::Deleted;
    case 'T':
      return ChangeKind::TypeChange;
    default:
      return ChangeKind::Modified;
  }
}

// What git status says the two lists hold, every untracked file listed, or
// as the repository's settings say (as_configured); paths byte for byte.
std::pair<Listing, Listing> git_lists(TempRepo& t, bool as_configured = false) {
  Listing unstaged, staged;
  // -z prints raw path bytes with no quoting. --no-renames keeps each record to one path, so
  // record.substr(3) is the whole path.
  std::vector<std::string> args{"status", "--porcelain", "-z", "--no-renames", "--ignore-submodules=all"};
  // -uall lists each untracked file by its full path instead of folding a new directory into one
  // "dir/" entry. This is the form the loader lists them in.
  if (!as_configured) args.emplace_back("-uall");
  const auto out = t.git(args);
  for (const auto& record : split_nul(out)) {
    // A porcelain record is "XY path". X is the index side (HEAD to index) and Y is the work-tree
    // side (index to work tree).
    const char x = record[0], y = record[1];
    const std::string path = record.substr(3);
    // These are the unmerged pairs: any U, both added (AA) or both deleted (DD). They go to the
    // unstaged list once, as Conflicted, and never to the staged list.
    const bool unmerged = x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D');
    if (unmerged) {
      unstaged.emplace_back(path, ChangeKind::Conflicted);
    } else if (x == '?') {
      unstaged.emplace_back(path, ChangeKind::Untracked);
    } else {
      // A path changed on both sides appears in both lists. Example: "MM both.txt" gives a
      // Modified entry in staged and another in unstaged.
      if (x != ' ') staged.emplace_back(path, letter_kind(x));
      if (y != ' ') unstaged.emplace_back(path, letter_kind(y));
    }
  }
  // std::string's operator< compares chars as unsigned bytes, so this is byte order. "B" < "Z" <
  // "a-b" < "ab".
  auto by_path = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(unstaged.begin(), unstaged.end(), by_path);
  std::stable_sort(staged.begin(), staged.end(), by_path);
  return {unstaged, staged};
}

// Keeps only path and kind, so a comparison with git ignores hunks and counts.
Listing listing(const std::vector<WorktreeFile>& files) {
  Listing out;
  for (const auto& f : files) out.emplace_back(f.path, f.kind);
  return out;
}

// Both lists hold what git status lists (see git_lists).
void expect_lists_like_git(const WorktreeStatus& status, TempRepo& t, bool as_configured = false) {
  const auto [want_unstaged, want_staged] = git_lists(t, as_configured);
  EXPECT_EQ(listing(status.unstaged), want_unstaged);
  EXPECT_EQ(listing(status.staged), want_staged);
}

using Counts = std::map<std::string, std::pair<std::size_t, std::size_t>>;

// Per-path sums of git diff --numstat; a binary file's "-" counts as 0.
Counts numstat(TempRepo& t, std::vector<std::string> args) {
  // The caller's args become options to git diff. Example: {"--cached"} runs git diff --cached
  // --numstat -z.
  args.insert(args.begin(), "diff");
  args.push_back("--numstat");
  args.push_back("-z");
  Counts counts;
  for (const auto& record : split_nul(t.git(args))) {
    // A record is "added\tdeleted\tpath", so the path starts after the second tab.
    const auto tab1 = record.find('\t');
    const auto tab2 = record.find('\t', tab1 + 1);
    const std::string add = record.substr(0, tab1), del = record.substr(tab1 + 1, tab2 - tab1 - 1);
    // operator[] starts a new path at {0, 0}, and the adds below sum any repeated record for the
    // same path.
    auto& c = counts[record.substr(tab2 + 1)];
    // A binary file prints "-" for both counts. Counting it as 0 matches a loaded file that has no
    // hunks.
    c.first += add == "-" ? 0 : std::stoul(add);
    c.second += del == "-" ? 0 : std::stoul(del);
  }
  return counts;
}

// Sums the '+' and '-' lines over one side's hunks and requires them to equal the file's counts.
// Every hunk must be non-empty, and the other side's hunks must be empty, because an entry in one
// list carries only that list's hunks. Example: modified.txt "one\ntwo\nthree\n" becoming
// "one\nTWO\nthree\nfour\n" gives +TWO, +four and -two, so 2 additions and 1 deletion.
void expect_counts_match_hunks(const WorktreeFile& f, bool staged) {
  std::size_t add = 0, del = 0;
  for (const auto& h : staged ? f.staged_hunks : f.unstaged_hunks) {
    EXPECT_FALSE(h.lines.empty());
    for (const auto& l : h.lines) {
      add += l.origin == '+';
      del += l.origin == '-';
    }
  }
  EXPECT_EQ(add, f.additions) << f.path;
  EXPECT_EQ(del, f.deletions) << f.path;
  EXPECT_TRUE((staged ? f.unstaged_hunks : f.staged_hunks).empty()) << f.path;
}

// Counts newlines, plus one for a last line that has no newline. "u1\r\nu2\r\nu3" gives 2 + 1 = 3,
// "a\n" gives 1, and "" gives 0.
std::size_t line_count(const std::string& text) {
  std::size_t n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return !text.empty() && text.back() != '\n' ? n + 1 : n;
}

// One work tree holding every kind of change at once, a merge stopped on
// conflicts among them.
void build_mixed_fixture(TempRepo& t) {
  t.write("modified.txt", "one\ntwo\nthree\n")
      .write("deleted.txt", "gone\n")
      .write("staged-delete.txt", "x\ny\n")
      .write("typechange", "was a file\nof two lines\n")
      .write("staged-typechange", "file\n")
      .write("both.txt", "a\nb\nc\nd\ne\nf\ng\nh\n")
      .write("[id].tsx", "bracket\n")
      .write("i.tsx", "i one\ni two\n")
      .write("d.tsx", "d\n")
      .write("crlf.txt", "a\r\nb\r\nc\r\n")
      .write("nofinal.txt", "first\nlast")
      .write("binary.bin", std::string("\0\1\2\3bin", 8))
      .write("conflict.txt", "1\n2\n3\n")
      .write("del-mod.txt", "base\n")
      .write(".gitignore", "*.log\n")
      .symlink("modified.txt", "link");
  // The base commit holds every file in its first state, so each later change is measured against
  // it.
  t.commit("base");
  t.git({"checkout", "-q", "-b", "topic"});
  t.write("conflict.txt", "1\ntheirs\n3\n")
      .write("both-added.txt", "theirs\n")
      .write("del-mod.txt", "changed\n");
  t.commit("topic");
  t.git({"checkout", "-q", "main"});
  // Main and topic now disagree: conflict.txt is changed on both sides, both-added.txt is added on
  // both, and del-mod.txt is deleted on main but modified on topic.
  t.write("conflict.txt", "1\nours\n3\n").write("both-added.txt", "ours\n").remove("del-mod.txt");
  t.commit("main");
  // The merge must stop on conflicts, leaving those three paths unmerged while the edits below are
  // made.
  ASSERT_FALSE(t.git_result({"merge", "-q", "topic"}).success());

  // Unstaged only: one line changed and one added, which is +2 -1.
  t.write("modified.txt", "one\nTWO\nthree\nfour\n");
  t.remove("deleted.txt");
  t.git({"rm", "-q", "staged-delete.txt"});
  // The file becomes a symlink on disk only, so this is an unstaged type change.
  t.remove("typechange").symlink("modified.txt", "typechange");
  t.remove("staged-typechange").symlink("nofinal.txt", "staged-typechange");
  t.git({"add", "staged-typechange"});
  // both.txt gets its first line changed in the index and its last line changed only on disk, so
  // it has one hunk in each list.
  t.write("both.txt", "A\nb\nc\nd\ne\nf\ng\nh\n");
  t.git({"add", "both.txt"});
  t.write("both.txt", "A\nb\nc\nd\ne\nf\ng\nH\n");
  // The name is a glob character class that would match i.tsx and d.tsx, which the fixture also
  // holds. If the path were taken as a pattern, their lines would leak into its hunks.
  t.write("[id].tsx", "bracket changed\n");
  t.git({"add", "[id].tsx"});
  t.write("[id].tsx", "bracket changed again\n");
  t.write("i.tsx", "i one\nI TWO\n");
  t.git({"add", "i.tsx"});
  t.write("i.tsx", "i one\nI TWO\ni three\n");
  // The middle CRLF line changes, so the hunk's lines, context included, carry their CR.
  t.write("crlf.txt", "a\r\nB\r\nc\r\n");
  t.write("nofinal.txt", "first\nLAST");
  t.write("binary.bin", std::string("\0\1\2\4bin", 8));
  // A symlink's diff is the text of its target, so moving the link changes that single line.
  t.remove("link").symlink("crlf.txt", "link");
  t.write("added.txt", "new\nfile\n");
  t.git({"add", "added.txt"});
  // Untracked, with CRLF lines and no final newline: three lines once the CRs are dropped.
  t.write("untracked.txt", "u1\r\nu2\r\nu3");
  t.write("dir/nested/deep.txt", "deep\n");
  // An empty untracked file has no lines, so it is listed with no hunk.
  t.write("empty-untracked", "");
  t.write("ignored.log", "noise\n");
  // Reading through this link would never end, so only the link's own target text may be read.
  t.symlink("/dev/zero", "zero-link");
  // A FIFO opened for reading would block until a writer came. The link to it below must not be
  // followed either.
  ASSERT_EQ(::mkfifo(t.file_path("fifo").c_str(), 0600), 0);
  t.symlink(t.file_path("fifo"), "fifo-link");
  t.write("bad\xFFname.txt", "a name that is not UTF-8\n");
}

TEST(WorktreeStatus, MatchesGitOnAMixedWorkTree) {
  TempRepo t;
  build_mixed_fixture(t);
  Repo r = open_repo(t.path());
  const auto status = status_read_whole(r, false);
  ASSERT_TRUE(status);

  // Passing no as_configured flag compares with git run with -uall.
  expect_lists_like_git(*status, t);
  // The fixture holds what it claims to.
  for (const char* p : {"modified.txt", "deleted.txt", "typechange", "both.txt", "[id].tsx", "i.tsx",
                        "crlf.txt", "nofinal.txt", "binary.bin", "link", "conflict.txt", "both-added.txt",
                        "del-mod.txt", "untracked.txt", "dir/nested/deep.txt", "zero-link", "fifo-link"})
    EXPECT_TRUE(find_file(status->unstaged, p)) << p;
  for (const char* p :
       {"staged-delete.txt", "staged-typechange", "both.txt", "[id].tsx", "i.tsx", "added.txt"})
    EXPECT_TRUE(find_file(status->staged, p)) << p;

  const Counts unstaged_counts = numstat(t, {});
  const Counts staged_counts = numstat(t, {"--cached"});
  for (const auto& f : status->unstaged) {
    SCOPED_TRACE(f.path);
    // A conflicted file has no hunks. Its additions count its conflict sections, which are parsed
    // from the file's bytes on disk.
    if (f.kind == ChangeKind::Conflicted) {
      EXPECT_TRUE(f.unstaged_hunks.empty() && f.staged_hunks.empty());
      EXPECT_EQ(f.conflict_sections, repo::parse_conflict_sections(t.read(f.path)));
      EXPECT_EQ(f.additions, f.conflict_sections.size());
      EXPECT_EQ(f.deletions, 0u);
      continue;
    }
    EXPECT_TRUE(f.conflict_sections.empty());
    expect_counts_match_hunks(f, false);
    if (f.kind == ChangeKind::Untracked) {
      // Links count as their target text; a FIFO behind a link is not read.
      struct stat st {};
      ASSERT_EQ(::lstat(t.file_path(f.path).c_str(), &st), 0);
      // An untracked link counts as one line (its target). Any other untracked file counts its
      // lines as line_count gives them.
      EXPECT_EQ(f.additions, S_ISLNK(st.st_mode) ? 1u : line_count(t.read(f.path)));
      EXPECT_EQ(f.deletions, 0u);
      continue;
    }
    // A path git's numstat does not print is expected to have 0 additions and 0 deletions.
    const auto want =
        unstaged_counts.contains(f.path) ? unstaged_counts.at(f.path) : std::pair<std::size_t, std::size_t>{};
    EXPECT_EQ(std::pair(f.additions, f.deletions), want);
  }
  for (const auto& f : status->staged) {
    SCOPED_TRACE(f.path);
    expect_counts_match_hunks(f, true);
    const auto want =
        staged_counts.contains(f.path) ? staged_counts.at(f.path) : std::pair<std::size_t, std::size_t>{};
    EXPECT_EQ(std::pair(f.additions, f.deletions), want);
  }

  // Lines as the library gives them keep a CR; an untracked file's lose it.
  const auto* crlf = find_file(status->unstaged, "crlf.txt");
  ASSERT_TRUE(crlf && crlf->unstaged_hunks.size() == 1);
  // Every line of the hunk keeps its trailing CR, context lines included.
  for (const auto& l : crlf->unstaged_hunks[0].lines) EXPECT_EQ(l.content.back(), '\r');
  const auto* untracked = find_file(status->unstaged, "untracked.txt");
  ASSERT_TRUE(untracked && untracked->unstaged_hunks.size() == 1);
  std::vector<std::string> contents;
  // Untracked lines are all additions. They have no old line number, and their new numbers run 1,
  // 2, 3 in order.
  for (const auto& l : untracked->unstaged_hunks[0].lines) {
    contents.push_back(l.content);
    EXPECT_EQ(l.origin, '+');
    EXPECT_FALSE(l.old_lineno);
    EXPECT_EQ(l.new_lineno, contents.size());
  }
  EXPECT_EQ(contents, (std::vector<std::string>{"u1", "u2", "u3"}));

  const auto* zero = find_file(status->unstaged, "zero-link");
  ASSERT_TRUE(zero && zero->unstaged_hunks.size() == 1);
  // The hunk's single line is the link text, which shows the device behind it was not read.
  EXPECT_EQ(zero->unstaged_hunks[0].lines[0].content, "/dev/zero");
  const auto* empty = find_file(status->unstaged, "empty-untracked");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->unstaged_hunks.empty());

  // The bracketed path is not a glob: its hunks are its own.
  const auto* bracket = find_file(status->unstaged, "[id].tsx");
  ASSERT_TRUE(bracket && bracket->unstaged_hunks.size() == 1);
  // A single line turned into another: one '-' and one '+'. Lines from i.tsx or d.tsx would make
  // this larger.
  EXPECT_EQ(bracket->unstaged_hunks[0].lines.size(), 2u);
  const auto* bracket_staged = find_file(status->staged, "[id].tsx");
  ASSERT_TRUE(bracket_staged && bracket_staged->staged_hunks.size() == 1);
  // The staged hunk ends with the index's content, not the text on disk.
  EXPECT_EQ(bracket_staged->staged_hunks[0].lines.back().content, "bracket changed");

  const auto* binary = find_file(status->unstaged, "binary.bin");
  ASSERT_TRUE(binary);
  // Binary content gets no hunks, which matches git's "-" counts.
  EXPECT_TRUE(binary->unstaged_hunks.empty());

  EXPECT_TRUE(r.has_changes());
}

// The lists take every file's hunks from one diff; each must equal what a
// diff of that file alone gives.
TEST(WorktreeStatus, HunksEqualThoseOfEachFileAlone) {
  TempRepo t;
  build_mixed_fixture(t);
  Repo r = open_repo(t.path());
  const auto status = status_read_whole(r, false);
  ASSERT_TRUE(status);
  auto handle = repo::open_repository(t.path());
  ASSERT_TRUE(handle);
  for (const auto& f : status->staged) {
    SCOPED_TRACE(f.path);
    // The third argument false compares the index with HEAD. The amend form is checked where no
    // commit exists to amend.
    const auto alone = Repo::load_staged_hunks(handle->get(), f.path, false);
    ASSERT_TRUE(alone);
    EXPECT_EQ(*alone, (Repo::DiffHunks{f.staged_hunks, f.additions, f.deletions}));
  }
  for (const auto& f : status->unstaged) {
    SCOPED_TRACE(f.path);
    // Conflicted files carry no hunks, so there is nothing to compare for them.
    if (f.kind == ChangeKind::Conflicted) continue;
    Repo::DiffHunks alone;
    if (f.kind == ChangeKind::Untracked) {
      alone = r.load_untracked_file_as_diff(f.path);
    } else {
      git_diff_options options = GIT_DIFF_OPTIONS_INIT;
      // The pathspec is an exact path, not a pattern, so "[id].tsx" selects only that file.
      options.flags = GIT_DIFF_DISABLE_PATHSPEC_MATCH;
      // git_strarray holds char**, hence the const_cast. The pointer stays valid while f.path
      // lives, which covers the call.
      char* spec = const_cast<char*>(f.path.c_str());
      options.pathspec = {&spec, 1};
      git_diff* raw = nullptr;
      // A null index makes libgit2 use the repository's own index.
      ASSERT_EQ(git_diff_index_to_workdir(&raw, handle->get(), nullptr, &options), 0);
      // The DiffPtr owns the diff and frees it when the scope ends.
      repo::DiffPtr diff(raw);
      alone = Repo::extract_hunks_from_diff(diff.get());
    }
    EXPECT_EQ(alone, (Repo::DiffHunks{f.unstaged_hunks, f.additions, f.deletions}));
  }
}

// Nothing of the work tree is read unless it is a regular file or a link:
// a FIFO in place of a tracked or a conflicted file must not block.
TEST(WorktreeStatus, SpecialFilesNeverBlock) {
  TempRepo t;
  t.write("tracked", "a\n").write("conflict", "base\n").commit("base");
  t.git({"checkout", "-q", "-b", "topic"});
  t.write("conflict", "theirs\n").commit("theirs");
  t.git({"checkout", "-q", "main"});
  t.write("conflict", "ours\n").commit("ours");
  ASSERT_FALSE(t.git_result({"merge", "-q", "topic"}).success());
  // Both the tracked file and the conflicted file become FIFOs. If the loader opened either one
  // for reading, the test would hang here.
  for (const char* p : {"tracked", "conflict"}) {
    t.remove(p);
    ASSERT_EQ(::mkfifo(t.file_path(p).c_str(), 0600), 0);
  }
  // dir holds an ordinary untracked file next to a FIFO. The file must be listed and the FIFO left
  // out.
  t.write("dir/.keep", "");
  ASSERT_EQ(::mkfifo(t.file_path("dir/pipe").c_str(), 0600), 0);
  Repo r = open_repo(t.path());
  const auto status = r.load_worktree_status(false);
  ASSERT_TRUE(status);
  const auto* conflict = find_file(status->unstaged, "conflict");
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->kind, ChangeKind::Conflicted);
  // The conflicted path is a FIFO, so no sections are parsed from it.
  EXPECT_TRUE(conflict->conflict_sections.empty());
  EXPECT_TRUE(find_file(status->unstaged, "tracked"));
  EXPECT_TRUE(find_file(status->unstaged, "dir/.keep"));
  EXPECT_FALSE(find_file(status->unstaged, "dir/pipe"));
  EXPECT_TRUE(r.has_changes());
}

TEST(WorktreeStatus, OpensThroughTheGitDirectory) {
  TempRepo t;
  build_mixed_fixture(t);
  const auto direct = status_read_whole(open_repo(t.path()), false);
  // Opening through the .git directory must find the same work tree and give the same lists.
  const auto via_git_dir = status_read_whole(open_repo(t.path() + "/.git"), false);
  ASSERT_TRUE(direct && via_git_dir);
  EXPECT_EQ(*direct, *via_git_dir);
  const auto* untracked = find_file(via_git_dir->unstaged, "untracked.txt");
  ASSERT_TRUE(untracked);
  // untracked.txt is "u1\r\nu2\r\nu3", which is three lines.
  EXPECT_EQ(untracked->additions, 3u);
  const auto* conflict = find_file(via_git_dir->unstaged, "conflict.txt");
  ASSERT_TRUE(conflict);
  // A single section, built from the line main wrote ({"ours"}) and the line topic wrote
  // ({"theirs"}) between the shared 1 and 3.
  EXPECT_EQ(conflict->conflict_sections, (std::vector<repo::ConflictSection>{{{"ours"}, {"theirs"}}}));
}

// One end-of-file case. before is committed and after is staged. old_missing and new_missing say
// whether the staged hunk's old and new sides lack a final newline as the hunk sees it.
struct EndCase {
  const char* name;
  std::string before;
  std::string after;
  bool old_missing;
  bool new_missing;
};

const EndCase kEndCases[] = {
    {"both lack it", "a\nb", "a\nc", true, true},
    {"line feed added", "a\nb", "a\nb\n", true, false},
    {"line feed removed", "a\nb\n", "a\nb", false, true},
    {"both have it", "a\nb\n", "a\nc\n", false, false},
    {"context lacks it", "a\nb\nc\nd", "A\nb\nc\nd", true, true},
    {"far from the end", "a\nb\nc\nd\ne\nf\ng\nh\ni", "A\nb\nc\nd\ne\nf\ng\nh\ni", false, false},
};

TEST(WorktreeStatus, HunksCarryTheEndOfFileState) {
  TempRepo t;
  // Each case gets its own file f0, f1 and so on, holding the before text.
  for (std::size_t i = 0; i < std::size(kEndCases); ++i)
    t.write("f" + std::to_string(i), kEndCases[i].before);
  t.commit("base");
  for (std::size_t i = 0; i < std::size(kEndCases); ++i) {
    t.write("f" + std::to_string(i), kEndCases[i].after);
    t.git({"add", "f" + std::to_string(i)});
    t.write("g" + std::to_string(i), kEndCases[i].before);  // staged list: f; unstaged: f again below
  }
  // Unstaged: the same change turned around, from the index back to before.
  for (std::size_t i = 0; i < std::size(kEndCases); ++i)
    t.write("f" + std::to_string(i), kEndCases[i].before);
  const auto status = status_read_whole(open_repo(t.path()), false);
  ASSERT_TRUE(status);
  for (std::size_t i = 0; i < std::size(kEndCases); ++i) {
    const auto& c = kEndCases[i];
    SCOPED_TRACE(c.name);
    const auto* staged = find_file(status->staged, "f" + std::to_string(i));
    const auto* unstaged = find_file(status->unstaged, "f" + std::to_string(i));
    ASSERT_TRUE(staged && unstaged);
    ASSERT_EQ(staged->staged_hunks.size(), 1u);
    ASSERT_EQ(unstaged->unstaged_hunks.size(), 1u);
    EXPECT_EQ(staged->staged_hunks[0].old_missing_newline, c.old_missing);
    EXPECT_EQ(staged->staged_hunks[0].new_missing_newline, c.new_missing);
    EXPECT_EQ(unstaged->unstaged_hunks[0].old_missing_newline, c.new_missing);
    EXPECT_EQ(unstaged->unstaged_hunks[0].new_missing_newline, c.old_missing);
    // Untracked: from the file's last byte.
    const auto* untracked = find_file(status->unstaged, "g" + std::to_string(i));
    ASSERT_TRUE(untracked && untracked->unstaged_hunks.size() == 1);
    EXPECT_FALSE(untracked->unstaged_hunks[0].old_missing_newline);
    // An untracked file's old side is empty, so it is never flagged. Its new side is flagged when
    // before ends without '\n'. Example: "a\nb" gives true.
    EXPECT_EQ(untracked->unstaged_hunks[0].new_missing_newline, c.before.back() != '\n');
  }
}

TEST(WorktreeStatus, AmendComparesTheIndexWithTheFirstParent) {
  TempRepo t;
  // A root commit with three files. tc later becomes a symlink and keep.txt later gets a staged
  // change.
  t.write("a.txt", "a\n").write("tc", "file\n").write("keep.txt", "k\n").commit("root");
  Repo r = open_repo(t.path());
  // On a root commit the amend list is empty; the unstaged list is unchanged.
  t.write("a.txt", "a\nmore\n");
  auto plain = r.load_worktree_status(false);
  auto amend = r.load_worktree_status(true);
  ASSERT_TRUE(plain && amend);
  EXPECT_TRUE(amend->staged.empty());
  EXPECT_EQ(amend->unstaged, plain->unstaged);

  // The second commit modifies a.txt, adds new.txt and turns tc into a symlink.
  t.write("a.txt", "a\nchanged\n").write("new.txt", "n\n").remove("tc").symlink("a.txt", "tc");
  t.commit("second");
  t.write("keep.txt", "k\nstaged\n");
  t.git({"add", "keep.txt"});
  t.write("a.txt", "a\nchanged\nunstaged\n");

  amend = r.load_worktree_status(true);
  ASSERT_TRUE(amend);
  // Amend compares the index with HEAD~1. This takes in the second commit's changes plus the
  // staged keep.txt.
  const Counts want = numstat(t, {"--cached", "HEAD~1"});
  EXPECT_EQ(listing(amend->staged), (Listing{{"a.txt", ChangeKind::Modified},
                                             {"keep.txt", ChangeKind::Modified},
                                             {"new.txt", ChangeKind::Added},
                                             {"tc", ChangeKind::TypeChange}}));
  // numstat may print a type change as two records for one path. The map sums them, so there is
  // one entry per path.
  ASSERT_EQ(amend->staged.size(), want.size());
  for (const auto& f : amend->staged) {
    SCOPED_TRACE(f.path);
    expect_counts_match_hunks(f, true);
    EXPECT_EQ(std::pair(f.additions, f.deletions), want.at(f.path));
  }
  plain = r.load_worktree_status(false);
  ASSERT_TRUE(plain);
  // Amend changes only the staged list. The unstaged list is the same either way.
  EXPECT_EQ(amend->unstaged, plain->unstaged);
  EXPECT_EQ(listing(plain->staged), (Listing{{"keep.txt", ChangeKind::Modified}}));
}

TEST(WorktreeStatus, BeforeTheFirstCommit) {
  TempRepo t;
  t.write("added.txt", "a\nb\n").write("untracked.txt", "u\n");
  t.git({"add", "added.txt"});
  Repo r = open_repo(t.path());
  const auto status = status_read_whole(r, false);
  ASSERT_TRUE(status);
  // Everything in the index is staged against the empty tree, as git shows
  // it (git diff --cached).
  ASSERT_EQ(listing(status->staged), (Listing{{"added.txt", ChangeKind::Added}}));
  ASSERT_EQ(status->staged[0].staged_hunks.size(), 1u);
  EXPECT_EQ(status->staged[0].additions, 2u);
  EXPECT_EQ(status->staged[0].deletions, 0u);
  // git agrees: 2 added and 0 deleted lines, against the empty tree.
  EXPECT_EQ(t.git({"diff", "--cached", "--numstat"}), "2\t0\tadded.txt\n");
  ASSERT_EQ(listing(status->unstaged), (Listing{{"untracked.txt", ChangeKind::Untracked}}));
  EXPECT_EQ(status->unstaged[0].additions, 1u);
  const auto amend = r.load_worktree_status(true);
  ASSERT_TRUE(amend);
  EXPECT_TRUE(amend->staged.empty());
  auto handle = repo::open_repository(t.path());
  ASSERT_TRUE(handle);
  const auto one = Repo::load_staged_hunks(handle->get(), "added.txt", false);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->hunks, status->staged[0].staged_hunks);
  EXPECT_EQ(one->additions, 2u);
  // No commit to amend.
  EXPECT_FALSE(Repo::load_staged_hunks(handle->get(), "added.txt", true));
}

TEST(WorktreeStatus, ListsSortByBytes) {
  TempRepo t;
  // The seed commit gives HEAD a tree, so the files added next are staged additions.
  t.write("seed", "s\n").commit("seed");
  // Each path is added, staged and then changed again, so it appears in both lists.
  for (const char* p : {"ab", "a/b", "B", "a-b", "\xC3\xA9", "Z"}) t.write(p, "x\n");
  for (const char* p : {"ab", "a/b", "B", "a-b", "\xC3\xA9", "Z"}) t.git({"add", p});
  for (const char* p : {"ab", "a/b", "B", "a-b", "\xC3\xA9", "Z"}) t.write(p, "y\n");
  const auto status = open_repo(t.path()).load_worktree_status(false);
  ASSERT_TRUE(status);
  // Byte order: uppercase letters before lowercase ones. '-' (0x2D) comes before '/' (0x2F), which
  // comes before 'b', so "a-b" < "a/b" < "ab". A byte of 0x80 or above sorts last.
  const std::vector<std::string> want{"B", "Z", "a-b", "a/b", "ab", "\xC3\xA9"};
  std::vector<std::string> unstaged, staged;
  for (const auto& f : status->unstaged) unstaged.push_back(f.path);
  for (const auto& f : status->staged) staged.push_back(f.path);
  EXPECT_EQ(unstaged, want);
  EXPECT_EQ(staged, want);
}

TEST(WorktreeStatus, HasChanges) {
  TempRepo t;
  t.write("f", "1\n").write(".gitignore", "*.log\n").commit("base");
  Repo r = open_repo(t.path());
  EXPECT_FALSE(r.has_changes());
  t.write("x.log", "ignored\n");
  // An ignored file is not a change.
  EXPECT_FALSE(r.has_changes());
  // A name that is not UTF-8 is a change like any other.
  t.write("bad\xFF", "x\n");
  EXPECT_TRUE(r.has_changes());
  const auto only_bad = r.load_worktree_status(false);
  ASSERT_TRUE(only_bad);
  EXPECT_EQ(listing(only_bad->unstaged), (Listing{{"bad\xFF", ChangeKind::Untracked}}));
  // The odd name is gone, and a plain untracked file alone must still count as a change.
  t.remove("bad\xFF").write("u", "untracked\n");
  EXPECT_TRUE(r.has_changes());

  // This copy points at a directory that does not exist. It must report no changes and fail to
  // load, without throwing.
  Repo gone = r;
  gone.path = t.path() + "/missing";
  EXPECT_FALSE(gone.has_changes());
  EXPECT_FALSE(gone.load_worktree_status(false));
}

// Names that are not UTF-8, a Latin-1 one and one of bytes that are no
// encoding at all, in every state a name can be in: listed as git lists them,
// by their own bytes, with the hunks of their changes; in amend mode too.
TEST(WorktreeStatus, NamesThatAreNotUtf8AreListedByTheirBytes) {
  for (const std::string name : {"caf\xE9", "\xFF\xFE\x80"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    TempRepo t;
    // An earlier commit, so that the amend read below has a HEAD~1 to compare with.
    t.write("first", "1\n").commit("first");
    t.write(name + ".mod", "1\n").write(name + ".staged", "1\n").write(name + ".gone", "1\n");
    t.write(name + "/in-dir.txt", "1\n").commit("base");
    // The unstaged list should hold .mod, .staged (changed again after staging), .untracked and
    // name/in-dir.txt, which is 4 entries. The staged list should hold .staged, .gone and .new,
    // which is 3 entries.
    t.write(name + ".mod", "1\n2\n");
    t.write(name + ".staged", "staged\n");
    t.git({"add", "--", name + ".staged"});
    t.write(name + ".staged", "staged\nagain\n");
    t.git({"rm", "-q", "--", name + ".gone"});
    t.write(name + ".new", "new\n");
    t.git({"add", "--", name + ".new"});
    t.write(name + ".untracked", "u\n").write(name + "/in-dir.txt", "1\nmore\n");
    Repo r = open_repo(t.path());
    EXPECT_TRUE(r.has_changes());
    const auto status = status_read_whole(r, false);
    ASSERT_TRUE(status);
    expect_lists_like_git(*status, t);
    EXPECT_EQ(status->unstaged.size(), 4u);
    EXPECT_EQ(status->staged.size(), 3u);
    const Counts unstaged_counts = numstat(t, {});
    for (const auto& f : status->unstaged) {
      // numstat does not print untracked files, so they are left out of the count check.
      if (f.kind == ChangeKind::Untracked) continue;
      EXPECT_EQ(std::pair(f.additions, f.deletions), unstaged_counts.at(f.path)) << f.path;
      expect_counts_match_hunks(f, false);
    }
    const Counts staged_counts = numstat(t, {"--cached"});
    for (const auto& f : status->staged) {
      EXPECT_EQ(std::pair(f.additions, f.deletions), staged_counts.at(f.path)) << f.path;
      expect_counts_match_hunks(f, true);
    }

    // In amend mode, against the first commit, as git diff --cached lists it.
    const auto amend = r.load_worktree_status(true);
    ASSERT_TRUE(amend);
    Listing want_amend;
    const auto records =
        split_nul(t.git({"diff", "--cached", "--name-status", "-z", "--no-renames", "HEAD~1"}));
    // --name-status -z alternates records: a status letter, then its path. Record i is the letter
    // and record i + 1 is the path.
    for (std::size_t i = 0; i + 1 < records.size(); i += 2)
      want_amend.emplace_back(records[i + 1], letter_kind(records[i][0]));
    EXPECT_EQ(listing(amend->staged), want_amend);
    // Compared with "first", the index adds .mod, .staged, .new and name/in-dir.txt. .gone is in
    // neither, so 4 entries, all Added.
    EXPECT_EQ(want_amend.size(), 4u);
  }
}

// Every way a path can stand apart from its neighbours when the work tree is
// cut into parts: only in HEAD, only in the index, a directory on one side
// and a file or a link on the other, tracked files under an ignored
// directory, a repository of its own, names that are not UTF-8.
void build_split_fixture(TempRepo& t) {
  t.write(".gitignore", "build/\n*.log\n")
      .write("top.txt", "top\n")
      .write("a/one.txt", "1\n")
      .write("a/two.txt", "2\n")
      .write("a/b/c/deep.txt", "deep\n")
      .write("a/b/keep.txt", "keep\n")
      .write("build/keep.txt", "tracked under an ignored directory\n")
      .write("gone/x.txt", "x\n")
      .write("gone/y.txt", "y\n")
      .write("was-dir/inner.txt", "inner\n")
      .write("was-file", "file\n")
      .write("link-dir/f.txt", "f\n")
      .write("own-repo/f.txt", "f\n")
      .write("z/last.txt", "last\n")
      .write("a/.gitignore", "*.tmp\n!keep.tmp\n");
  // Stages everything not ignored. build/keep.txt is under an ignored directory, so it needs -f
  // below.
  t.git({"add", "-A"});
  t.git({"add", "-f", "build/keep.txt"});
  // A submodule's commit need not be there.
  t.git({"update-index", "--add", "--cacheinfo", "160000," + std::string(40, '1') + ",a/sublink"});
  t.commit_staged("base");
  t.write("a/one.txt", "1\nmore\n");
  t.write("a/b/c/deep.txt", "deeper\n");
  t.git({"add", "a/b/c/deep.txt"});
  t.write("a/b/c/deep.txt", "deepest\n");
  t.write("build/keep.txt", "changed under an ignored directory\n");
  t.write("build/out.o", "ignored\n");
  t.write("x.log", "ignored\n");
  // gone/ now exists only in HEAD.
  t.git({"rm", "-q", "-r", "gone"});
  // Staged and then removed from disk, so this path exists only in the index.
  t.write("a/staged-then-removed.txt", "s\n");
  t.git({"add", "a/staged-then-removed.txt"});
  t.remove("a/staged-then-removed.txt");
  // A whole new directory that exists only in the index.
  t.write("newdir/inner/f.txt", "n\n");
  t.git({"add", "newdir"});
  t.remove("newdir");
  // The two swaps below put a file on disk where HEAD has a directory, and a directory where HEAD
  // has a file.
  t.remove("was-dir").write("was-dir", "now a file\n");
  t.remove("was-file").write("was-file/inside.txt", "now a directory\n");
  // link-dir becomes a symlink to a, in place of a tracked directory.
  t.remove("link-dir").symlink("a", "link-dir");
  // own-repo turns into a repository of its own while its files stay tracked.
  t.git_in(t.file_path("own-repo"), {"init", "-q"});
  t.write("a/untracked/deep/u.txt", "u\n");
  t.write("a/x.tmp", "ignored\n").write("a/keep.tmp", "not ignored\n").write("a/b/y.tmp", "ignored\n");
  t.write("a/nested/f.txt", "f\n");
  // An untracked nested repository, which git lists as "a/nested/".
  t.git_in(t.file_path("a/nested"), {"init", "-q"});
  t.write("a/b/bad\xFFname", "a name that is not UTF-8\n");
  // An empty directory holds nothing to list.
  std::filesystem::create_directories(t.file_path("a/empty"));
  t.write("z/new.txt", "new\n");
}

TEST(WorktreeStatus, ReadInPartsEqualsOneRead) {
  TempRepo mixed;
  build_mixed_fixture(mixed);
  TempRepo split;
  build_split_fixture(split);
  // Both fixtures, both modes and several part counts: each read in parts must equal the one whole
  // read.
  for (TempRepo* t : {&mixed, &split}) {
    Repo r = open_repo(t->path());
    for (const bool amend : {false, true}) {
      const auto whole = r.load_worktree_status(amend);
      ASSERT_TRUE(whole);
      for (const std::size_t parts : {2u, 3u, 4u, 16u}) {
        SCOPED_TRACE(testing::Message() << t->path() << " amend " << amend << ", " << parts << " parts");
        const auto in_parts = repo::load_worktree_status_split(r, amend, parts);
        ASSERT_TRUE(in_parts);
        EXPECT_EQ(*in_parts, *whole);
      }
    }
  }
  // The fixture holds what it claims to.
  const auto whole = open_repo(split.path()).load_worktree_status(false);
  ASSERT_TRUE(whole);
  auto listed = [&](const std::string& p) {
    return find_file(whole->unstaged, p) || find_file(whole->staged, p);
  };
  // "a/nested/" keeps its trailing slash: the nested repository is listed as a directory, not by
  // its contents.
  for (const char* p :
       {"a/keep.tmp", "a/nested/", "a/one.txt", "a/b/c/deep.txt", "build/keep.txt", "gone/x.txt",
        "a/staged-then-removed.txt", "newdir/inner/f.txt", "was-dir", "was-dir/inner.txt", "was-file",
        "was-file/inside.txt", "link-dir", "link-dir/f.txt", "a/untracked/deep/u.txt", "z/new.txt"})
    EXPECT_TRUE(listed(p)) << p;
  // These are ignored, a gitlink or unchanged, so they appear in neither list.
  for (const char* p : {"a/x.tmp", "a/b/y.tmp", "build/out.o", "x.log", "a/sublink", "top.txt"})
    EXPECT_FALSE(listed(p)) << p;

  // The cut went into the directories, and the index's paths that neither
  // the disk nor HEAD has were found.
  auto handle = repo::open_repository(split.path());
  ASSERT_TRUE(handle);
  // Cuts the tree into 4 parts. opened holds the directories the cut went into, and paths holds
  // what each part covers.
  const auto cut = repo::split_status_paths(handle->get(), 4);
  ASSERT_TRUE(cut);
  for (const char* dir : {"", "a", "a/b", "build", "z"}) EXPECT_TRUE(cut->opened.contains(dir)) << dir;
  // A link, a repository, and paths whose type differs between HEAD and disk are not opened as
  // directories.
  for (const char* dir : {"link-dir", "own-repo", "was-dir", "was-file"})
    EXPECT_FALSE(cut->opened.contains(dir)) << dir;
  for (const char* path : {"gone", "a/b/c/deep.txt", "a/b/keep.txt", "was-dir", "link-dir", "a/empty"})
    EXPECT_TRUE(cut->paths.contains(path)) << path;
  git_index* raw = nullptr;
  ASSERT_EQ(git_repository_index(&raw, handle->get()), 0);
  repo::IndexPtr index(raw);
  // Only index entries that neither disk nor HEAD has are left over. The new directory shows up as
  // "newdir" alone.
  EXPECT_EQ(repo::paths_outside_split(index.get(), *cut),
            (std::vector<std::string>{"a/staged-then-removed.txt", "newdir"}));
}

// A file staged where HEAD and the disk have a directory cannot go to one
// part alone: the whole read decides.
TEST(WorktreeStatus, FileStagedInPlaceOfADirectoryIsReadWhole) {
  TempRepo t;
  t.write("dir/a.txt", "a\n").write("dir/b.txt", "b\n").write("other.txt", "o\n").commit("base");
  // dir leaves the index but stays on disk and in HEAD.
  t.git({"rm", "-q", "-r", "--cached", "dir"});
  // hash-object -w stores the stdin text as a blob and prints its id followed by a newline. The
  // newline is cut off next.
  const std::string blob = t.git({"hash-object", "-w", "--stdin"}, "a file now\n");
  // The index now holds a file named dir where HEAD and the disk have a directory.
  t.git({"update-index", "--add", "--cacheinfo", "100644," + blob.substr(0, blob.find('\n')) + ",dir"});
  t.write("other.txt", "changed\n");
  Repo r = open_repo(t.path());
  // The split read refuses this repository (nothing returned), leaving the work to the whole read
  // below.
  EXPECT_FALSE(repo::load_worktree_status_split(r, false, 4));
  const auto status = r.load_worktree_status(false);
  ASSERT_TRUE(status);
  const auto [want_unstaged, want_staged] = git_lists(t);
  EXPECT_EQ(listing(status->unstaged), want_unstaged);
  EXPECT_EQ(listing(status->staged), want_staged);
}

// has_changes stops at the first change it finds; what counts must stay
// what the status list holds.
TEST(WorktreeStatus, HasChangesAgreesWithTheStatusList) {
  struct Case {
    const char* name;
    std::function<void(TempRepo&)> change;
  };
  // Stages sub as a gitlink at the given commit. No directory for it is ever created.
  auto gitlink = [](TempRepo& t, const std::string& commit) {
    t.git({"update-index", "--add", "--cacheinfo", "160000," + commit + ",sub"});
  };
  const std::vector<Case> cases = {
      {"nothing", [](TempRepo&) {}},
      {"ignored file", [](TempRepo& t) { t.write("x.log", "i\n"); }},
      {"ignored directory", [](TempRepo& t) { t.write("build/deep/o", "i\n"); }},
      {"empty directory", [](TempRepo& t) { std::filesystem::create_directories(t.file_path("e/f")); }},
      {"name not UTF-8, untracked", [](TempRepo& t) { t.write("bad\xFF", "x\n"); }},
      {"name not UTF-8, staged",
       [](TempRepo& t) {
         t.write("bad\xFE", "x\n");
         t.git({"add", "bad\xFE"});
       }},
      {"submodule staged", [&](TempRepo& t) { gitlink(t, t.rev_parse("HEAD")); }},
      {"submodule moved on, its directory missing",
       [&](TempRepo& t) {
         // The gitlink is committed and then staged again at the new HEAD, so it differs from HEAD
         // while its directory is missing.
         gitlink(t, t.rev_parse("HEAD"));
         t.commit_staged("sub");
         gitlink(t, t.rev_parse("HEAD"));
       }},
      {"untracked file deep down", [](TempRepo& t) { t.write("u/v/w.txt", "u\n"); }},
      {"modified", [](TempRepo& t) { t.write("f", "2\n"); }},
      {"deleted", [](TempRepo& t) { t.remove("f"); }},
      {"type change", [](TempRepo& t) { t.remove("f").symlink("g", "f"); }},
      {"staged only",
       [](TempRepo& t) {
         t.write("f", "2\n");
         t.git({"add", "f"});
         t.write("f", "1\n");
       }},
      {"staged, then removed from disk",
       [](TempRepo& t) {
         t.write("n/new.txt", "n\n");
         t.git({"add", "n"});
         t.remove("n");
       }},
      {"staged deletion only",
       [](TempRepo& t) {
         // A staged deletion of g, with g still on disk, plus an ignored empty file that must not
         // count.
         t.git({"rm", "-q", "--cached", "g"});
         t.write("x.log", "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    // Each case starts from f, g and a .gitignore committed clean.
    t.write("f", "1\n").write("g", "g\n").write(".gitignore", "*.log\nbuild/\n").commit("base");
    c.change(t);
    Repo r = open_repo(t.path());
    auto handle = repo::open_repository(t.path());
    ASSERT_TRUE(handle);
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    // These flags mirror what the lists hold: untracked files listed one by one, and submodules
    // left out.
    options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                    GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
    git_status_list* raw = nullptr;
    ASSERT_EQ(git_status_list_new(&raw, handle->get(), &options), 0);
    repo::StatusListPtr list(raw);
    bool listed = false;
    // The repository counts as changed when some entry has a non-empty path. The path comes from
    // the work-tree delta, or else the index delta, and from its new side, or else its old side.
    for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i) {
      const git_status_entry* e = git_status_byindex(list.get(), i);
      const git_diff_delta* d = e->index_to_workdir ? e->index_to_workdir : e->head_to_index;
      listed = listed || *(d->new_file.path ? d->new_file.path : d->old_file.path) != '\0';
    }
    EXPECT_EQ(r.has_changes(), listed);
    // The read in 3 parts must reach the same answer.
    const auto in_parts = repo::has_changes_split(r, 3);
    ASSERT_TRUE(in_parts);
    EXPECT_EQ(*in_parts, listed);
  }
  // Before the first commit: nothing, then a staged file.
  TempRepo unborn;
  Repo r = open_repo(unborn.path());
  EXPECT_FALSE(r.has_changes());
  unborn.write("a", "a\n");
  unborn.git({"add", "a"});
  EXPECT_TRUE(r.has_changes());
}

}  // namespace

namespace {

// Bytes this process has read so far, whatever from.
std::size_t bytes_read_by_process() {
  // Linux's per-process I/O counters. rchar counts every byte read through read calls, whatever
  // the source.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::size_t value = 0;
  // Each line of the file is "name: number", so key and value are read in pairs until rchar:
  // appears.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// An untracked file is text unless git's rule calls it binary (a NUL among
// its first 8,000 bytes) or it is too large to be read on every reload; a
// binary one stands in the list without hunks, like a file that is not
// UTF-8.
TEST(WorktreeStatus, UntrackedBinaryAndHugeFilesAreListedWithoutHunks) {
  TempRepo t;
  t.write("base", "b\n").commit("base");
  const std::size_t limit = repo::kUntrackedTextLimit;
  std::string lines;
  while (lines.size() + 5 <= limit) lines += "line\n";
  lines.resize(limit, 'x');
  struct Case {
    const char* path;
    std::string bytes;
    bool text;
  };
  // The NUL at index 7999 falls within the first 8000 bytes, so that file is binary. At index 8000
  // it falls outside them, so that file is text. One byte past the limit makes a file too large to
  // read.
  const Case cases[] = {
      {"nul-at-7999", std::string(7999, 'a') + '\0' + "\nmore\n", false},
      {"nul-at-8000", std::string(8000, 'a') + '\0' + "\nmore\n", true},
      {"at-the-limit", lines, true},
      {"past-the-limit", lines + "\n", false},
  };
  for (const auto& c : cases) t.write(c.path, c.bytes);
  // A huge file, sparse so that it costs no disk.
  {
    std::ofstream huge(t.file_path("huge"), std::ios::binary);
    // Seeking to 128 << 20 (134,217,728) bytes and writing one newline makes a file of 128 MiB
    // plus 1 byte that is a hole up to the end.
    huge.seekp(128 << 20);
    huge.put('\n');
  }

  Repo r = open_repo(t.path());
  auto status = r.load_worktree_status(false);
  ASSERT_TRUE(status);
  const std::size_t before = bytes_read_by_process();
  // Reads every unstaged entry. The read is measured by the process's byte counter around the
  // loop.
  for (WorktreeFile& f : status->unstaged) r.read_untracked_file(f);
  const std::size_t read = bytes_read_by_process() - before;
  // Everything but the huge file.
  EXPECT_LT(read, 16u << 20);
  const auto* huge = find_file(status->unstaged, "huge");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->kind, ChangeKind::Untracked);
  EXPECT_TRUE(huge->unstaged_hunks.empty());
  EXPECT_EQ(huge->additions, 0u);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto* f = find_file(status->unstaged, c.path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, ChangeKind::Untracked);
    EXPECT_FALSE(f->unread);
    EXPECT_EQ(f->unstaged_hunks.empty(), !c.text);
    // Example: nul-at-8000 has two newlines and ends in '\n', so it counts 2 lines.
    EXPECT_EQ(f->additions, c.text ? line_count(c.bytes) : 0u);
    EXPECT_EQ(f->deletions, 0u);
    if (c.path == std::string_view("past-the-limit")) continue;  // git reads any size
    // git's own verdict: "-" counts for a binary file.
    const auto numbers = t.git_result({"diff", "--no-index", "--numstat", "/dev/null", c.path}).out;
    EXPECT_EQ(numbers.starts_with("-\t-\t"), !c.text) << numbers;
  }
}

// A load lists untracked files by name alone, however many and however large
// they are: their lines are read one file at a time, when it is shown, and
// let go again.
TEST(WorktreeStatus, UntrackedFilesAreListedUnread) {
  TempRepo t;
  t.write("base", "b\n").commit("base");
  std::string log;
  // 2000 lines per log, 100 logs. No .gitignore exists, so all of them are untracked.
  for (int i = 0; i < 2000; ++i) log += "request " + std::to_string(i) + " served\n";
  for (int i = 0; i < 100; ++i) t.write("logs/run" + std::to_string(100 + i) + ".log", log);
  // A single tracked change, so base is the first entry in the unstaged list.
  t.write("base", "b\nc\n");

  Repo r = open_repo(t.path());
  const std::size_t before = bytes_read_by_process();
  auto status = r.load_worktree_status(false);
  // The counter covers the load alone, without any untracked file being read.
  const std::size_t read = bytes_read_by_process() - before;
  ASSERT_TRUE(status);
  // Not one log: the index, the configuration and the like.
  EXPECT_LT(read, log.size());
  // 101 entries: base plus the 100 logs.
  ASSERT_EQ(status->unstaged.size(), 101u);
  for (const WorktreeFile& f : status->unstaged) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(f.unread, f.kind == ChangeKind::Untracked);
    if (f.kind == ChangeKind::Untracked) {
      EXPECT_EQ(f, testing_support::worktree_file(f.path, f.kind, true));
    }
  }
  // The tracked file's hunks are there as before.
  EXPECT_EQ(status->unstaged[0].path, "base");
  // "b\n" becomes "b\nc\n", which is one added line.
  EXPECT_EQ(status->unstaged[0].additions, 1u);

  // Read: one hunk of every line, as git diff --no-index counts them; let go:
  // as listed.
  WorktreeFile& first = status->unstaged[1];
  // A copy of the entry as listed, used to check that forgetting the file returns it to this
  // state.
  const WorktreeFile listed = first;
  r.read_untracked_file(first);
  EXPECT_FALSE(first.unread);
  ASSERT_EQ(first.unstaged_hunks.size(), 1u);
  EXPECT_EQ(r.load_untracked_file_as_diff(first.path),
            (Repo::DiffHunks{first.unstaged_hunks, first.additions, first.deletions}));
  // git counts 2000 added lines, the same as the single hunk.
  EXPECT_EQ(t.git_result({"diff", "--no-index", "--numstat", "/dev/null", first.path}).out.substr(0, 7),
            "2000\t0\t");
  Repo::forget_untracked_file(first);
  EXPECT_EQ(first, listed);
}

// git lists the untracked files; where it cannot (not found, or refusing),
// the library lists the same files.
TEST(WorktreeStatus, UntrackedFilesAreListedAlikeWithoutGit) {
  TempRepo mixed;
  build_mixed_fixture(mixed);
  TempRepo only_untracked;
  only_untracked.write("a", "a\n").commit("base");
  only_untracked.write("new/deep/n.txt", "n\n");
  for (TempRepo* t : {&mixed, &only_untracked}) {
    SCOPED_TRACE(t->path());
    Repo r = open_repo(t->path());
    const auto with_git = r.load_worktree_status(false);
    const bool changes_with_git = r.has_changes();
    ASSERT_TRUE(with_git);
    testing_support::FakePrograms programs;
    // The fake git appends its arguments to the file named by $LOG, prints an error and exits with
    // 128. The loader must then list the untracked files by itself and return the same result.
    programs.add("git", "echo \"$@\" >> \"$LOG\"; echo 'fatal: not today' >&2; exit 128");
    EXPECT_EQ(r.load_worktree_status(false), with_git);
    EXPECT_EQ(r.has_changes(), changes_with_git);
    // Both fixtures do have changes, so the agreement above compares non-empty results.
    EXPECT_TRUE(changes_with_git);
    // git's ls-files was tried before the fallback took over.
    EXPECT_NE(programs.log("git").find("ls-files"), std::string::npos);
  }
}

// The fingerprint changes with what the lists depend on in the git directory
// and with nothing else: reading the repository, or the work tree changing,
// leaves it as it was.
TEST(StatusFingerprint, FollowsWhatTheListsDependOn) {
  struct Case {
    const char* name;
    std::function<void(TempRepo&)> change;
    bool changes;
  };
  const Case cases[] = {
      {"nothing", [](TempRepo&) {}, false},
      {"the lists and the log read",
       [](TempRepo& t) {
         Repo r = open_repo(t.path());
         (void)status_read_whole(r, false);
         (void)r.has_changes();
         t.git({"log", "--oneline"});
       },
       false},
      {"a work-tree file changed", [](TempRepo& t) { t.write("f", "changed\n").write("new", "n\n"); }, false},
      {"git add",
       [](TempRepo& t) {
         t.write("f", "changed\n").git({"add", "f"});
       },
       true},
      {"a commit", [](TempRepo& t) { t.write("f", "changed\n").commit("second"); }, true},
      {"HEAD's branch moved",
       [](TempRepo& t) {
         t.git({"update-ref", "refs/heads/main", "HEAD~1"});
       },
       true},
      {"HEAD names another branch at the same commit",
       [](TempRepo& t) {
         t.git({"symbolic-ref", "HEAD", "refs/heads/side"});
       },
       true},
      {"HEAD detached at the same commit",
       [](TempRepo& t) {
         t.git({"checkout", "-q", "--detach"});
       },
       true},
      {"configuration",
       [](TempRepo& t) {
         t.git({"config", "core.autocrlf", "true"});
       },
       true},
      {"info/exclude", [](TempRepo& t) { t.write(".git/info/exclude", "*.tmp\n"); }, true},
      {"info/attributes", [](TempRepo& t) { t.write(".git/info/attributes", "* -text\n"); }, true},
      {"info/sparse-checkout", [](TempRepo& t) { t.write(".git/info/sparse-checkout", "/*\n"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    // Two commits and a side branch at HEAD give the HEAD cases somewhere to point.
    t.write("f", "1\n").commit("first");
    t.write("f", "2\n").commit("second");
    t.git({"branch", "side"});
    Repo r = open_repo(t.path());
    const auto before = r.status_fingerprint();
    ASSERT_TRUE(before);
    c.change(t);
    const auto after = r.status_fingerprint();
    ASSERT_TRUE(after);
    // The fingerprint must differ after the change exactly when the case says it should.
    EXPECT_EQ(*after != *before, c.changes);
  }
}

// status.showUntrackedFiles "no": untracked files are neither listed nor
// counted, during a stopped rebase too; "normal" and "all" list every one.
TEST(WorktreeStatus, UntrackedFilesFollowTheShowUntrackedSetting) {
  for (const char* setting : {"no", "normal", "all"}) {
    for (bool rebasing : {false, true}) {
      SCOPED_TRACE(std::string(setting) + (rebasing ? ", rebase stopped" : ""));
      TempRepo t;
      t.write("f.txt", "base\n").write("g.txt", "g\n").commit("base");
      if (rebasing) {
        t.git({"checkout", "-q", "-b", "topic"});
        t.write("f.txt", "topic\n").commit("topic");
        t.git({"checkout", "-q", "main"});
        t.write("f.txt", "main\n").commit("main");
        // The rebase stops on f.txt's conflict.
        ASSERT_FALSE(t.git_result({"rebase", "-q", "topic"}).success());
      } else {
        t.write("g.txt", "changed\n");
      }
      // Two untracked files, one of them two directories deep.
      t.write("u.txt", "u\n").write("dir/deep/v.txt", "v\n");
      t.git({"config", "status.showUntrackedFiles", setting});
      Repo r = open_repo(t.path());
      const auto status = r.load_worktree_status(false);
      ASSERT_TRUE(status);
      const bool shown = std::string(setting) != "no";
      // Every untracked file, as the program lists them whatever git's
      // "normal" folds into their directory.
      expect_lists_like_git(*status, t, !shown);
      // Counts the Untracked entries through the pair's second member: 2 (u.txt and
      // dir/deep/v.txt) or 0.
      EXPECT_EQ(std::ranges::count(listing(status->unstaged), ChangeKind::Untracked,
                                   &std::pair<std::string, ChangeKind>::second),
                shown ? 2 : 0);

      // Untracked files alone count as changes only where they are listed.
      if (!rebasing) {
        // g.txt goes back to its committed text, so the untracked files are the only possible
        // change.
        t.write("g.txt", "g\n");
        EXPECT_EQ(r.has_changes(), shown);
      }
    }
  }
}

// A sparse checkout: top.txt, dir/d.txt, out/o.txt and out/deep/p.txt
// committed; only top.txt and dir/ in the work tree, in cone mode or with
// patterns naming them.
void sparse_checkout(TempRepo& t, bool cone) {
  t.write("top.txt", "top\n")
      .write("dir/d.txt", "d\n")
      .write("out/o.txt", "o\n")
      .write("out/deep/p.txt", "p\n");
  t.commit("base");
  // Cone mode with dir keeps the top-level files and dir/. Pattern mode names /top.txt and /dir/
  // directly.
  if (cone)
    t.git({"sparse-checkout", "set", "--cone", "dir"});
  else
    t.git({"sparse-checkout", "set", "--no-cone", "/top.txt", "/dir/"});
  // out/ must be gone from disk, so its entries exist only in the index and HEAD.
  ASSERT_FALSE(std::filesystem::exists(t.file_path("out")));
}

// The files outside the patterns are no change of the user's: git's status
// is clean, and a commit of everything listed keeps them.
TEST(WorktreeStatus, FilesOutsideASparseCheckoutAreNoChange) {
  for (bool cone : {true, false}) {
    SCOPED_TRACE(cone ? "cone" : "patterns");
    TempRepo t;
    sparse_checkout(t, cone);
    Repo r = open_repo(t.path());
    // The files missing under out/ are not reported as deletions.
    EXPECT_FALSE(r.has_changes());
    auto status = r.load_worktree_status(false);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->unstaged.empty() && status->staged.empty());

    t.write("dir/d.txt", "changed\n").write("dir/new.txt", "new\n");
    EXPECT_TRUE(r.has_changes());
    status = r.load_worktree_status(false);
    ASSERT_TRUE(status);
    expect_lists_like_git(*status, t);
    EXPECT_EQ(listing(status->unstaged),
              (Listing{{"dir/d.txt", ChangeKind::Modified}, {"dir/new.txt", ChangeKind::Untracked}}));

    // Stages each listed path one by one, then commits what was staged.
    for (const auto& f : status->unstaged) ASSERT_TRUE(r.stage_file(f.path)) << f.path;
    ASSERT_TRUE(r.commit("everything listed"));
    // The commit still holds out/'s files, even though they were never on disk.
    EXPECT_EQ(t.git({"ls-tree", "-r", "--name-only", "HEAD"}),
              "dir/d.txt\ndir/new.txt\nout/deep/p.txt\nout/o.txt\ntop.txt\n");
    // ls-files -t marks them S (skip-worktree), while the rest are H. The sparse state survives
    // the commit.
    EXPECT_EQ(t.git({"ls-files", "-t"}),
              "H dir/d.txt\nH dir/new.txt\nS out/deep/p.txt\nS out/o.txt\nH top.txt\n");
    EXPECT_EQ(t.git({"status", "--porcelain"}), "");
  }
}

// A rebase stopped on a conflict in a sparse checkout: the conflict view
// lists the conflicted file and nothing outside the patterns.
TEST(WorktreeStatus, ARebaseStoppedInASparseCheckoutListsOnlyItsConflicts) {
  for (bool cone : {true, false}) {
    SCOPED_TRACE(cone ? "cone" : "patterns");
    TempRepo t;
    t.write("dir/d.txt", "d\n").write("out/o.txt", "o\n").commit("base");
    t.git({"checkout", "-q", "-b", "topic"});
    // Topic also changes out/o.txt. That change applies cleanly, so only dir/d.txt conflicts.
    t.write("dir/d.txt", "topic\n").write("out/o.txt", "o topic\n").commit("topic");
    t.git({"checkout", "-q", "main"});
    t.write("dir/d.txt", "main\n").commit("main");
    if (cone)
      t.git({"sparse-checkout", "set", "--cone", "dir"});
    else
      t.git({"sparse-checkout", "set", "--no-cone", "/dir/"});
    // The rebase must stop on the conflict in dir/d.txt.
    ASSERT_FALSE(t.git_result({"rebase", "-q", "topic"}).success());
    Repo r = open_repo(t.path());
    const auto status = r.load_worktree_status(false);
    ASSERT_TRUE(status);
    expect_lists_like_git(*status, t);
    // Only the conflicted file is listed, and nothing from out/.
    EXPECT_EQ(listing(status->unstaged), (Listing{{"dir/d.txt", ChangeKind::Conflicted}}));
  }
}

}  // namespace

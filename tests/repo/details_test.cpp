/*
 * Checks commit details loaded by the repository layer against what the git command line reports
 * for the same commits. The row helpers turn git's numstat and name-status output, and the loaded
 * FileChange list, into the same (path, status, counts) rows, so whole lists compare in one
 * expectation. The fixture builds a root commit and a second commit that together cover line
 * edits, carriage returns, a missing final line feed, a binary file, a deletion and a rename.
 * Separate tests cover merges, ids that are not commits, and messages stored in other encodings.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "repo/repo.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"

namespace {

using repo::CommitDetails;
using repo::FileChange;
using repo::Oid;
using repo::Repo;
using testing_support::TempRepo;

// Diff base for a commit with no parent, so that git lists every file of the root commit as added.
constexpr const char* kEmptyTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

struct Row {
  char status;
  std::size_t additions, deletions;
  friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.status << " +" << r.additions << " -" << r.deletions;
}

// What git says the commit changed against its first parent (or nothing),
// renames not followed; a binary file's "-" counts are 0.
std::vector<std::pair<std::string, Row>> git_rows(TempRepo& t, const std::string& commit) {
  // rev-list --parents prints the commit followed by its parent ids on one line; with no space
  // there is no parent.
  const bool root = t.git({"rev-list", "--parents", "-n", "1", commit}).find(' ') == std::string::npos;
  // `^` is the first parent, so a merge is compared against its first parent only.
  const std::string base = root ? kEmptyTree : commit + "^";
  std::vector<std::pair<std::string, Row>> rows;
  // Both diffs list the same files in the same order; --no-renames makes a rename a deletion plus
  // an addition, as the loaded details report it.
  std::istringstream numstat(t.git({"diff", "--no-renames", "--numstat", base, commit}));
  std::istringstream names(t.git({"diff", "--no-renames", "--name-status", base, commit}));
  std::string counts_line, name_line;
  // Lines are read in step, one file per pair; the loop ends when either stream runs out.
  while (std::getline(numstat, counts_line) && std::getline(names, name_line)) {
    std::istringstream counts(counts_line);
    std::string add, del, path;
    // A numstat line is "added, deleted, path" separated by tabs; a binary file shows "-" for both
    // counts.
    counts >> add >> del;
    // Skipping leading blanks and taking the rest of the line keeps spaces inside a path such as
    // "new name.txt".
    std::getline(counts >> std::ws, path);
    // A name-status line is the status letter, a tab and the path; this checks that the paired
    // lines name the same file.
    EXPECT_EQ(name_line.substr(name_line.find('\t') + 1), path);
    rows.push_back(
        {path, Row{name_line[0], add == "-" ? 0 : std::stoul(add), del == "-" ? 0 : std::stoul(del)}});
  }
  return rows;
}

std::vector<std::pair<std::string, Row>> our_rows(const CommitDetails& d) {
  std::vector<std::pair<std::string, Row>> rows;
  for (const FileChange& f : d.files) rows.push_back({f.path, Row{f.status, f.additions, f.deletions}});
  return rows;
}

// A load failure is recorded and an empty CommitDetails is returned, so the test goes on and fails
// on its own comparisons.
CommitDetails load(TempRepo& t, const std::string& commit) {
  const Repo r = testing_support::open_repo(t);
  auto d = r.load_commit_details(*Oid::from_hex(commit));
  EXPECT_TRUE(d);
  return d ? *d : CommitDetails{};
}

// Records a failure and gives nullptr when the path is not among the changed files.
const FileChange* file(const CommitDetails& d, const std::string& path) {
  for (const auto& f : d.files)
    if (f.path == path) return &f;
  ADD_FAILURE() << "no " << path;
  return nullptr;
}

// Each line is prefixed with its origin character, so lines read like a unified diff: " a", "-b",
// "+b".
std::vector<std::string> lines(const FileChange& f) {
  std::vector<std::string> out;
  for (const auto& h : f.hunks)
    for (const auto& l : h.lines) out.push_back(std::string(1, l.origin) + l.content);
  return out;
}

class CommitDetailsTest : public testing::Test {
 protected:
  void SetUp() override {
    // a.txt changes at its first line and again at its tenth, where it also gains a line; these
    // edits are far enough apart to give two hunks.
    t.write("a.txt", "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n")
        .write("crlf.txt", "first\r\nsecond\r\n")
        .write("noeol.txt", "a\nb")
        .write("old name.txt", "moved content\nline two\n")
        .write("bin.dat", std::string("\x00\x01\x02 binary\n", 11))
        .write("gone.txt", "bye\n");
    root = t.commit("root\n\nwith a body");
    t.write("a.txt", "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nTEN\neleven\n")
        .write("crlf.txt", "first\r\nchanged\r\n")
        .write("noeol.txt", "a\nb\nc")
        .write("bin.dat", std::string("\x00\x01\x03 binary\n", 11))
        .remove("gone.txt");
    // Stages the edits and the deletion of gone.txt before the rename, so one commit of the index
    // holds them all.
    t.git({"add", "-A"});
    t.git({"mv", "old name.txt", "new name.txt"});
    second = t.commit_staged("second");
  }

  TempRepo t;
  std::string root, second;
};

TEST_F(CommitDetailsTest, RootCommitAddsEveryFile) {
  const CommitDetails d = load(t, root);
  EXPECT_EQ(our_rows(d), git_rows(t, root));
  for (const auto& f : d.files) {
    EXPECT_EQ(f.status, 'A') << f.path;
    for (const auto& line : lines(f)) EXPECT_EQ(line[0], '+') << f.path;
  }
  EXPECT_EQ(d.author, "Test Author");
  EXPECT_EQ(d.email, "author@example.com");
  EXPECT_EQ(d.message, "root\n\nwith a body\n");
  EXPECT_EQ(d.time, 1700000000);
  EXPECT_EQ(d.id.hex(), root);
}

TEST_F(CommitDetailsTest, ChangesAgainstTheParentAsGitCountsThem) {
  const CommitDetails d = load(t, second);
  EXPECT_EQ(our_rows(d), git_rows(t, second));
  // A rename is a deletion and an addition.
  EXPECT_EQ(file(d, "old name.txt")->status, 'D');
  EXPECT_EQ(file(d, "new name.txt")->status, 'A');
  // A binary file: listed, no hunks.
  EXPECT_EQ(file(d, "bin.dat")->status, 'M');
  EXPECT_TRUE(file(d, "bin.dat")->hunks.empty());
  // Two hunks, with line numbers from the library.
  const FileChange& a = *file(d, "a.txt");
  ASSERT_EQ(a.hunks.size(), 2u);
  EXPECT_EQ(a.hunks[0].lines.front().content, "one");
  EXPECT_EQ(a.hunks[0].lines.front().old_lineno, 1u);
  EXPECT_EQ(a.hunks[0].lines.front().new_lineno, std::nullopt);
  EXPECT_EQ(lines(a).back(), "+eleven");
  // A carriage return before the line feed stays in the text.
  EXPECT_EQ(lines(*file(d, "crlf.txt")), (std::vector<std::string>{" first\r", "-second\r", "+changed\r"}));
}

TEST_F(CommitDetailsTest, MissingFinalNewlineIsAFlagNotALine) {
  const CommitDetails d = load(t, second);
  const FileChange& f = *file(d, "noeol.txt");
  // "b" had no final line feed and gains one, so it is deleted and added again rather than kept as
  // context.
  EXPECT_EQ(lines(f), (std::vector<std::string>{" a", "-b", "+b", "+c"}));
  ASSERT_EQ(f.hunks.size(), 1u);
  EXPECT_TRUE(f.hunks[0].old_missing_newline);
  EXPECT_TRUE(f.hunks[0].new_missing_newline);
  EXPECT_EQ(f.additions, 2u);
  EXPECT_EQ(f.deletions, 1u);
}

TEST_F(CommitDetailsTest, MergeShowsTheFirstParentOnly) {
  // side starts from root, so merging it brings only side.txt into the merge.
  t.git({"checkout", "-q", "-b", "side", root});
  t.write("side.txt", "from side\n").commit("side");
  t.git({"checkout", "-q", "main"});
  // --no-ff forces a two-parent merge commit instead of a fast-forward.
  t.git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
  const std::string merge = t.rev_parse("HEAD");
  const CommitDetails d = load(t, merge);
  EXPECT_EQ(our_rows(d), git_rows(t, merge));
  ASSERT_EQ(d.files.size(), 1u);
  EXPECT_EQ(d.files[0].path, "side.txt");
}

TEST_F(CommitDetailsTest, AbsentForWhatIsNotACommit) {
  auto r = Repo::open(t.path(), 2000);
  ASSERT_TRUE(r);
  const std::string tree = t.rev_parse(second + "^{tree}");
  EXPECT_EQ(r->load_commit_details(*Oid::from_hex(tree)), std::nullopt);
  EXPECT_EQ(r->load_commit_details(Oid::zero()), std::nullopt);
  // Pointing the repository at a directory that does not exist makes loading a real commit fail
  // too.
  r->path = t.path() + "/no-such-dir";
  EXPECT_EQ(r->load_commit_details(*Oid::from_hex(second)), std::nullopt);
}

// A message kept in another encoding, under git's encoding header, is shown
// as `git log` shows it on a UTF-8 terminal, in the log and the details; one
// that is neither readable as its header says nor UTF-8 is shown empty.
TEST(CommitMessages, AreShownAsGitLogConvertsThem) {
  struct Case {
    const char* encoding;  // i18n.commitEncoding when the commit is made
    std::string message;
    bool git_converts;  // else: shown empty
  };
  // The last case names an encoding that git cannot convert from, and its bytes are not UTF-8.
  const Case cases[] = {
      {"ISO-8859-1", "Caf\xe9 ouvert\n\nD\xe9j\xe0 vu\n", true},
      {"EUC-JP", "\xc6\xfc\xcb\xdc\n", true},
      {"UTF-8", "Caf\xc3\xa9\n", true},
      {"x-no-such-encoding", "Caf\xe9\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    TempRepo t;
    t.write("a.txt", "one\n").commit("base");
    // Set after the base commit, so only the next commit is stored under this encoding.
    t.git({"config", "i18n.commitEncoding", c.encoding});
    testing_support::write_file(t.file_path(".git/message"), c.message);
    // --cleanup=verbatim keeps the message bytes exactly as written, blank lines included.
    t.git({"commit", "-q", "--allow-empty", "--cleanup=verbatim", "-F", ".git/message"});
    const std::string id = t.git({"rev-parse", "HEAD"}).substr(0, 40);
    // An empty result plus the line feed added in the comparisons below gives "\n".
    const std::string summary =
        c.git_converts ? t.git({"log", "-1", "--encoding=UTF-8", "--format=%s"}) : "\n";
    const std::string message =
        c.git_converts ? t.git({"log", "-1", "--encoding=UTF-8", "--format=%B"}) : "\n";
    const Repo r = testing_support::open_repo(t);
    // commits[0] is compared with HEAD's summary, so the newest commit is expected first.
    ASSERT_FALSE(r.commits.empty());
    EXPECT_EQ(r.commits[0].summary + "\n", summary);
    // %B ends the message with one more line feed.
    EXPECT_EQ(load(t, id).message + "\n", message);
  }
}

}  // namespace

// Files the staging view meets in real work trees: line-ending filters,
// emptied and binary files, names that would drive the terminal, and
// conflicts with wider markers.

#include <gtest/gtest.h>

#include <filesystem>

#include "commit_view_fixture.hpp"
#include "support/fake_programs.hpp"
#include "support/frames.hpp"
#include "support/screen.hpp"
#include "support/worktree_files.hpp"

namespace {

using app_testing::ViewRun;
using testing_support::lines_of;
using testing_support::numbered;
using testing_support::screen_text;

// Frames drawn at 100 x 30.
constexpr tui::Size kScreen{100, 30};

const std::string kCrlfBoth = numbered(1, 40, "", {{3, "three"}, {35, "thirtyfive"}}, "\r\n");

// f.txt stored with LF, checked out with CRLF, changed in two places.
void crlf_file(ViewRun& r) {
  r.t.write(".gitattributes", "*.txt eol=crlf\n").write("f.txt", numbered(1, 40)).commit("base");
  r.t.git({"rm", "-q", "--cached", "f.txt"});
  r.t.git({"reset", "-q", "--hard"});  // the work tree gets its CRLF endings
  ASSERT_EQ(r.t.read("f.txt"), numbered(1, 40, "", {}, "\r\n"));
  r.t.write("f.txt", kCrlfBoth);
  r.open();
  ASSERT_EQ(r.view().selected_path, "f.txt");
  ASSERT_EQ(r.view().unstaged[0].unstaged_hunks.size(), 2u);
  (void)r.s->next_frame(kScreen);
}

TEST(StagingViewFiles, CrlfFileUnderEolCrlfStagesAndUnstagesOneHunk) {
  ViewRun r;
  crlf_file(r);
  r.press("s");
  EXPECT_EQ(r.message(), "");
  EXPECT_EQ(r.index_text("f.txt"), numbered(1, 40, "", {{3, "three"}}));
  EXPECT_EQ(r.t.read("f.txt"), kCrlfBoth);
  r.press("<C-l>u");
  EXPECT_EQ(r.message(), "");
  EXPECT_EQ(r.index_text("f.txt"), numbered(1, 40));
  EXPECT_EQ(r.t.read("f.txt"), kCrlfBoth);
}

TEST(StagingViewFiles, CrlfFileUnderEolCrlfDiscardsOneHunk) {
  ViewRun r;
  crlf_file(r);
  r.press("nd");
  r.press("y");
  EXPECT_EQ(r.message(), "");
  EXPECT_EQ(r.t.read("f.txt"), numbered(1, 40, "", {{3, "three"}}, "\r\n"));
  EXPECT_EQ(r.index_text("f.txt"), numbered(1, 40));
}

TEST(StagingViewFiles, EmptiedFilesUnderLineEndingFilters) {
  for (const char* attributes : {"* text=auto\n", "*.txt eol=crlf\n"}) {
    SCOPED_TRACE(attributes);
    ViewRun r;
    r.t.write(".gitattributes", attributes).write("f.txt", "one\ntwo\n").commit("base");
    r.t.write("f.txt", "");
    r.open();
    ASSERT_EQ(r.view().selected_path, "f.txt");
    const tui::Buffer buf = r.s->next_frame(kScreen);
    EXPECT_NE(screen_text(buf).find("f.txt"), std::string::npos);
    r.press("S");
    EXPECT_EQ(r.message(), "");
    EXPECT_EQ(r.index_text("f.txt"), "");
  }
}

TEST(StagingViewFiles, UntrackedBinaryFileIsListedWithoutHunks) {
  ViewRun r;
  r.t.write("a.txt", "a\n").commit("base");
  r.t.write("blob.bin", std::string("\x00\x01\xff\xfe\x00 binary", 12)).write("keep.txt", "keep\n");
  r.open();
  ASSERT_EQ(r.view().selected_path, "blob.bin");
  EXPECT_TRUE(r.view().unstaged[0].unstaged_hunks.empty());
  EXPECT_NE(screen_text(r.s->next_frame(kScreen)).find("No unstaged changes"), std::string::npos);
  r.press("s");  // nothing to stage by hunk
  EXPECT_EQ(r.t.git({"ls-files", "--", "blob.bin"}), "");
  r.press("Dy");
  EXPECT_FALSE(std::filesystem::exists(r.t.file_path("blob.bin")));
  EXPECT_EQ(r.t.read("keep.txt"), "keep\n");
  EXPECT_EQ(r.message(), "deleted blob.bin");
}

TEST(StagingViewFiles, UntrackedFileAboveTheLimitIsListedWithoutHunks) {
  ViewRun r;
  r.t.write("a.txt", "a\n").commit("base");
  std::string big;
  while (big.size() <= 1024 * 1024) big += "a line of text that goes on and on\n";
  r.t.write("big.log", big).write("keep.txt", "keep\n");
  r.open();
  ASSERT_EQ(r.view().selected_path, "big.log");
  EXPECT_TRUE(r.view().unstaged[0].unstaged_hunks.empty());
  EXPECT_NE(screen_text(r.s->next_frame(kScreen)).find("big.log"), std::string::npos);
  r.press("Dy");
  EXPECT_FALSE(std::filesystem::exists(r.t.file_path("big.log")));
  EXPECT_EQ(r.t.read("keep.txt"), "keep\n");
  EXPECT_EQ(r.message(), "deleted big.log");
}

TEST(StagingViewFiles, NamesThatWouldDriveTheTerminalShowAsPlaceholders) {
  ViewRun r;
  r.t.write("a.txt", "a\n").commit("base");
  const std::string escape = "esc\x1b[2Jape.txt";
  const std::string bidi = "bidi\u202Etxt.exe";
  r.t.write(escape, "e\n").write(bidi, "b\n");
  r.open();
  ASSERT_EQ(r.view().unstaged.size(), 2u);
  r.press("<C-j>");
  const tui::Buffer buf = r.s->next_frame(kScreen);
  const std::string text = screen_text(buf);
  EXPECT_NE(text.find("esc␛[2Jape.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("bidi\xEF\xBF\xBDtxt.exe"), std::string::npos) << text;
  for (const tui::Cell& cell : buf.cells()) {
    EXPECT_EQ(cell.symbol.find('\x1b'), std::string::npos);
    EXPECT_EQ(cell.symbol.find("\u202E"), std::string::npos);
  }
  // The name itself is acted on unchanged.
  ASSERT_EQ(r.view().selected_path, escape);
  r.press("Dy");
  EXPECT_FALSE(std::filesystem::exists(r.t.file_path(escape)));
  EXPECT_EQ(r.t.read(bidi), "b\n");
}

// Names that are not UTF-8, a Latin-1 one and one of bytes that are no
// encoding at all: listed where git lists them, drawn with U+FFFD for what
// cannot be read, and written by their own bytes by s, S, U, D and c, with
// git's own listings as the oracle.
TEST(StagingViewFiles, NamesThatAreNotUtf8AreListedAndWrittenByTheirBytes) {
  const std::string kFffd = "\xEF\xBF\xBD";
  struct Name {
    std::string bytes;
    std::string drawn;
  };
  const Name names[] = {{"caf\xE9.txt", "caf" + kFffd + ".txt"},
                        {"\xFF\xFE\x80.bin", kFffd + kFffd + kFffd + ".bin"}};
  for (const Name& name : names) {
    SCOPED_TRACE(name.drawn);
    ViewRun r;
    testing_support::MessageEditor editor("with the odd name");
    r.t.write("a.txt", "a\n").write(name.bytes, "1\n").commit("base");
    // Staged by git beside a file listed anyway, then changed again.
    r.t.write(name.bytes, "2\n").write("a.txt", "b\n");
    r.t.git({"add", "--", name.bytes, "a.txt"});
    r.t.write(name.bytes, "3\n").write(name.bytes + ".new", "new\n");
    r.load();
    r.press("<tab>");
    ASSERT_TRUE(r.s->state.commit_view) << r.message();
    EXPECT_EQ(
        r.t.git({"status", "--porcelain", "-z", "-uall"}),
        "M  a.txt" + std::string(1, '\0') + "MM " + name.bytes + '\0' + "?? " + name.bytes + ".new" + '\0');
    const auto paths = [](const std::vector<repo::WorktreeFile>& files) {
      std::vector<std::string> out;
      for (const auto& f : files) out.push_back(f.path);
      return out;
    };
    EXPECT_EQ(paths(r.view().unstaged), (std::vector<std::string>{name.bytes, name.bytes + ".new"}));
    EXPECT_EQ(paths(r.view().staged), (std::vector<std::string>{"a.txt", name.bytes}));
    EXPECT_EQ(r.view().unstaged[0].additions, 1u);
    const std::string screen = screen_text(r.s->next_frame(kScreen));
    EXPECT_NE(screen.find(" " + name.drawn + " "), std::string::npos) << screen;  // the preview's title
    EXPECT_NE(screen.find(name.drawn + ".new"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Staged (2)"), std::string::npos) << screen;

    // s takes the hunk in, U on the right takes the file out, S on the
    // left puts it in whole; then the untracked file is deleted.
    r.press("s");
    EXPECT_EQ(r.message(), "");
    EXPECT_EQ(r.index_text(name.bytes), "3\n");
    r.press("<C-l><C-j>U");
    EXPECT_EQ(r.message(), "");
    EXPECT_EQ(r.index_text(name.bytes), "1\n");
    r.press("<C-h><C-k>S");
    EXPECT_EQ(r.message(), "");
    EXPECT_EQ(r.index_text(name.bytes), "3\n");
    ASSERT_EQ(r.view().selected_path, name.bytes + ".new");
    r.press("Dy");
    EXPECT_EQ(r.message(), "deleted " + name.drawn + ".new");
    EXPECT_FALSE(std::filesystem::exists(r.t.file_path(name.bytes + ".new")));

    // c commits exactly what git lists as staged, the name's bytes unchanged.
    r.press("c");
    EXPECT_EQ(r.message(), "committed successfully");
    EXPECT_EQ(r.t.git({"ls-tree", "-z", "--name-only", "HEAD"}),
              "a.txt" + std::string(1, '\0') + name.bytes + '\0');
    EXPECT_EQ(r.t.git({"show", "HEAD:" + name.bytes}), "3\n");
    EXPECT_EQ(r.t.git({"status", "--porcelain", "-z"}), "");

    // D on the tracked file puts back what the index holds.
    r.t.write(name.bytes, "4\n").write("a.txt", "c\n");
    r.press("<tab>");
    ASSERT_TRUE(r.s->state.commit_view);
    r.press("<C-j>Dy");
    EXPECT_EQ(r.message(), "discarded " + name.drawn);
    EXPECT_EQ(r.t.read(name.bytes), "3\n");
  }
}

TEST(StagingViewFiles, ConflictWithWiderMarkers) {
  ViewRun r;
  r.t.write(".gitattributes", "c.txt conflict-marker-size=10\n");
  app_testing::stop_merge_on_conflict(r.t, "c.txt", "top\nmid\nend\n", "top\nours\nend\n",
                                      "top\ntheirs\nend\n");
  ASSERT_NE(r.t.read("c.txt").find("<<<<<<<<<< "), std::string::npos);
  r.open();
  ASSERT_EQ(r.view().selected_path, "c.txt");
  ASSERT_EQ(r.view().unstaged[0].conflict_sections.size(), 1u);
  EXPECT_NE(screen_text(r.s->next_frame(kScreen)).find("conflict 1 of 1"), std::string::npos);
  r.press("2");
  EXPECT_EQ(r.t.read("c.txt"), "top\ntheirs\nend\n");
  r.press("S");
  EXPECT_EQ(r.t.git({"ls-files", "-u"}), "");
  EXPECT_EQ(r.index_text("c.txt"), "top\ntheirs\nend\n");
}

// Untracked files are read only while the screen shows them: their rows in
// the left list's window, with their counts, and the selected file in the
// preview. A file the window leaves is let go of, and a reload reads the
// shown ones again.
TEST(StagingViewFiles, UntrackedFilesAreReadOnlyWhileShown) {
  ViewRun r;
  r.t.write("a.txt", "a\n").commit("base");
  r.t.write("a.txt", "a\nb\n");
  for (int i = 0; i < 12; ++i)
    r.t.write("u" + std::to_string(10 + i) + ".log", numbered(1, 10 + i, "entry "));
  r.open();
  const auto read_paths = [&r] {
    std::vector<std::string> read;
    for (const repo::WorktreeFile& f : r.view().unstaged)
      if (f.kind == repo::ChangeKind::Untracked && !f.unread) read.push_back(f.path);
    return read;
  };
  // The window: a.txt and the first four logs.
  ASSERT_EQ(r.view().unstaged.size(), 13u);
  EXPECT_EQ(read_paths(), (std::vector<std::string>{"u10.log", "u11.log", "u12.log", "u13.log"}));
  for (const repo::WorktreeFile& f : r.view().unstaged) {
    if (f.kind != repo::ChangeKind::Untracked) continue;
    SCOPED_TRACE(f.path);
    EXPECT_EQ(f.unstaged_hunks.empty(), f.unread);
    EXPECT_EQ(f.additions, f.unread ? 0u : lines_of(r.t.read(f.path)).size());
  }
  EXPECT_NE(screen_text(r.s->next_frame(kScreen)).find("+13 -0"), std::string::npos);

  // Down to u15.log: the window shows u11 to u15, and the preview u15's lines.
  r.press("<C-j><C-j><C-j><C-j><C-j><C-j>");
  ASSERT_EQ(r.view().selected_path, "u15.log");
  EXPECT_EQ(read_paths(), (std::vector<std::string>{"u11.log", "u12.log", "u13.log", "u14.log", "u15.log"}));
  const std::string screen = screen_text(r.s->next_frame(kScreen));
  EXPECT_NE(screen.find("entry 15"), std::string::npos) << screen;
  EXPECT_NE(screen.find("+15 -0"), std::string::npos) << screen;

  // The selection on the staged side still shows: its path is read.
  r.t.write("u20.log", "grown\n");
  r.t.git({"add", "a.txt"});
  action::refresh_commit_view(r.s->state, r.s->repo, 12);
  EXPECT_EQ(r.view().selected_path, "u15.log");
  r.press("<C-j><C-j><C-j><C-j><C-j>");  // u20.log, changed since the first read
  ASSERT_EQ(r.view().selected_path, "u20.log");
  const repo::WorktreeFile* grown = testing_support::find_file(r.view().unstaged, "u20.log");
  ASSERT_TRUE(grown && grown->unstaged_hunks.size() == 1);
  EXPECT_EQ(grown->unstaged_hunks[0].lines.size(), 1u);
  EXPECT_EQ(read_paths(), (std::vector<std::string>{"u16.log", "u17.log", "u18.log", "u19.log", "u20.log"}));

  // A shown file changed meanwhile is read again by a reload.
  r.t.write("u19.log", "short\n");
  action::refresh_commit_view(r.s->state, r.s->repo, 12);
  const repo::WorktreeFile* shortened = testing_support::find_file(r.view().unstaged, "u19.log");
  ASSERT_TRUE(shortened);
  EXPECT_EQ(shortened->additions, 1u);
}

}  // namespace

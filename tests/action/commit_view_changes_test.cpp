// s, u and d act on the hunk under the cursor only while the file still has
// it, and D on the file only while it is what the view shows: a file
// changed since the lists were loaded (by an editor, say, which the watcher
// does not see) gets nothing written, and the view is loaded again,
// whatever kind of file it is.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commit_view_fixture.hpp"
#include "support/filter_driver.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "support/worktree_files.hpp"
#include "viewport/staging_geometry.hpp"

namespace {

using app_testing::ViewRun;
using testing_support::numbered;
using testing_support::TempRepo;

const std::string kBase = numbered(1, 10);
const std::string kShown = numbered(1, 10, "", {{3, "three"}});
const std::string kNow = numbered(1, 10, "", {{3, "THREE"}});

struct StaleCase {
  const char* name;
  std::string path;
  std::function<void(TempRepo&)> shown;    // the change the view loads
  std::function<void(TempRepo&)> outside;  // made once the view is open
  const char* keys;                        // from the file selected
  const char* before_outside = "";         // keys pressed before the outside change
};

TEST(StaleHunks, AChangedFileGetsNothingWrittenAndTheViewLoadedAgain) {
  const StaleCase cases[] = {
      {"s, a line changed again", "f.txt", [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.write("f.txt", kNow); }, "s"},
      {"s, CRLF lines", "f.txt",
       [](TempRepo& t) {
         t.write("f.txt", numbered(1, 10, "", {}, "\r\n")).commit("crlf");
         t.write("f.txt", numbered(1, 10, "", {{3, "three"}}, "\r\n"));
       },
       [](TempRepo& t) {
         t.write("f.txt", numbered(1, 10, "", {{3, "THREE"}}, "\r\n"));
       },
       "s"},
      {"s, CRLF in the work tree only", "f.txt",
       [](TempRepo& t) {
         t.write(".gitattributes", "*.txt eol=crlf\n").commit("attributes");
         t.git({"rm", "-q", "--cached", "f.txt"});
         t.git({"reset", "-q", "--hard"});
         t.write("f.txt", numbered(1, 10, "", {{3, "three"}}, "\r\n"));
       },
       [](TempRepo& t) {
         t.write("f.txt", numbered(1, 10, "", {{3, "THREE"}}, "\r\n"));
       },
       "s"},
      {"s, an untracked file", "new.txt", [](TempRepo& t) { t.write("new.txt", "a\nb\n"); },
       [](TempRepo& t) { t.write("new.txt", "a\nB\n"); }, "s"},
      {"s, a deleted file brought back", "f.txt", [](TempRepo& t) { t.remove("f.txt"); },
       [](TempRepo& t) { t.write("f.txt", kNow); }, "s"},
      {"s, a link pointed elsewhere", "link",
       [](TempRepo& t) {
         t.symlink("a", "link").commit("link");
         t.remove("link").symlink("b", "link");
       },
       [](TempRepo& t) { t.remove("link").symlink("c", "link"); }, "s"},
      {"s, an untracked file behind a filter driver", "new.dat",
       [](TempRepo& t) {
         testing_support::add_up_filter(t);
         t.write(".gitattributes", "*.dat filter=up\n").commit("driver");
         t.write("new.dat", "xa\nb\n");
       },
       [](TempRepo& t) { t.write("new.dat", "xa\nxb\n"); }, "s"},
      {"u, the index entry staged again", "f.txt",
       [](TempRepo& t) {
         t.write("f.txt", kShown).git({"add", "f.txt"});
       },
       [](TempRepo& t) {
         t.write("f.txt", kNow).git({"add", "f.txt"});
       },
       "u", "<C-l>"},
      {"d, changed before the question", "f.txt", [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.write("f.txt", kNow); }, "dy"},
      {"y, changed while the question waits", "f.txt", [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.write("f.txt", kNow); }, "y", "d"},
      {"y after D, changed while the question waits", "f.txt", [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.write("f.txt", kNow); }, "y", "D"},
      {"y after D on an untracked file, changed while the question waits", "new.txt",
       [](TempRepo& t) { t.write("new.txt", "a\nb\n"); }, [](TempRepo& t) { t.write("new.txt", "a\nB\n"); },
       "y", "D"},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewRun r;
    r.t.write("f.txt", kBase).commit("base");
    c.shown(r.t);
    r.open();
    while (r.view().selected_path != c.path && r.view().unstaged_index + 1 < r.view().unstaged.size())
      r.press("<C-j>");
    ASSERT_EQ(r.view().selected_path, c.path);
    r.press(c.before_outside);
    c.outside(r.t);
    const std::string before = testing_support::index_and_entry(r.t, c.path);
    r.press(c.keys);
    EXPECT_EQ(r.message(), c.path + " changed: the view has been reloaded");
    EXPECT_EQ(testing_support::index_and_entry(r.t, c.path), before);
    EXPECT_FALSE(r.s->state.pending_discard);
    // The view shows the file as it is now: the next key acts on that.
    ASSERT_TRUE(r.s->state.commit_view);
    const auto* hunks = viewport::get_viewed_hunks(r.view());
    ASSERT_TRUE(hunks);
    const bool staged = c.keys == std::string_view("u");
    const auto now = testing_support::status_read_whole(r.s->repo, false);
    ASSERT_TRUE(now);
    const repo::WorktreeFile* file = testing_support::find_file(staged ? now->staged : now->unstaged, c.path);
    ASSERT_TRUE(file);
    EXPECT_EQ(*hunks, staged ? file->staged_hunks : file->unstaged_hunks);
  }
}

// A change elsewhere in the file leaves the hunk under the cursor as it was:
// s stages it, exactly as git apply --cached of that hunk does.
TEST(StaleHunks, AChangeFarFromTheHunkLeavesItToAct) {
  ViewRun r;
  const std::string base = numbered(1, 30);
  r.t.write("f.txt", base).commit("base");
  r.t.write("f.txt", numbered(1, 30, "", {{3, "three"}}));
  r.open();
  r.t.write("f.txt", numbered(1, 30, "", {{3, "three"}, {25, "twentyfive"}}));
  r.press("s");
  EXPECT_EQ(r.message(), "");
  EXPECT_EQ(r.index_text("f.txt"), numbered(1, 30, "", {{3, "three"}}));
  EXPECT_EQ(r.t.read("f.txt"), numbered(1, 30, "", {{3, "three"}, {25, "twentyfive"}}));
}

}  // namespace

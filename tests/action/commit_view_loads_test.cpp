// The staging view's lists load, and the files it shows are read, on other
// threads: the keys act at once on what is shown, Tab, Esc, q and Ctrl-c back
// out of a load at once and end the git it runs, a write key acts only on
// what the file still holds, and only the files the screen shows are read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit_view_fixture.hpp"
#include "support/gated_listing.hpp"
#include "support/text.hpp"
#include "support/wait.hpp"

namespace {

using app_testing::ViewRun;
using testing_support::GatedListing;
using testing_support::numbered;
using testing_support::wait_until;

// a.txt, b.txt and c.txt with a change each, the view open over them, and
// the gate closed again for the loads that follow.
void open_over_three_changed_files(ViewRun& r, GatedListing& listing) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) r.t.write(name, numbered(1, 20));
  r.t.commit("base");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) r.t.write(name, numbered(1, 20, "", {{5, "five"}}));
  listing.open();
  r.open();
  listing.close();
}

// Tab opens the view at once while its lists load; each of the view's
// closing keys then closes it at once, and the git listing the work tree is
// ended, not waited for.
TEST(StagingViewLoads, TabEscQAndCtrlCBackOutOfALoadAtOnce) {
  for (const char* closing : {"<tab>", "<esc>", "q", "<C-c>"}) {
    SCOPED_TRACE(closing);
    ViewRun r;
    r.t.write("a.txt", "a\n").commit("base");
    r.t.write("a.txt", "b\n");
    GatedListing listing;
    r.load();
    r.s->press_unsettled("<tab>");
    ASSERT_TRUE(r.s->state.commit_view);
    EXPECT_FALSE(r.view().loaded);
    EXPECT_NE(r.s->screen().find("loading…"), std::string::npos) << r.s->screen();
    ASSERT_TRUE(wait_until([&] { return listing.started() == 1; }));
    r.s->press_unsettled(closing);
    EXPECT_FALSE(r.s->state.commit_view);
    EXPECT_TRUE(wait_until([&] { return listing.all_ended(); }, std::chrono::seconds(3)));
    EXPECT_EQ(listing.went_through(), 0u);
    // Nothing changed: the log is where it was.
    EXPECT_FALSE(r.s->press_unsettled("j"));
  }
}

// While the lists load again after S, the keys act on the lists shown: the
// selection moves, and the next file is staged by its own key; the loaded
// lists then keep the selection on its file.
TEST(StagingViewLoads, KeysActOnTheListsShownWhileTheyLoadAgain) {
  ViewRun r;
  GatedListing listing;
  open_over_three_changed_files(r, listing);
  r.s->press_unsettled("S");
  EXPECT_EQ(r.index_text("a.txt"), numbered(1, 20, "", {{5, "five"}}));
  ASSERT_TRUE(action::staging_busy(r.s->state));
  EXPECT_EQ(r.view().unstaged.size(), 3u);  // as shown
  r.s->press_unsettled("<C-j><C-j>");
  EXPECT_EQ(r.view().selected_path, "c.txt");
  r.s->press_unsettled("S");
  EXPECT_EQ(r.index_text("c.txt"), numbered(1, 20, "", {{5, "five"}}));
  EXPECT_EQ(listing.went_through(), 1u);  // the first load only

  listing.open();
  r.s->settle_staging();
  ASSERT_EQ(r.view().unstaged.size(), 1u);
  EXPECT_EQ(r.view().unstaged[0].path, "b.txt");
  ASSERT_EQ(r.view().staged.size(), 2u);
  EXPECT_EQ(r.view().selected_path, "b.txt");
}

// A change made elsewhere while the lists load again: s acts on the hunk
// shown only while the file still holds it; otherwise nothing is written
// and the lists load again.
TEST(StagingViewLoads, AWriteKeyActsOnlyOnWhatTheFileStillHolds) {
  ViewRun r;
  r.t.write("f.txt", numbered(1, 20)).commit("base");
  r.t.write("f.txt", numbered(1, 20, "", {{5, "five"}}));
  GatedListing listing;
  listing.open();
  r.open();
  listing.close();
  r.t.write("f.txt", numbered(1, 20, "", {{5, "FIVE"}}));
  action::reload_in_background(r.s->state, r.s->repo, state::ListsPurpose::Outside);
  r.s->press_unsettled("s");
  EXPECT_EQ(r.message(), "f.txt changed: the view has been reloaded");
  EXPECT_EQ(r.index_text("f.txt"), numbered(1, 20));
  listing.open();
  r.s->settle_staging();
  ASSERT_EQ(r.view().unstaged.size(), 1u);
  r.press("s");
  EXPECT_EQ(r.index_text("f.txt"), numbered(1, 20, "", {{5, "FIVE"}}));
}

// The watcher's news of a write comes while the lists load again after it:
// that load goes on, and once it is in the git directory is looked at again,
// so that the news of the view's own write lists nothing more, and a change
// made elsewhere meanwhile is loaded.
TEST(StagingViewLoads, TheWatchersNewsDuringALoadWaitsForIt) {
  ViewRun r;
  GatedListing listing;
  open_over_three_changed_files(r, listing);
  ASSERT_EQ(listing.started(), 1u);

  // The news of S's own write.
  r.s->press_unsettled("S");
  ASSERT_TRUE(wait_until([&] { return listing.started() == 2; }));
  action::reload_in_background(r.s->state, r.s->repo, state::ListsPurpose::Outside);
  listing.open();
  r.s->settle_staging();
  EXPECT_EQ(listing.started(), 2u);
  EXPECT_EQ(listing.went_through(), 2u);
  ASSERT_EQ(r.view().staged.size(), 1u);

  // A git add elsewhere while the lists load again after S.
  listing.close();
  r.s->press_unsettled("S");
  ASSERT_TRUE(wait_until([&] { return listing.started() == 3; }));
  r.t.git({"add", "c.txt"});
  action::reload_in_background(r.s->state, r.s->repo, state::ListsPurpose::Outside);
  listing.open();
  r.s->settle_staging();
  EXPECT_EQ(listing.started(), 4u);
  EXPECT_TRUE(r.view().unstaged.empty());
  EXPECT_EQ(r.view().staged.size(), 3u);
}

// Only the files the screen shows are read, in both lists: the rows of each
// list's window, with their counts, and the preview's file; a file the
// window leaves is let go of.
TEST(StagingViewLoads, OnlyTheFilesShownAreRead) {
  ViewRun r;
  for (int i = 10; i < 22; ++i) r.t.write("f" + std::to_string(i) + ".txt", numbered(1, 20));
  r.t.commit("base");
  for (int i = 10; i < 22; ++i)
    r.t.write("f" + std::to_string(i) + ".txt", numbered(1, 20, "", {{i - 9, "x"}}));
  for (int i = 10; i < 18; ++i) r.t.git({"add", "f" + std::to_string(i) + ".txt"});
  for (int i = 10; i < 12; ++i) r.t.write("f" + std::to_string(i) + ".txt", numbered(1, 20));
  r.open();
  const auto read = [&](bool staged) {
    std::vector<std::string> paths;
    for (const repo::WorktreeFile& f : staged ? r.view().staged : r.view().unstaged)
      if (!f.unread) paths.push_back(f.path);
    return paths;
  };
  ASSERT_EQ(r.view().unstaged.size(), 6u);
  ASSERT_EQ(r.view().staged.size(), 8u);
  EXPECT_EQ(read(false), (std::vector<std::string>{"f10.txt", "f11.txt", "f18.txt", "f19.txt", "f20.txt"}));
  EXPECT_EQ(read(true), (std::vector<std::string>{"f10.txt", "f11.txt", "f12.txt", "f13.txt", "f14.txt"}));
  const std::string screen = r.s->screen();
  EXPECT_NE(screen.find("+1 -1"), std::string::npos) << screen;

  r.press("<C-l><C-j><C-j><C-j><C-j><C-j><C-j>");
  ASSERT_EQ(r.view().selected_path, "f16.txt");
  EXPECT_EQ(read(true), (std::vector<std::string>{"f12.txt", "f13.txt", "f14.txt", "f15.txt", "f16.txt"}));
  const repo::WorktreeFile& shown = r.view().staged[6];
  ASSERT_EQ(shown.staged_hunks.size(), 1u);
  EXPECT_EQ(std::pair(shown.additions, shown.deletions), (std::pair<std::size_t, std::size_t>{1, 1}));
}

}  // namespace

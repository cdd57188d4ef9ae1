#include "main/event_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "render/render.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "support/env_guard.hpp"
#include "support/fake_programs.hpp"
#include "support/frames.hpp"
#include "support/gated_listing.hpp"
#include "support/loop_session.hpp"
#include "support/program_git.hpp"
#include "support/repositories.hpp"
#include "support/screen.hpp"
#include "support/temp_repo.hpp"
#include "support/text.hpp"
#include "support/wait.hpp"
#include "support/worktree_files.hpp"
#include "tui/fatal.hpp"
#include "tui/memory_backend.hpp"
#include "utils/worker.hpp"

namespace {

using app::Pass;
using namespace std::chrono_literals;
using testing_support::column_of;
using testing_support::draw;
using testing_support::LoopSession;
using testing_support::numbered;
using testing_support::open_repo;
using testing_support::TempRepo;
using tui::KeyCode;
using tui::KeyEvent;

tui::Event key(char32_t c) { return KeyEvent::character(c); }

// The row of the next frame that marks the selection, empty when none does.
std::string selected_row(const state::State& state, const repo::Repo& repo, tui::Size size) {
  const tui::Buffer buffer = draw(state, repo, size.width, size.height, state::Clock::now());
  for (std::uint16_t y = 0; y < size.height; ++y)
    if (buffer.row_text(y).find("▶") != std::string::npos) return buffer.row_text(y);
  return {};
}

// The program's first screen here is 100 x 43: 40 rows of log.
constexpr tui::Size kScreen{100, 43};

TEST(EventLoop, StartsCentredOnHead) {
  TempRepo t;
  t.line_of_commits(200, "tip", 50);  // main, and HEAD, 150 rows down
  LoopSession run(open_repo(t), kScreen);
  ASSERT_EQ(run.state.selected, 150u);
  app::show_first_frame(run.loop);
  EXPECT_EQ(run.state.scroll, 130u);  // 43 rows: 40 of log, half of it above
  EXPECT_FALSE(run.backend.output().empty());
}

TEST(EventLoop, StartsInTheStagingViewOverUncommittedWork) {
  TempRepo t;
  t.write("a.txt", "a\n").commit("base");
  t.write("z.txt", "untracked\n");
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  ASSERT_TRUE(run.state.commit_view);
  EXPECT_EQ(run.state.commit_view->selected_path, "z.txt");
  EXPECT_FALSE(run.state.commit_view->staged_focus);
  EXPECT_FALSE(run.state.commit_view->amending);
  ASSERT_TRUE(run.state.commit_view->staging_highlight);
  EXPECT_NE(run.terminal.last_frame().row_text(0).find(" z.txt "), std::string::npos);
  // Esc goes back to the log, which the next Esc quits.
  EXPECT_EQ(run.pass(KeyEvent::key(tui::KeyCode::Esc)), Pass::Drew);
  EXPECT_FALSE(run.state.commit_view);
  EXPECT_EQ(run.pass(KeyEvent::key(tui::KeyCode::Esc)), Pass::Quit);

  // Only staged changes: the staged list has the focus.
  t.git({"add", "z.txt"});
  LoopSession staged(open_repo(t), kScreen);
  app::show_first_frame(staged.loop);
  ASSERT_TRUE(staged.state.commit_view);
  EXPECT_TRUE(staged.state.commit_view->staged_focus);
  EXPECT_EQ(staged.state.commit_view->selected_path, "z.txt");

  // A clean tree starts in the log.
  t.commit("add z");
  LoopSession clean(open_repo(t), kScreen);
  app::show_first_frame(clean.loop);
  EXPECT_FALSE(clean.state.commit_view);
}

// An index the library cannot read starts in the log with the reason in
// the status bar, in the library's words, as Tab would give it.
TEST(EventLoop, StartsWithWhyTheStatusCannotBeRead) {
  struct Case {
    const char* name;
    std::function<void(TempRepo&)> make;
  };
  const Case cases[] = {
      {"split index",
       [](TempRepo& t) {
         t.git({"-c", "core.splitIndex=true", "update-index", "--split-index"});
       }},
      {"sparse index",
       [](TempRepo& t) {
         t.git({"sparse-checkout", "set", "--cone", "--sparse-index", "dir"});
       }},
      {"damaged index", [](TempRepo& t) { t.write(".git/index", "not an index"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    t.write("a.txt", "a\n").write("dir/d.txt", "d\n").write("out/o.txt", "o\n").commit("base");
    t.write("a.txt", "changed\n");
    c.make(t);
    auto handle = repo::open_repository(t.path());
    ASSERT_TRUE(handle);
    git_index* raw = nullptr;
    ASSERT_NE(git_repository_index(&raw, handle->get()), 0);
    const std::string library = repo::last_git_error();
    handle->reset();

    LoopSession run(open_repo(t), kScreen);
    app::show_first_frame(run.loop);
    EXPECT_FALSE(run.state.commit_view);
    ASSERT_TRUE(run.state.status_message);
    EXPECT_EQ(run.state.status_message->text, "failed to read the status: " + library);
    EXPECT_NE(testing_support::screen_text(run.terminal.last_frame()).find("failed to read the status: "),
              std::string::npos);
  }
}

tui::Event ctrl(char32_t c) { return KeyEvent::character(c, tui::KeyModifiers::CONTROL); }

// Keys typed once git has begun listing the work tree, as a user types them
// on the blank screen; nothing before.
class TypedOnceListing final : public tui::EventSource {
 public:
  TypedOnceListing(const testing_support::GatedListing& listing, std::deque<tui::Event> keys)
      : listing_(listing), keys_(std::move(keys)) {}
  std::expected<std::optional<tui::Event>, std::string> poll_event(std::chrono::milliseconds) override {
    if (keys_.empty() || listing_.started() == 0) return std::optional<tui::Event>{};
    tui::Event e = keys_.front();
    keys_.pop_front();
    return std::optional<tui::Event>{e};
  }

 private:
  const testing_support::GatedListing& listing_;
  std::deque<tui::Event> keys_;
};

// While the look for changes that decides the first view waits on git (a
// filter that never ends, a slow disk), q and Ctrl-c quit at once, another
// key typed first waiting for the first view, and the git it runs is ended,
// not waited for: the listing never goes through its gate, which would let
// it through after five seconds.
TEST(EventLoop, QAndCtrlCQuitWhileTheLookForChangesWaits) {
  for (const tui::Event& quit : {key(U'q'), ctrl(U'c')}) {
    SCOPED_TRACE(testing::PrintToString(quit));
    TempRepo t;
    t.write("a.txt", "a\n").commit("base");
    t.write("a.txt", "b\n");
    testing_support::GatedListing listing;
    LoopSession run(open_repo(t), kScreen);
    TypedOnceListing typed(listing, {key(U'j'), quit});
    app::Session session{run.state, run.repo, run.terminal, typed, run.watcher};
    EXPECT_EQ(app::show_first_frame(session), Pass::Quit);
    EXPECT_FALSE(run.state.commit_view);
    EXPECT_EQ(listing.started(), 1u);
    EXPECT_TRUE(testing_support::wait_until([&] { return listing.all_ended(); }, 3s));
    EXPECT_EQ(listing.went_through(), 0u);
  }
}

// a.txt, b.txt and d.txt with one change each, c.txt with two far apart.
void four_changed_files(TempRepo& t) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) t.write(name, numbered(1, 40, "line "));
  t.commit("base");
  for (const char* name : {"a.txt", "b.txt", "d.txt"})
    t.write(name, numbered(1, 40, "line ", {{20, "changed"}}));
  t.write("c.txt", numbered(1, 40, "line ", {{3, "three"}, {35, "thirtyfive"}}));
}

// A git add and a commit in another terminal while the view is open: the
// watcher's news reloads the lists, the selected file keeps its place and
// its scroll, and s then stages the hunk under the cursor of what is there.
TEST(EventLoop, TheWatchersNewsReloadsTheStagingView) {
  TempRepo t;
  four_changed_files(t);
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  ASSERT_TRUE(run.state.commit_view);
  run.pass(ctrl(U'j'));
  run.pass(ctrl(U'j'));
  run.pass(key(U'n'));
  const state::CommitViewState& view = *run.state.commit_view;
  ASSERT_EQ(view.selected_path, "c.txt");
  const std::size_t scroll = view.diff_scroll;
  ASSERT_GT(scroll, 0u);

  t.git({"add", "a.txt"});
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  ASSERT_TRUE(run.state.commit_view);
  ASSERT_EQ(view.unstaged.size(), 3u);
  EXPECT_EQ(view.unstaged[0].path, "b.txt");
  ASSERT_EQ(view.staged.size(), 1u);
  EXPECT_EQ(view.staged[0].path, "a.txt");
  EXPECT_EQ(view.selected_path, "c.txt");
  EXPECT_EQ(view.unstaged_index, 1u);
  EXPECT_EQ(view.diff_scroll, scroll);
  ASSERT_TRUE(view.staging_highlight);
  EXPECT_EQ(view.staging_highlight->path, "c.txt");

  t.commit_staged("outside");
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  ASSERT_TRUE(run.state.commit_view);
  EXPECT_TRUE(view.staged.empty());
  EXPECT_EQ(view.selected_path, "c.txt");

  run.pass(key(U's'));
  EXPECT_EQ(t.git({"diff", "--cached", "--name-only"}), "c.txt\n");
  EXPECT_EQ(t.git({"show", ":c.txt"}), numbered(1, 40, "line ", {{35, "thirtyfive"}}));
  EXPECT_EQ(t.git({"show", "HEAD:a.txt"}), numbered(1, 40, "line ", {{20, "changed"}}));
}

// The news that comes while a discard waits for its y leaves the dialog
// meaning what the user saw; the lists follow once that key is taken.
TEST(EventLoop, AWaitingDiscardHoldsTheReloadUntilItsKey) {
  TempRepo t;
  four_changed_files(t);
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  run.pass(ctrl(U'j'));
  run.pass(key(U'd'));
  ASSERT_TRUE(run.state.pending_discard);
  t.git({"add", "a.txt"});
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  const state::CommitViewState& view = *run.state.commit_view;
  EXPECT_TRUE(run.state.pending_discard);
  EXPECT_EQ(view.unstaged.size(), 4u);
  run.pass(key(U'n'));
  run.settle();
  EXPECT_FALSE(run.state.pending_discard);
  EXPECT_EQ(view.unstaged.size(), 3u);
  EXPECT_EQ(view.selected_path, "b.txt");
  EXPECT_EQ(t.read("b.txt"), numbered(1, 40, "line ", {{20, "changed"}}));
}

// The view's own write loads its lists as it makes it; the watcher's news of
// that write finds nothing changed in the git directory since and loads
// nothing (a file made in the work tree meanwhile shows whether a load ran).
// A change made elsewhere is still followed.
TEST(EventLoop, TheWatchersNewsOfTheViewsOwnWriteLoadsNothing) {
  TempRepo t;
  four_changed_files(t);
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  ASSERT_TRUE(run.state.commit_view);
  const state::CommitViewState& view = *run.state.commit_view;
  for (const char32_t k : {U'S', U's'}) {
    SCOPED_TRACE(testing::Message() << static_cast<char>(k));
    run.pass(key(k));
    run.settle();
    const std::size_t listed = view.unstaged.size() + view.staged.size();
    t.write("made-meanwhile-" + std::string(1, static_cast<char>(k)) + ".txt", "m\n");
    run.watcher_sender.send(watcher::Message{});
    run.pass();
    run.settle();
    EXPECT_EQ(view.unstaged.size() + view.staged.size(), listed);
  }
  ASSERT_EQ(view.staged.size(), 2u);
  EXPECT_EQ(view.staged[0].path, "a.txt");
  EXPECT_EQ(view.staged[1].path, "b.txt");

  // git add in another terminal: followed, with what the work tree holds.
  t.git({"add", "c.txt"});
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  ASSERT_EQ(view.staged.size(), 3u);
  EXPECT_EQ(view.staged[2].path, "c.txt");
  EXPECT_TRUE(testing_support::find_file(view.unstaged, "made-meanwhile-S.txt"));
  EXPECT_TRUE(testing_support::find_file(view.unstaged, "made-meanwhile-s.txt"));

  // So is a commit, and what HEAD stands on: its branch moved, or another
  // branch named; neither touches the index.
  struct Change {
    std::vector<std::string> git;
    std::size_t staged;  // what the right list holds then
  };
  const Change changes[] = {
      {{"commit", "-q", "-m", "outside"}, 0},
      {{"reset", "-q", "--soft", "HEAD~1"}, 3},
      {{"reset", "-q", "--soft", "HEAD@{1}"}, 0},
      {{"symbolic-ref", "HEAD", "refs/heads/before-outside"}, 3},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.git[0] + " " + change.git.back());
    t.git(change.git);
    if (change.git[0] == "commit") t.git({"branch", "before-outside", "HEAD~1"});
    run.watcher_sender.send(watcher::Message{});
    run.pass();
    run.settle();
    ASSERT_TRUE(run.state.commit_view);
    EXPECT_EQ(view.staged.size(), change.staged);
  }
}

// Start-up, and Tab in the log, learn whether there is anything to stage
// from the one load of the lists that shows it: the untracked files are
// listed once (each listing through git, which a stand-in git counts).
TEST(EventLoop, OpeningTheViewListsTheWorkTreeOnce) {
  TempRepo t;
  t.write("a.txt", "a\n").commit("base");
  t.write("new.txt", "n\n");
  testing_support::FakePrograms programs(testing_support::FakePrograms::BeforeSystem);
  programs.add("git", "[ \"$2\" = status ] && echo listed >> \"$LOG\"\nexec git \"$@\"");
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  ASSERT_TRUE(run.state.commit_view);
  EXPECT_EQ(programs.log("git"), "listed\n");
  EXPECT_EQ(run.state.changes.has_changes, true);
  run.pass(KeyEvent::key(KeyCode::Esc));
  run.pass(KeyEvent::key(KeyCode::Tab));
  run.settle();
  ASSERT_TRUE(run.state.commit_view);
  EXPECT_EQ(programs.log("git"), "listed\nlisted\n");
  // Nothing to show: the log stays, and says so on Tab.
  t.remove("new.txt");
  LoopSession clean(open_repo(t), kScreen);
  app::show_first_frame(clean.loop);
  EXPECT_FALSE(clean.state.commit_view);
  EXPECT_EQ(clean.state.changes.has_changes, false);
  clean.pass(KeyEvent::key(KeyCode::Tab));
  clean.settle();
  EXPECT_FALSE(clean.state.commit_view);
  EXPECT_EQ(clean.status(), "no changes to stage");
}

// A commit from the view costs its own write and one load of the lists, and
// the watcher's news of it loads nothing more. Each load lists the untracked
// files through git once, which a stand-in git counts.
TEST(EventLoop, ACommitLoadsTheListsOnce) {
  TempRepo t;
  t.write("a.txt", "a\n").write("b.txt", "b\n").commit("base");
  t.set_identity();
  t.write("a.txt", "A\n").write("b.txt", "B\n").git({"add", "a.txt"});
  const testing_support::MessageEditor editor("change a");

  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  ASSERT_TRUE(run.state.commit_view);
  testing_support::FakePrograms programs(testing_support::FakePrograms::BeforeSystem);
  programs.add("git", "[ \"$2\" = status ] && echo listed >> \"$LOG\"\nexec git \"$@\"");
  run.pass(key(U'c'));
  run.settle();
  ASSERT_EQ(run.status(), "committed successfully - more changes available");
  EXPECT_EQ(t.git({"show", "HEAD:a.txt"}), "A\n");
  EXPECT_EQ(programs.log("git"), "listed\n");
  ASSERT_TRUE(run.state.commit_view);
  EXPECT_TRUE(run.state.commit_view->staged.empty());
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  EXPECT_EQ(programs.log("git"), "listed\n");
}

// The view of a rebase stopped on a conflict stays open when an outside
// change leaves nothing in it: only the user's keys continue or abort.
TEST(EventLoop, TheWatcherLeavesTheViewOfAStoppedRebaseOpen) {
  TempRepo t;
  t.write("f.txt", "base\n").commit("base");
  t.git({"checkout", "-q", "-b", "topic"});
  t.write("f.txt", "topic\n").commit("topic");
  t.git({"checkout", "-q", "main"});
  t.write("f.txt", "main\n").commit("main");
  t.git({"checkout", "-q", "topic"});
  ASSERT_FALSE(t.git_result({"rebase", "main"}).success());
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  ASSERT_TRUE(run.state.commit_view);
  run.state.rebase_in_progress = true;
  // Taking main's side in another terminal empties both lists.
  t.write("f.txt", "main\n").git({"add", "f.txt"});
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  ASSERT_TRUE(run.state.commit_view);
  EXPECT_TRUE(run.state.commit_view->unstaged.empty());
  EXPECT_TRUE(run.state.commit_view->staged.empty());
  EXPECT_TRUE(std::filesystem::exists(t.path() + "/.git/rebase-merge"));
}

TEST(EventLoop, KeepsTheSelectionOnScreen) {
  TempRepo t;
  t.line_of_commits(60);
  LoopSession run(open_repo(t), kScreen);  // 40 rows of log
  app::show_first_frame(run.loop);
  ASSERT_EQ(run.state.selected, 0u);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(run.pass(key(U'j')), Pass::Drew);
    EXPECT_EQ(run.state.selected, std::size_t(i + 1));
    EXPECT_EQ(run.state.scroll, run.state.selected < 40 ? 0u : run.state.selected - 39);
  }
  for (int i = 0; i < 45; ++i) {
    run.pass(key(U'k'));
    // Scrolls only once the selection leaves the top.
    EXPECT_EQ(run.state.scroll, std::min<std::size_t>(11, run.state.selected));
  }
  EXPECT_EQ(run.state.selected, 5u);
}

TEST(EventLoop, TinyTerminalThenResize) {
  TempRepo t;
  t.line_of_commits(10);
  LoopSession run(open_repo(t), {80, 3});  // no row for the log at all
  app::show_first_frame(run.loop);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run.pass(key(U'j')), Pass::Drew);
  EXPECT_EQ(run.state.selected, 5u);
  run.backend.set_size({80, 6});
  EXPECT_EQ(run.pass(tui::ResizeEvent{80, 6}), Pass::Drew);
  EXPECT_LE(run.state.scroll, 5u);
  EXPECT_GT(run.state.scroll + 3, 5u);
}

TEST(EventLoop, ShortLogKeepsItsScrollOnResize) {
  TempRepo t;
  t.line_of_commits(5);
  LoopSession run(open_repo(t), kScreen);
  run.state.scroll = 3;  // a log shorter than the screen is left alone
  EXPECT_EQ(run.pass(tui::OtherEvent{}), Pass::Drew);
  EXPECT_EQ(run.state.scroll, 3u);
}

TEST(EventLoop, QuietPassDrawsNothing) {
  TempRepo t;
  t.line_of_commits(3);
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  run.backend.clear_output();
  EXPECT_EQ(run.pass(), Pass::Idle);
  EXPECT_EQ(run.pass(tui::ResizeEvent{100, 43}), Pass::Drew);
  EXPECT_EQ(run.pass(KeyEvent::key(KeyCode::Left)), Pass::Drew);
}

TEST(EventLoop, QuitEndsWithStatusZero) {
  TempRepo t;
  t.line_of_commits(3);
  LoopSession run(open_repo(t), kScreen);
  run.events.push(key(U'j'));
  run.events.push(key(U'q'));
  run.events.push(key(U'j'));
  app::show_first_frame(run.loop);
  EXPECT_EQ(app::run_event_loop(run.loop), 0);
  EXPECT_EQ(run.events.pending(), 1u);  // nothing after the quit is read
  EXPECT_EQ(run.state.selected, 1u);
}

TEST(EventLoop, KeysActOnTheLogShownWhileALoadRuns) {
  TempRepo t;
  t.line_of_commits(3);
  LoopSession run(open_repo(t), kScreen);
  ASSERT_EQ(run.repo.commits.size(), 3u);
  t.line_of_commits(5);  // two more on top, from outside
  run.watcher_sender.send(watcher::Message{});
  // The message starts a load and the key of the same pass is answered at
  // once, on the three commits on screen.
  EXPECT_EQ(run.pass(key(U'j')), Pass::Drew);
  EXPECT_TRUE(run.loop.loader.busy());
  EXPECT_EQ(run.repo.commits.size(), 3u);
  EXPECT_EQ(run.state.selected, 1u);  // commit 2
  EXPECT_EQ(run.pass(key(U'j')), Pass::Drew);
  run.settle();
  // The new model came in at the start of a later pass, the selection on
  // the commit it was on, whether the second j came before or after it.
  ASSERT_EQ(run.repo.commits.size(), 5u);
  EXPECT_EQ(run.state.selected, 4u);
  EXPECT_EQ(run.repo.commits[4].summary, "commit 1");
}

TEST(EventLoop, EveryWatcherMessageIsLoaded) {
  TempRepo t;
  t.commit("first");
  LoopSession run(open_repo(t), kScreen);
  t.commit("second");
  run.watcher_sender.send(watcher::Message{});
  run.watcher_sender.send(watcher::Message{});
  EXPECT_EQ(run.pass(), Pass::Drew);
  EXPECT_EQ(run.pass(), Pass::Drew);  // the second message, while the first load runs
  run.settle();
  EXPECT_EQ(run.repo.commits.size(), 2u);
  t.commit("third");
  run.watcher_sender.send(watcher::Message{});
  EXPECT_EQ(run.pass(), Pass::Drew);
  run.settle();
  EXPECT_EQ(run.repo.commits.size(), 3u);
  EXPECT_EQ(run.pass(), Pass::Idle);
}

TEST(EventLoop, ACommitMadeDuringALoadIsLoadedAfterIt) {
  TempRepo t;
  t.commit("first");
  LoopSession run(open_repo(t), kScreen);
  t.commit("second");
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  ASSERT_TRUE(run.loop.loader.busy());
  t.commit("third");  // the load may or may not see it
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  ASSERT_EQ(run.repo.commits.size(), 3u);
  EXPECT_EQ(run.repo.commits[0].summary, "third");
}

TEST(EventLoop, WatcherThatEndedIsLikeSilence) {
  TempRepo t;
  t.commit("first");
  LoopSession run(open_repo(t), kScreen);
  run.watcher_sender = utils::Sender<watcher::Message>();  // the thread's end released
  EXPECT_EQ(run.pass(), Pass::Idle);
  EXPECT_EQ(run.pass(), Pass::Idle);
}

// The watcher's last word, when it can watch no more, is shown once; the
// program goes on without reloading by itself.
TEST(EventLoop, AWatcherThatStopsSaysWhyOnce) {
  TempRepo t;
  t.commit("first");
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  const std::string why = "Failed to watch .git directory: inotify watch limit reached";
  run.watcher_sender.send(watcher::Message{why});
  run.watcher_sender = utils::Sender<watcher::Message>();  // the thread ends with it
  EXPECT_EQ(run.pass(), Pass::Drew);
  ASSERT_TRUE(run.state.status_message);
  EXPECT_EQ(run.state.status_message->text, why);
  EXPECT_NE(testing_support::screen_text(run.terminal.last_frame()).find(why), std::string::npos);
  EXPECT_FALSE(run.loop.loader.busy());
  EXPECT_EQ(run.pass(), Pass::Idle);
}

TEST(EventLoop, ABranchCreatedWhileALoadRunsIsKept) {
  TempRepo t;
  const std::string one = t.commit("one");
  LoopSession run(open_repo(t), kScreen);
  run.pass(key(U'b'));
  run.pass(key(U'x'));
  ASSERT_TRUE(run.state.creating_branch);
  t.commit("two");
  run.watcher_sender.send(watcher::Message{});
  // The load starts before the branch is made, in the same pass.
  run.pass(KeyEvent::key(KeyCode::Enter));
  ASSERT_TRUE(run.repo.branches.contains(repo::BranchName{"x"}));
  EXPECT_EQ(run.repo.branches.at(repo::BranchName{"x"}).hex(), one);  // the commit selected when Enter came
  run.settle();
  EXPECT_TRUE(run.repo.branches.contains(repo::BranchName{"x"}));
  ASSERT_EQ(run.repo.commits.size(), 2u);
  EXPECT_EQ(run.repo.commits[run.state.selected].id.hex(), one);
}

TEST(EventLoop, AReloadKeepsTheSelectionOnItsCommit) {
  TempRepo t;
  t.line_of_commits(60);                   // row r holds "commit 60-r"
  LoopSession run(open_repo(t), kScreen);  // 40 rows of log
  run.state.selected = 30;                 // commit 30, on screen row 20
  run.state.scroll = 10;
  t.line_of_commits(65);  // five more on top
  run.watcher_sender.send(watcher::Message{});
  run.pass();
  run.settle();
  ASSERT_EQ(run.repo.commits.size(), 65u);
  EXPECT_EQ(run.state.selected, 35u);
  EXPECT_EQ(run.repo.commits[35].summary, "commit 30");
  EXPECT_EQ(run.state.scroll, 15u);  // still on screen row 20
}

TEST(EventLoop, AReloadThatShortensTheLogKeepsTheSelectionInIt) {
  struct Case {
    const char* name;
    std::size_t selected, scroll;
    std::string reset_to;
    std::size_t want_selected;
    std::string want_summary;
  };
  const Case cases[] = {
      {"the selected commit stays", 58, 30, "HEAD~50", 8, "commit 2"},
      {"the selected commit goes", 1, 0, "HEAD~55", 1, "commit 4"},
      {"the selected row is past the new end", 55, 20, "HEAD~57", 2, "commit 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    t.line_of_commits(60);
    LoopSession run(open_repo(t), kScreen);
    run.state.selected = c.selected;
    run.state.scroll = c.scroll;
    t.git({"reset", "-q", "--soft", c.reset_to});
    run.watcher_sender.send(watcher::Message{});
    run.pass();
    run.settle();
    ASSERT_LT(run.repo.commits.size(), 40u);
    EXPECT_EQ(run.state.selected, c.want_selected);
    EXPECT_EQ(run.repo.commits.at(run.state.selected).summary, c.want_summary);
    EXPECT_EQ(run.state.scroll, 0u);  // the short log fills the screen from its top
    // The selected row is drawn.
    EXPECT_NE(selected_row(run.state, run.repo, {100, 43}).find(c.want_summary), std::string::npos);
  }
}

// Push and fetch share one rule; `task` picks which of the two a case uses.
template <class Result>
std::optional<state::Task<Result>>& task_of(state::State& s) {
  if constexpr (std::is_same_v<Result, state::PushResult>) {
    return s.push_task;
  } else {
    return s.fetch_task;
  }
}

template <class Result>
void check_worker_outcomes(const std::string& name) {
  SCOPED_TRACE(name);
  TempRepo t;
  t.commit("first");
  LoopSession run(open_repo(t), kScreen);
  auto& task = task_of<Result>(run.state);

  // Nothing yet: every pass counts a tick and redraws, without a key.
  auto [sender, receiver] = utils::make_channel<Result>();
  task = state::Task<Result>{std::move(receiver), 0};
  EXPECT_EQ(run.pass(), Pass::Drew);
  EXPECT_EQ(run.pass(), Pass::Drew);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->ticks, 2u);
  EXPECT_FALSE(run.state.status_message);

  // The result: shown, the task done, the log reloaded when it asks.
  t.commit("second");
  sender.send(Result{name + " done", true});
  EXPECT_EQ(run.pass(), Pass::Drew);
  EXPECT_FALSE(task);
  ASSERT_TRUE(run.state.status_message);
  EXPECT_EQ(run.state.status_message->text, name + " done");
  run.settle();
  EXPECT_EQ(run.repo.commits.size(), 2u);
  EXPECT_EQ(run.pass(), Pass::Idle);

  // A failure message leaves the log as it is.
  t.commit("third");
  task = state::Task<Result>{utils::spawn_worker<Result>(
                                 [name] {
                                   return Result{name + " went wrong", false};
                                 },
                                 tui::fatal),
                             0};
  while (task) run.pass();
  EXPECT_EQ(run.state.status_message->text, name + " went wrong");
  EXPECT_EQ(run.repo.commits.size(), 2u);

  // A worker that dies without a word.
  task = state::Task<Result>{
      utils::spawn_worker<Result>([]() -> Result { throw std::runtime_error("lost"); }, tui::fatal), 0};
  while (task) run.pass();
  EXPECT_EQ(run.state.status_message->text, name + " failed: thread died");
}

TEST(EventLoop, PushAndFetchOutcomes) {
  check_worker_outcomes<state::PushResult>("push");
  check_worker_outcomes<state::FetchResult>("fetch");
}

TEST(EventLoop, IncrementalSearchFromTheTop) {
  TempRepo t;
  t.line_of_commits(30);  // row r holds "commit 30-r"
  LoopSession run(open_repo(t), kScreen);
  run.state.selected = 20;
  run.state.scroll = 5;
  run.state.saved_selection = 20;
  run.state.saved_scroll = 5;
  run.state.searching = true;

  run.state.search_query = "commit 1";  // commits 19 to 10 and 1 match; the first from the top wins
  run.pass(KeyEvent::key(KeyCode::Left));
  EXPECT_EQ(run.state.selected, 11u);  // commit 19
  EXPECT_EQ(run.state.scroll, 5u);

  run.state.search_query = "no such commit";
  run.pass(KeyEvent::key(KeyCode::Left));
  EXPECT_EQ(run.state.selected, 20u);

  run.state.selected = 3;
  run.state.search_query.clear();
  run.state.scroll = 0;
  run.pass(KeyEvent::key(KeyCode::Left));
  EXPECT_EQ(run.state.selected, 20u);
  EXPECT_EQ(run.state.scroll, 5u);

  run.state.searching = false;  // the prompt closed: the selection is the user's
  run.state.selected = 3;
  run.pass(KeyEvent::key(KeyCode::Left));
  EXPECT_EQ(run.state.selected, 3u);
}

TEST(EventLoop, APasteTypesIntoThePromptAndRunsNoKey) {
  TempRepo t;
  t.line_of_commits(30);  // row r holds "commit 30-r"
  LoopSession run(open_repo(t), kScreen);

  // In the log: neither q nor the line feed does anything.
  EXPECT_EQ(run.pass(tui::PasteEvent{"q\rjj"}), Pass::Drew);
  EXPECT_EQ(run.state.selected, 0u);
  EXPECT_FALSE(run.state.searching);

  // In the search prompt: its first line is the query, searched as typed.
  run.pass(key(U'/'));
  ASSERT_TRUE(run.state.searching);
  EXPECT_EQ(run.pass(tui::PasteEvent{"commit 2\u202e5\rq"}), Pass::Drew);
  EXPECT_EQ(run.state.search_query, "commit 25");
  EXPECT_TRUE(run.state.searching);
  EXPECT_EQ(run.state.selected, 5u);
}

TEST(EventLoop, LimitGrowth) {
  struct Case {
    std::optional<std::uint64_t> from, to;
  };
  const Case cases[] = {{2000, 4000},
                        {4000, 8000},
                        {8000, 16000},
                        {16000, 32000},
                        {32000, 64000},
                        {64000, std::nullopt},
                        {49999, 99998},
                        {50000, std::nullopt},
                        {0, 0},
                        {1, 2},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from ? std::to_string(*c.from) : "none");
    EXPECT_EQ(app::grown_limit(c.from), c.to);
  }
}

TEST(EventLoop, LogGrowsAsTheSelectionNearsItsEnd) {
  TempRepo t;
  t.line_of_commits(5);
  LoopSession run(open_repo(t, 2), kScreen);
  ASSERT_TRUE(run.repo.has_more);
  run.pass(key(U'j'));  // row 1 of 2: well within 100 rows of the end
  EXPECT_EQ(run.repo.limit, 4u);
  run.settle();
  EXPECT_EQ(run.repo.commits.size(), 4u);
  EXPECT_EQ(run.state.selected, 1u);
  run.pass(key(U'j'));
  EXPECT_EQ(run.repo.limit, 8u);
  run.settle();
  EXPECT_EQ(run.repo.commits.size(), 5u);
  EXPECT_FALSE(run.repo.has_more);
  run.pass(key(U'j'));
  EXPECT_EQ(run.repo.limit, 8u);  // the whole log is loaded
}

TEST(EventLoop, LogFarFromItsEndDoesNotGrow) {
  TempRepo t;
  t.line_of_commits(120);
  LoopSession run(open_repo(t, 110), kScreen);
  run.pass(key(U'j'));  // 1 + 100 < 110
  EXPECT_EQ(run.repo.limit, 110u);
  for (int i = 0; i < 9; ++i) run.pass(key(U'j'));  // 10 + 100 reaches 110
  EXPECT_EQ(run.repo.limit, 220u);
  run.settle();
  EXPECT_EQ(run.repo.commits.size(), 120u);
}

TEST(EventLoop, LimitOfZeroStaysZero) {
  TempRepo t;
  t.line_of_commits(3);
  LoopSession run(open_repo(t, 0), kScreen);
  ASSERT_TRUE(run.repo.commits.empty());
  ASSERT_TRUE(run.repo.has_more);
  app::show_first_frame(run.loop);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run.pass(key(U'j')), Pass::Drew);
    EXPECT_EQ(run.repo.limit, 0u);
    EXPECT_TRUE(run.repo.commits.empty());
    EXPECT_EQ(state::selected_commit(run.state, run.repo), nullptr);
  }
}

}  // namespace

namespace {

TEST(EventLoop, PanelFactsAreAskedAgainAfterAReload) {
  TempRepo t;
  t.commit("first");
  LoopSession run(open_repo(t), kScreen);
  run.pass(key(U'?'));
  ASSERT_TRUE(run.state.panel_facts);
  EXPECT_FALSE(run.state.panel_facts->has_remote);
  t.git({"remote", "add", "origin", "https://github.com/u/p.git"});
  t.commit("second");
  run.watcher_sender.send(watcher::Message{});
  EXPECT_EQ(run.pass(), Pass::Drew);
  run.settle();
  ASSERT_EQ(run.repo.commits.size(), 2u);
  ASSERT_TRUE(run.state.panel_facts);
  EXPECT_TRUE(run.state.panel_facts->has_remote);
}

TEST(EventLoop, PanelFactsAreAskedAgainAfterTheProgramsOwnCommit) {
  TempRepo t;
  t.write("a.txt", "a\n").commit("base");
  t.set_identity();                               // for the library's commit
  t.write("a.txt", "b\n").git({"add", "a.txt"});  // committed, nothing is left
  const testing_support::MessageEditor editor("change a");

  LoopSession run(open_repo(t), kScreen);
  // Start-up learns that there are changes, and opens the staging view.
  app::show_first_frame(run.loop);
  run.pass(KeyEvent::key(KeyCode::Esc));
  // The "tab" key of the panel's last column, on the panel's first row.
  const auto stage_key = [&run] {
    const tui::Buffer& frame = run.terminal.last_frame();
    const int y = frame.area().height - 5;
    const int x = column_of(frame, y, "tab stage view");
    EXPECT_GE(x, 0) << frame.row_text(y);
    return x < 0 ? tui::Color::Reset : frame.at(x, y).fg;
  };
  run.pass(key(U'?'));
  EXPECT_EQ(stage_key(), tui::Color::White);
  run.pass(KeyEvent::key(KeyCode::Tab));
  ASSERT_TRUE(run.state.commit_view);
  run.pass_until([&] { return run.state.commit_view->loaded; });
  run.pass(key(U'c'));
  ASSERT_TRUE(run.state.status_message);
  ASSERT_EQ(run.state.status_message->text, "committed successfully");
  // The view closes once the lists, loaded behind the keys, tell nothing is
  // left; the frame drawn then, not a second later, tells the panel so.
  run.pass_until([&] { return !run.state.commit_view; });
  EXPECT_EQ(stage_key(), tui::Color::DarkGray);
}

TEST(EventLoop, FirstFrameIsColouredDownToTheLastRowOfATallTerminal) {
  TempRepo t;
  t.write("a.txt", "a\n").commit("base");
  std::string text;
  for (int i = 0; i < 400; ++i) text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  t.write("big.c", text);  // untracked: one hunk of 400 added lines
  const std::uint16_t height = 300;
  LoopSession run(open_repo(t), {100, height});
  app::show_first_frame(run.loop);
  ASSERT_TRUE(run.state.commit_view);
  const tui::Buffer& frame = run.terminal.last_frame();
  // The preview's inside runs from row 1 to the row above its bottom border,
  // 8 panel rows and the border from the bottom.
  for (int y : {1, 150, 250, height - 10}) {
    SCOPED_TRACE(y);
    const int x = column_of(frame, y, "int v");
    ASSERT_GE(x, 0) << frame.row_text(y);
    EXPECT_EQ(frame.at(x, y).fg.kind(), tui::Color::Kind::Rgb) << frame.at(x, y);
  }
}

}  // namespace

namespace {

// Back from a stop the screen holds the shell's text: the frame after is painted whole, from a
// cleared screen, though nothing in it changed.
TEST(EventLoop, ARedrawPaintsTheWholeFrameAgain) {
  TempRepo t;
  t.line_of_commits(3);
  LoopSession run(open_repo(t), kScreen);
  app::show_first_frame(run.loop);
  const std::string first = run.backend.output();
  run.backend.clear_output();
  EXPECT_EQ(run.pass(), Pass::Idle);
  EXPECT_EQ(run.backend.output(), "");

  EXPECT_EQ(run.pass(tui::RedrawEvent{}), Pass::Drew);
  const std::string again = run.backend.output();
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos) << "the screen was not cleared";
  EXPECT_EQ(again, first) << "not the whole frame";
  EXPECT_EQ(run.state.selected, 0u) << "a redraw is no key";
}

}  // namespace

namespace {

// Keys as the terminal gives them: characters, and "<enter>" and "<tab>".
std::vector<tui::Event> typed(std::string_view text) {
  std::vector<tui::Event> out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with("<enter>")) {
      out.push_back(KeyEvent::key(KeyCode::Enter));
      i += 7;
    } else if (text.substr(i).starts_with("<tab>")) {
      out.push_back(KeyEvent::key(KeyCode::Tab));
      i += 5;
    } else {
      out.push_back(key(static_cast<unsigned char>(text[i++])));
    }
  }
  return out;
}

// "commit 1" to "commit 5" on main, a file each.
void five_commits(TempRepo& t) {
  for (int i = 1; i <= 5; ++i)
    t.write("f" + std::to_string(i) + ".txt", std::to_string(i) + "\n").commit("commit " + std::to_string(i));
}

struct OwnCommand {
  const char* name;
  std::function<void(TempRepo&)> setup;
  std::string select;  // the summary of the commit selected first
  std::string keys;
  std::string status;  // what the status bar says at once (its start)
  std::string selected_after;
};

// The program's own commands change history or HEAD; the log they show
// afterwards is loaded behind the keys, as the watcher's are: the command's
// word shows at once over the log as it was, and once the new log is in the
// selection is on the commit it was on (or its row, where that commit is
// gone), but after a rebase on the rebased branch's new tip.
TEST(EventLoop, TheProgramsOwnCommandsReloadBehindTheKeysAndKeepTheSelection) {
  testing_support::ProgramGitEnv git_env;
  testing_support::TempDir bin;
  const std::string editor = bin.path() + "/editor";
  testing_support::write_file(editor, "#!/bin/sh\nprintf 'made here\\n' > \"$1\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  testing_support::EnvGuard editor_value{{"EDITOR", editor}};

  const OwnCommand cases[] = {
      {"a commit in the staging view",
       [](TempRepo& t) {
         five_commits(t);
         t.write("f1.txt", "changed\n").git({"add", "f1.txt"});
       },
       "commit 3", "<tab>c", "committed successfully", "commit 3"},
      {"an amend: the commit selected is gone, its row stays", [](TempRepo& t) { five_commits(t); },
       "commit 5", "ac", "amended successfully", "made here"},
      {"a revert", [](TempRepo& t) { five_commits(t); }, "commit 3", "R<enter>", "reverted ", "commit 3"},
      {"a move that drops commits from the log",
       [](TempRepo& t) {
         five_commits(t);
         t.git({"checkout", "-q", "-b", "side", "HEAD~2"});
         t.write("s1.txt", "s\n").commit("side 1");
         t.write("s2.txt", "s\n").commit("side 2");
         t.git({"checkout", "-q", "main"});
       },
       "side 2", "mjjjjj<enter>y", "moved side to ", "commit 2"},
      {"a checkout that leaves a commit no branch holds",
       [](TempRepo& t) {
         five_commits(t);
         t.git({"checkout", "-q", "--detach"});
         t.write("loose.txt", "l\n").commit("loose");
       },
       "commit 3", "c", "checked out ", "commit 3"},
      {"a rebase: the branch's new tip",
       [](TempRepo& t) {
         five_commits(t);
         t.git({"checkout", "-q", "-b", "topic", "HEAD~2"});
         t.write("t.txt", "t\n").commit("topic work");
         t.git({"checkout", "-q", "-b", "late", "main"});
         t.write("l.txt", "l\n").commit("late work");
         t.git({"checkout", "-q", "main"});
       },
       "topic work", "rmain<enter>", "rebased topic onto main", "topic work"},
  };
  for (const OwnCommand& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    t.set_identity();
    c.setup(t);
    LoopSession run(open_repo(t), kScreen);
    app::show_first_frame(run.loop);
    run.state.commit_view.reset();
    const auto row = std::ranges::find(run.repo.commits, c.select, &repo::Commit::summary);
    ASSERT_NE(row, run.repo.commits.end());
    run.state.selected = static_cast<std::size_t>(row - run.repo.commits.begin());
    const std::vector<std::string> before = testing_support::summaries(run.repo);

    // Each key once the view it opened shows its lists, as a user types.
    for (const tui::Event& e : typed(c.keys)) {
      run.pass(e);
      run.pass_until([&] { return !run.state.commit_view || run.state.commit_view->loaded; });
    }
    ASSERT_TRUE(run.state.status_message);
    EXPECT_TRUE(run.state.status_message->text.starts_with(c.status)) << run.state.status_message->text;
    EXPECT_NE(testing_support::screen_text(run.terminal.last_frame()).find(c.status), std::string::npos);
    // Not yet loaded: the keys go on with the log shown.
    EXPECT_TRUE(run.loop.loader.busy());
    EXPECT_EQ(testing_support::summaries(run.repo), before);

    run.settle();
    EXPECT_NE(testing_support::summaries(run.repo), before);
    ASSERT_LT(run.state.selected, run.repo.commits.size());
    EXPECT_EQ(run.repo.commits[run.state.selected].summary, c.selected_after);
    if (std::string_view(c.name).starts_with("a rebase")) {
      EXPECT_EQ(run.repo.commits[run.state.selected].id.hex(), t.rev_parse("topic"));
    }
    EXPECT_NE(selected_row(run.state, run.repo, kScreen).find(c.selected_after), std::string::npos);
  }
}

}  // namespace

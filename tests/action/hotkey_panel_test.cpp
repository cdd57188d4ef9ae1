#include "action/hotkey_panel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "commit_view_fixture.hpp"
#include "log_fixture.hpp"
#include "support/fake_programs.hpp"

namespace {

using app_testing::memory_log;
using testing_support::Session;

TEST(HotkeyToggle, QuestionMarkShowsAndHidesThePanel) {
  Session s(memory_log(5));
  s.state.set_status("kept");
  ASSERT_FALSE(s.press("12?"));
  EXPECT_TRUE(s.state.show_hotkeys);
  EXPECT_TRUE(s.state.panel_facts.has_value());  // asked as it opens
  EXPECT_EQ(s.state.count_prefix, "");
  ASSERT_TRUE(s.state.status_message);
  EXPECT_EQ(s.state.status_message->text, "kept");

  ASSERT_FALSE(s.press("3?"));
  EXPECT_FALSE(s.state.show_hotkeys);
  EXPECT_FALSE(s.state.panel_facts.has_value());
  EXPECT_EQ(s.state.count_prefix, "");
  EXPECT_EQ(s.state.status_message->text, "kept");
  EXPECT_EQ(s.state.selected, 0u);
}

// Waits for the look under way to end and takes it; false when it never
// ended.
bool take_the_look(state::State& s, const repo::Repo& r, state::Clock::time_point now) {
  for (int i = 0; i < 2000 && s.changes.look; ++i) {
    (void)action::keep_panel_facts(s, r, now);
    if (s.changes.look) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !s.changes.look;
}

// Whether the work tree has changes is never looked for on the main thread
// while the panel is open: a look runs on another thread, and the panel
// shows what was last learnt until it ends.
TEST(HotkeyToggle, ChangesAreLookedForOffTheMainThread) {
  testing_support::TempRepo t;
  t.write("f", "x\n").commit("one");
  auto opened = repo::Repo::open(t.path(), 2000);
  ASSERT_TRUE(opened);
  state::State s = state::State::create(*opened);
  const auto t0 = state::Clock::time_point{} + std::chrono::hours(1);

  EXPECT_FALSE(action::keep_panel_facts(s, *opened, t0));  // hidden: nothing asked
  EXPECT_FALSE(s.panel_facts);
  EXPECT_FALSE(s.changes.look);

  // Nothing learnt yet: a look starts as the panel opens.
  action::toggle_hotkeys(s, *opened, t0);
  ASSERT_TRUE(s.panel_facts);
  EXPECT_FALSE(s.panel_facts->has_changes);
  ASSERT_TRUE(s.changes.look);
  ASSERT_TRUE(take_the_look(s, *opened, t0));
  EXPECT_EQ(s.changes.has_changes, false);

  // A change made meanwhile is not seen on the key that follows: the next
  // look tells it, once due, having asked git for the changes of the
  // repository the program opened.
  testing_support::FakePrograms programs(testing_support::FakePrograms::BeforeSystem);
  programs.add("git",
               "git \"$@\"\nstatus=$?\n[ \"$2\" = status ] && echo \"in $GIT_DIR: $status\" >> "
               "\"$LOG\"\nexit $status");
  t.write("new", "y\n");
  const auto later = t0 + std::chrono::seconds(1);
  EXPECT_FALSE(action::keep_panel_facts(s, *opened, later));
  EXPECT_FALSE(s.panel_facts->has_changes);
  ASSERT_TRUE(s.changes.look);
  for (int i = 0; i < 2000 && s.changes.look; ++i) {
    if (action::keep_panel_facts(s, *opened, later)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(s.panel_facts->has_changes);
  EXPECT_FALSE(s.changes.look);
  EXPECT_EQ(programs.log("git"), "in " + opened->git_dir + ": 0\n");
}

// The panel opens, and stays open, while a look for changes waits on git:
// the look runs on another thread and the panel shows what was last learnt
// until it ends. Here every git waits at a gate the test opens only once the
// panel is drawn (and at most five seconds), so a look made on the main
// thread would have ended before the keys returned.
TEST(HotkeyToggle, ALookForChangesNeverHoldsTheKeys) {
  testing_support::TempRepo t;
  t.write("f", "x\n").commit("one");
  auto opened = repo::Repo::open(t.path(), 2000);
  ASSERT_TRUE(opened);
  t.write("new", "y\n");
  testing_support::TempDir gate;
  const std::string open = gate.path() + "/open", ended = gate.path() + "/ended";
  testing_support::FakePrograms programs(testing_support::FakePrograms::BeforeSystem);
  programs.add("git", "i=0\nwhile [ ! -e '" + open +
                          "' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done\n" +
                          "git \"$@\"\nstatus=$?\ntouch '" + ended + "'\nexit $status");
  state::State s = state::State::create(*opened);
  const auto t0 = state::Clock::time_point{} + std::chrono::hours(1);

  action::toggle_hotkeys(s, *opened, t0);
  ASSERT_TRUE(s.panel_facts);
  EXPECT_FALSE(s.panel_facts->has_changes);
  ASSERT_TRUE(s.changes.look);
  for (int pass = 1; pass <= 3; ++pass)
    EXPECT_FALSE(action::keep_panel_facts(s, *opened, t0 + std::chrono::seconds(pass)));
  EXPECT_FALSE(std::filesystem::exists(ended)) << "git ended before the keys returned";
  EXPECT_TRUE(s.changes.look);

  testing_support::write_file(open, "");
  ASSERT_TRUE(take_the_look(s, *opened, t0 + std::chrono::seconds(4)));
  EXPECT_EQ(s.changes.has_changes, true);
  // At the moment it was learnt: no further look is due.
  (void)action::keep_panel_facts(s, *opened, t0 + std::chrono::seconds(4));
  EXPECT_TRUE(s.panel_facts->has_changes);
  EXPECT_FALSE(s.changes.look);
}

// A look answered first by a load of the lists is no longer wanted: the git
// it waits on ends with everything that git started, where it ran on.
TEST(HotkeyToggle, ALookNoLongerWantedEndsItsGit) {
  testing_support::TempRepo t;
  t.write("f", "x\n").commit("one");
  auto opened = repo::Repo::open(t.path(), 2000);
  ASSERT_TRUE(opened);
  testing_support::TempDir dir;
  const std::string pid_file = dir.path() + "/pid";
  testing_support::FakePrograms programs(testing_support::FakePrograms::BeforeSystem);
  programs.add("git", "sleep 1000 &\necho $! > '" + pid_file + ".tmp'\nmv '" + pid_file + ".tmp' '" +
                          pid_file + "'\nwait");
  state::State s = state::State::create(*opened);
  const auto t0 = state::Clock::time_point{} + std::chrono::hours(1);
  action::toggle_hotkeys(s, *opened, t0);
  ASSERT_TRUE(s.changes.look);
  for (int i = 0; i < 200 && !std::filesystem::exists(pid_file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(std::filesystem::exists(pid_file)) << "the look never ran git";
  const pid_t sleeper = std::stoi(testing_support::read_file(pid_file));

  action::note_changes(s, true, std::chrono::milliseconds(5), t0 + std::chrono::seconds(1));
  // Gone, or a zombie no one reaps (an orphan where nothing reaps them).
  const auto gone = [sleeper] {
    if (::kill(sleeper, 0) != 0) return true;
    const std::string stat = testing_support::read_file("/proc/" + std::to_string(sleeper) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  };
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = gone();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (!ended) ::kill(sleeper, SIGKILL);
  EXPECT_TRUE(ended) << "the look's git ran on";
  EXPECT_EQ(s.changes.has_changes, true);
}

// A load of the staging view's lists tells whether there are changes: what
// it found is shown at once, and no look is made for it.
TEST(HotkeyToggle, ALoadOfTheListsTellsWithoutALook) {
  app_testing::ViewRun r;
  r.t.write("a.txt", "a\n").commit("base");
  r.t.write("a.txt", "b\n");
  r.open();
  EXPECT_EQ(r.s->state.changes.has_changes, true);
  r.s->state.changes.has_changes.reset();
  r.press("S");
  EXPECT_EQ(r.s->state.changes.has_changes, true);
  r.t.git({"reset", "-q", "--hard"});
  action::refresh_commit_view(r.s->state, r.s->repo, 12);
  EXPECT_FALSE(r.s->state.commit_view);
  EXPECT_EQ(r.s->state.changes.has_changes, false);
  action::toggle_hotkeys(r.s->state, r.s->repo);
  ASSERT_TRUE(r.s->state.panel_facts);
  EXPECT_FALSE(r.s->state.panel_facts->has_changes);
  EXPECT_FALSE(r.s->state.changes.look);
}

}  // namespace

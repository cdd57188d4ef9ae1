// A command's git run that hangs (a hook, a filter), waited on by the real
// loop over a terminal in memory: the run is named once it has taken a
// second, q and Ctrl-c end it and what it started, and the program goes on
// or does what q does where the user is; the keys typed meanwhile act after
// it, in order.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "main/event_loop.hpp"
#include "support/fake_programs.hpp"
#include "support/loop_session.hpp"
#include "support/processes.hpp"
#include "support/repositories.hpp"
#include "support/screen.hpp"
#include "support/temp_repo.hpp"

namespace {

using app::Pass;
using testing_support::open_repo;
using testing_support::process_ends;
using testing_support::run_forever;
using testing_support::TempDir;
using testing_support::TempRepo;
using testing_support::written_pid;
using tui::KeyEvent;

// Keys handed out in turn, each once what it waits for holds (at the latest
// after half a minute, the wait then reported); quiet polls meanwhile.
class KeysWhen final : public tui::EventSource {
 public:
  void add(
      tui::Event event, std::function<bool()> when = [] { return true; }) {
    keys_.push_back({std::move(event), std::move(when)});
  }
  std::expected<std::optional<tui::Event>, std::string> poll_event(std::chrono::milliseconds) override {
    if (keys_.empty()) return std::optional<tui::Event>{};
    Key& next = keys_.front();
    if (!next.since) next.since = std::chrono::steady_clock::now();
    const bool waited_out = std::chrono::steady_clock::now() - *next.since > std::chrono::seconds(30);
    if (!next.when() && !waited_out) return std::optional<tui::Event>{};
    EXPECT_FALSE(waited_out) << "a key waited in vain";
    tui::Event event = std::move(next.event);
    keys_.pop_front();
    return std::optional<tui::Event>{std::move(event)};
  }
  bool empty() const { return keys_.empty(); }

 private:
  struct Key {
    tui::Event event;
    std::function<bool()> when;
    std::optional<std::chrono::steady_clock::time_point> since = std::nullopt;
  };
  std::deque<Key> keys_;
};

const tui::Event kCtrlC = KeyEvent::character(U'c', tui::KeyModifiers::CONTROL);
const tui::Event kQ = KeyEvent::character(U'q');

struct Session : testing_support::LoopSession {
  using LoopSession::LoopSession;
  ~Session() { waits.loader.wait(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  KeysWhen keys;
  app::Session waits{state, repo, terminal, keys, watcher};

  // Whether the screen last drawn shows the text.
  bool shows(std::string_view text) const {
    return testing_support::screen_text(terminal.last_frame()).find(text) != std::string::npos;
  }
  // Passes until every key is taken and has acted, or the program quits.
  Pass take_keys() {
    Pass pass = Pass::Idle;
    while ((!keys.empty() || !waits.typed_ahead.empty()) && pass != Pass::Quit)
      pass = app::run_pass(waits, std::chrono::milliseconds(0));
    return pass;
  }
};

struct KeyCase {
  const char* name;
  tui::Event key;
  bool quits;
};

const KeyCase kKeys[] = {
    {"Ctrl-c", kCtrlC, false},  // the run ends; the program goes on
    {"q", kQ, true},            // the run ends; then q quits from the log
};

// R on HEAD's commit, whose revert git commits through a hook that hangs.
TEST(RunWait, AKeyEndsAHangingRevertAndWhatItStarted) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    t.set_identity();
    t.write("a.txt", "one\n").commit("one");
    const std::string head = t.write("a.txt", "two\n").commit("two");
    TempDir hook;
    t.write(".git/hooks/prepare-commit-msg", "#!/bin/sh\n" + run_forever(hook.path()) + "\n");
    t.set_executable(".git/hooks/prepare-commit-msg", true);

    Session s(open_repo(t));
    app::show_first_frame(s.waits);
    s.keys.add(KeyEvent::character(U'R'));
    s.keys.add(KeyEvent::key(tui::KeyCode::Enter));
    // Typed while git runs: it moves the selection once the run has ended.
    s.keys.add(KeyEvent::character(U'j'), [&] { return std::filesystem::exists(hook.path() + "/child"); });
    s.keys.add(c.key, [&] { return s.shows("running git revert") && s.shows("ctrl-c → stop"); });
    EXPECT_EQ(s.take_keys(), c.quits ? Pass::Quit : Pass::Drew);

    EXPECT_TRUE(process_ends(written_pid(hook.path() + "/child")));
    EXPECT_TRUE(process_ends(written_pid(hook.path() + "/started")));
    EXPECT_EQ(t.rev_parse("HEAD"), head);
    EXPECT_FALSE(std::filesystem::exists(t.path() + "/.git/index.lock"));
    EXPECT_FALSE(s.state.waiting_on);
    EXPECT_FALSE(s.state.confirming_revert);
    EXPECT_EQ(s.state.selected, 1u);
    if (!c.quits) {
      EXPECT_EQ(s.status(), "revert stopped");
      EXPECT_FALSE(s.shows("running git revert"));
    }
  }
}

// A yes to D restores the file through git, whose smudge filter hangs: q
// ends the run and then closes the view, as q does there; the program goes
// on in the log.
TEST(RunWait, AKeyEndsAHangingDiscardAndTheViewTakesIt) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.name);
    TempRepo t;
    t.write(".gitattributes", "*.h filter=hang\n").write("a.h", "one\n").commit("one");
    TempDir filter;
    t.git({"config", "filter.hang.clean", "cat"});
    t.git({"config", "filter.hang.smudge", run_forever(filter.path())});
    t.write("a.h", "two\n");
    const std::string index_before = t.git({"ls-files", "-s"});

    Session s(open_repo(t));
    app::show_first_frame(s.waits);
    ASSERT_TRUE(s.state.commit_view);
    s.keys.add(KeyEvent::character(U'D'));
    s.keys.add(KeyEvent::character(U'y'));
    s.keys.add(c.key, [&] { return s.shows("running git checkout"); });
    EXPECT_EQ(s.take_keys(), Pass::Drew);

    EXPECT_TRUE(process_ends(written_pid(filter.path() + "/child")));
    EXPECT_TRUE(process_ends(written_pid(filter.path() + "/started")));
    EXPECT_EQ(t.git({"ls-files", "-s"}), index_before);
    EXPECT_FALSE(std::filesystem::exists(t.path() + "/.git/index.lock"));
    EXPECT_EQ(s.status(), "discard stopped");
    EXPECT_EQ(s.state.commit_view.has_value(), !c.quits);
  }
}

// y, whose clipboard program hangs after it has left a process keeping the
// selection: Ctrl-c ends the program alone, no other is tried, and the
// selection's keeper is the user's and stays.
TEST(RunWait, AHangingClipboardProgramEndsAloneItsSelectionKept) {
  TempRepo t;
  t.write("a.txt", "one\n").commit("one");
  Session s(open_repo(t));
  testing_support::FakePrograms programs;
  programs.add(
      "xclip",
      "cat > \"$LOG\"; sleep 1000 & echo $! > \"$LOG.kept\"; echo $$ > \"$LOG.pid\"; exec sleep 1000");
  programs.add_recorder("xsel", 0);
  app::show_first_frame(s.waits);
  s.keys.add(KeyEvent::character(U'y'));
  s.keys.add(kCtrlC, [&] { return s.shows("running the clipboard program"); });
  EXPECT_EQ(s.take_keys(), Pass::Drew);
  EXPECT_EQ(s.status(), "copy stopped");
  EXPECT_TRUE(process_ends(written_pid(programs.log_path("xclip") + ".pid")));
  const pid_t kept = written_pid(programs.log_path("xclip") + ".kept");
  EXPECT_FALSE(testing_support::process_over(kept));
  EXPECT_FALSE(programs.ran("xsel"));
  ::kill(kept, SIGKILL);
}

}  // namespace

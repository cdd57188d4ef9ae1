#pragma once
// A session whose passes are the real event loop's: scripted terminal
// events, a watcher channel the test sends on, and the loads and workers'
// results the loop takes.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "main/event_loop.hpp"
#include "support/session.hpp"
#include "utils/channel.hpp"
#include "watcher/watcher.hpp"

namespace testing_support {

struct LoopSession : Session {
  explicit LoopSession(repo::Repo r, tui::Size size = {80, 24}) : Session(std::move(r), size) {
    auto [tx, rx] = utils::make_channel<watcher::Message>();
    watcher_sender = std::move(tx);
    watcher = std::move(rx);
  }
  // A load left running when the test program ends would still hold the
  // library's objects, which the leak check then reports.
  ~LoopSession() { loop.loader.wait(); }
  LoopSession(const LoopSession&) = delete;
  LoopSession& operator=(const LoopSession&) = delete;

  app::Pass pass() { return app::run_pass(loop); }
  // One pass that takes this event.
  app::Pass pass(tui::Event e) {
    events.push(e);
    return pass();
  }
  // Passes until no load of the log runs or waits to be taken, and the
  // staging view has taken in what it loads and reads.
  void settle() {
    for (int i = 0; i < 100 && loop.loader.busy(); ++i) {
      loop.loader.wait();
      pass();
    }
    ASSERT_FALSE(loop.loader.busy());
    settle_staging();
  }

  // Passes until the condition holds, as the loop runs them while nothing
  // is typed.
  template <class Condition>
  void pass_until(Condition condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < give_up) {
      pass();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(condition()) << "the loop never got there";
  }

  // Passes until the push (fetch) is over, so that its result is the status
  // message and the log reloaded as the loop does it.
  template <class Result>
  void finish(std::optional<state::Task<Result>>& task) {
    ASSERT_TRUE(task);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (task && std::chrono::steady_clock::now() < give_up) {
      pass();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(task) << "the worker never reported";
    // The reload it asked for runs behind the loop; its model comes in at
    // the start of a pass.
    settle();
  }
  void finish_push() { finish(state.push_task); }
  void finish_fetch() { finish(state.fetch_task); }

  tui::ScriptedEvents events;
  utils::Sender<watcher::Message> watcher_sender;
  utils::Receiver<watcher::Message> watcher;
  app::Session loop{state, repo, terminal, events, watcher};
};

}  // namespace testing_support

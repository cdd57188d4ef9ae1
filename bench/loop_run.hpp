#pragma once
// The program's event loop over a repository in a terminal held in memory,
// for the benchmark programs that time keys as the loop runs them: scripted
// terminal events and a watcher channel the program sends on itself.

#include <utility>

#include "main/event_loop.hpp"
#include "repo/repo.hpp"
#include "state/state.hpp"
#include "tui/memory_backend.hpp"
#include "watcher/watcher.hpp"

namespace bench {

struct LoopRun {
  repo::Repo repo;
  state::State state;
  tui::MemoryBackend backend{tui::Size{200, 60}};
  tui::Terminal terminal{backend};
  tui::ScriptedEvents events;
  utils::Sender<watcher::Message> watcher_sender;
  utils::Receiver<watcher::Message> watcher;
  app::Session session{state, repo, terminal, events, watcher};

  explicit LoopRun(repo::Repo r) : repo(std::move(r)), state(state::State::create(repo)) {
    auto [tx, rx] = utils::make_channel<watcher::Message>();
    watcher_sender = std::move(tx);
    watcher = std::move(rx);
    backend.keep_output(false);
  }
};

}  // namespace bench

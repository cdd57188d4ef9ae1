#pragma once
// The interactive program's main loop: it takes what the watcher and the
// push and fetch workers sent (the watcher's news reloads the log and an
// open staging view), waits briefly for the terminal, turns keys into
// commands, keeps the selection on screen, loads more of the log as the
// selection nears its end, and redraws. A command that waits on git goes on
// reading the keys meanwhile: q and Ctrl-c end the run, and the keys but
// Ctrl-c act once it has ended.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "main/log_loader.hpp"
#include "repo/repo.hpp"
#include "state/state.hpp"
#include "tui/event.hpp"
#include "tui/terminal.hpp"
#include "utils/channel.hpp"
#include "watcher/watcher.hpp"

namespace app {

// How long one pass waits for the terminal; it bounds how late a message
// from another thread is taken.
inline constexpr std::chrono::milliseconds EVENT_WAIT{100};

// While a command waits on a git run: how often the keys are looked at, and
// how long the run goes unnamed in the status bar.
inline constexpr std::chrono::milliseconds RUN_KEY_LOOK{10};
inline constexpr std::chrono::seconds RUN_NAMED_AFTER{1};

// A branch whose tip, or a commit, the selection goes to once a load has
// shown it.
struct TipAfterLoad {
  std::string branch;
  std::uint64_t load = 0;                          // the loader's number of that load
  std::optional<repo::Oid> commit = std::nullopt;  // instead of the branch
};

// What one run works on; all of it but the loads of the log belongs to the
// caller.
struct Session {
  state::State& state;
  repo::Repo& repo;
  tui::Terminal& terminal;
  tui::EventSource& events;
  utils::Receiver<watcher::Message>& watcher;
  LogLoader loader = {};
  std::optional<TipAfterLoad> tip_after_load = std::nullopt;
  // Read while a command waited on git (q among them, which also ended the
  // run), or while the look for changes decided the first view, for the
  // passes after it.
  std::deque<tui::Event> typed_ahead = {};
};

// While the staging view waits on another thread, how long a pass waits for
// the terminal at most, so that the view's results are taken soon.
inline constexpr std::chrono::milliseconds STAGING_POLL{5};
// How long a key's own frame waits for what the key started on another
// thread (the lists loaded again after a change, the file that came into
// view read): what comes by then is shown at once; the rest of a frame's
// 16 ms is left for drawing it on a busy machine.
inline constexpr std::chrono::milliseconds KEY_SETTLE{8};
// How long the look for changes at start-up may take before the log is
// drawn behind it, saying what it waits for, and before q and Ctrl-c are
// looked for.
inline constexpr std::chrono::milliseconds FIRST_VIEW_PATIENCE{1000};
inline constexpr std::chrono::milliseconds FIRST_KEYS_WAIT{100};

enum class Pass {
  Idle,  // nothing happened, nothing drawn
  Drew,
  Quit,
};

// Opens the staging view when the work tree or the index has changes,
// centres the selection and draws the first frame, its diff coloured as far
// down as the terminal shows it. The look for changes runs on another
// thread: q and Ctrl-c quit meanwhile (Pass::Quit), and once it has taken
// FIRST_VIEW_PATIENCE the log is drawn saying what it waits for.
Pass show_first_frame(Session& session);

Pass run_pass(Session& session, std::chrono::milliseconds wait = EVENT_WAIT);

// Passes until the user quits; the exit status.
int run_event_loop(Session& session);

// The rules a pass applies after a key, on their own.

// While the search prompt is open: the first commit from the top that
// matches the query, or back to where the prompt was opened.
void incremental_search(state::State& state, const repo::Repo& repo);

// The limit after the next growth: doubled below 50,000, then none at all.
std::optional<std::uint64_t> grown_limit(std::optional<std::uint64_t> limit);

// When the log was cut and the selection is within 100 rows of its end,
// raises the limit and asks for a load at it; while a load is under way,
// once that load's model has been taken. True when it asked.
bool grow_log_near_end(const state::State& state, repo::Repo& repo, LogLoader& loader);

}  // namespace app

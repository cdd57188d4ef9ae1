#pragma once
// Notices changes made to the repository behind the program's back: a
// thread watches the .git directory and, once a burst of changes has been
// quiet for a while, sends one message. Reads cause nothing, so the reload a
// message leads to does not lead to another.

#include <chrono>
#include <optional>
#include <string>

#include "utils/channel.hpp"

namespace watcher {

inline constexpr std::chrono::milliseconds QUIET_PERIOD{500};
// The longest a change waits for that quiet: a stream of changes, such as a
// script committing every 100 ms, is followed as it goes.
inline constexpr std::chrono::milliseconds LONGEST_WAIT{2000};

// What the thread sends.
struct Message {
  // Absent: the repository changed. Otherwise why the thread stopped
  // watching, for the status bar; nothing follows it.
  std::optional<std::string> failure;
};

// Starts the thread on the repository's git directory and the common one it
// shares references and objects with (a linked work tree's; the same
// directory otherwise), and returns at once. Where there is no such
// directory the thread ends quietly; a failure to watch one that is there
// (the system's limit of inotify watches reached, say) is sent first. Once
// the thread has ended the receiver reports its sender gone; the program
// runs on without reloading by itself.
utils::Receiver<Message> watch_git_dir(const std::string& git_dir, const std::string& common_dir);

// ---- When a burst of changes is told of (watcher.cpp) ----

// A burst of changes: its message is due once QUIET_PERIOD has passed
// without a change, but no later than LONGEST_WAIT after its first change.
class Burst {
 public:
  using Clock = std::chrono::steady_clock;

  void change(Clock::time_point at);
  // Nothing while no change waits to be told of.
  std::optional<Clock::time_point> due() const;
  // The message went out: the next change starts a new burst.
  void sent() { waiting_ = false; }

 private:
  bool waiting_ = false;
  Clock::time_point first_{};
  Clock::time_point last_{};
};

// What the status bar says when the directory cannot be watched, for an
// errno of inotify's.
std::string watch_failure(int errnum);

}  // namespace watcher

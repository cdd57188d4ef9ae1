#pragma once
// The one way this program starts a child whose output it captures.

#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace utils {

// How long a child asked to end has to end on its own, with everything it
// started, before what is left of them is killed.
inline constexpr std::chrono::milliseconds STOP_GRACE{500};

struct ProcessOptions {
  std::string cwd;                   // empty: the program's own directory
  std::optional<std::string> input;  // standard input; absent gives /dev/null
  std::vector<std::pair<std::string, std::string>> set_env;
  std::vector<std::string> unset_env;
  bool new_session = true;  // no controlling terminal for the child
  // The child gets this process's standard input, output and error (the
  // terminal) and stays in its session; nothing is captured. While it runs,
  // interrupt and quit keys reach only the child, as with system().
  bool inherit_terminal = false;
  // Standard output and error go to /dev/null and only the child itself is
  // waited for, and ended. A child that leaves a background process behind
  // (a clipboard program keeping its selection) would otherwise hold the
  // pipes open for as long as that process lives, and that process is the
  // user's, not a part of the run.
  bool discard_output = false;
  // Another thread's way to end the run: the child's process group (the
  // child alone when it is not in a session of its own, or its output is
  // discarded) is interrupted as Ctrl-c in a terminal interrupts a command
  // and whatever it started (a hook, a filter), and what is left of it after
  // STOP_GRACE is killed. A run asked to stop before it starts starts
  // nothing. Not for a child on the terminal, which has the keys itself.
  std::stop_token stop;
};

struct ProcessResult {
  std::optional<int> exit_code;  // absent when a signal ended the child
  int signal = 0;
  bool stopped = false;  // the stop request ended it (or kept it from starting)
  std::string out;
  std::string err;

  bool success() const { return exit_code == 0; }
};

// Runs argv[0] (looked up on PATH) with the arguments as given, never through
// a shell, and waits for it. Standard output and error are read together so
// neither pipe can fill up and stall the child. Fails only when the child
// cannot be started (or, once ended by end_running_children, be waited
// for), with the system's error text.
std::expected<ProcessResult, std::string> run_process(const std::vector<std::string>& argv,
                                                      const ProcessOptions& options = {});

// Starts argv[0] as run_process does, with standard input, output and error
// on /dev/null (input and inherit_terminal are not used), and returns its
// process id at once. The caller must reap it with wait_process.
std::expected<int, std::string> start_process(const std::vector<std::string>& argv,
                                              const ProcessOptions& options = {});

// Waits for a child that start_process started; nothing is captured.
std::expected<ProcessResult, std::string> wait_process(int pid);

// Ends every child of run_process still running, for a program that ends
// (it quits, a signal or a failure ends it): each is interrupted as a stop
// request interrupts it (a child on the terminal is hung up, as a closed
// terminal would), and whatever of them is left after STOP_GRACE is killed.
// A child of start_process is not ended: it was never waited on. Returns
// once they are gone or killed. From then on, a child run_process starts
// is killed at once: the program is ending. Async-signal-safe, for the
// handlers of the signals that end the program; safe on any thread, while
// runs go on.
void end_running_children() noexcept;

}  // namespace utils

#pragma once
// How a key's command waits on work that runs git (a revert, a rebase, a
// checkout or a discard through git, a commit with hooks, a file staged
// through its filter): never without a way out. The work runs on another
// thread and is handed a stop token, which ends its git run, and what git
// started, as Ctrl-c ends them in a shell.

#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <type_traits>
#include <utility>

namespace action {

class RunWait {
 public:
  virtual ~RunWait() = default;

  // Runs `work`, handing it the stop token, and returns once it has ended;
  // true when the user asked it to stop, whatever it came to then. What the
  // user has meanwhile is the implementation's: the event loop's reads the
  // keys (q and Ctrl-c ask the run to stop, and q then does what it does
  // where the user is) and names the run in the status bar once it has
  // taken a second. `name` is the command as the user would type it
  // ("git revert").
  virtual bool run(std::string_view name, const std::function<void(std::stop_token)>& work) = 0;
};

// Runs the work where it is called, with no key read meanwhile and so no
// way out: only for callers without a terminal (a benchmark, a test of one
// key's work).
class RunInPlace final : public RunWait {
 public:
  bool run(std::string_view, const std::function<void(std::stop_token)>& work) override {
    work({});
    return false;
  }
};

// What the work came to, and whether the user asked it to stop.
template <class Result>
struct Waited {
  Result result;
  bool stopped = false;
};

// The work's result through the wait.
template <class Work>
auto wait_for(RunWait& wait, std::string_view name, Work&& work)
    -> Waited<std::invoke_result_t<Work&, std::stop_token>> {
  using Result = std::invoke_result_t<Work&, std::stop_token>;
  std::optional<Result> result;
  const bool stopped = wait.run(name, [&](std::stop_token stop) { result.emplace(work(std::move(stop))); });
  return Waited<Result>{std::move(*result), stopped};
}

}  // namespace action

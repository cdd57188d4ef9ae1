/*
 * Moves to the neighbouring tmux pane by running select-pane with the flag for the direction, Up
 * when none of the others matches; outside tmux nothing runs.
 */
#include "action/tmux.hpp"

#include <cstdlib>

#include "utils/process.hpp"

namespace action {

void select_tmux_pane(PaneDirection direction, std::stop_token stop) {
  if (std::getenv("TMUX") == nullptr) return;
  const char* flag = direction == PaneDirection::Left    ? "-L"
                     : direction == PaneDirection::Right ? "-R"
                     : direction == PaneDirection::Down  ? "-D"
                                                         : "-U";
  utils::ProcessOptions options;
  options.stop = std::move(stop);
  (void)utils::run_process({"tmux", "select-pane", flag}, options);
}

}  // namespace action

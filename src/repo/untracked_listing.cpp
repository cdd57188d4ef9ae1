/*
 * Runs git's untracked listing and walks its NUL-separated output, giving each path that
 * is_listed_name accepts to a callback that may stop early: one caller keeps every path, the other
 * stops at the first.
 */
#include "repo/untracked_listing.hpp"

#include <string_view>

#include "repo/change_rules.hpp"
#include "repo/git_cli.hpp"

namespace repo {

namespace {

// Calls `take` with each listed path that may be listed, until it says stop;
// false when git cannot tell.
template <class Take>
bool each_untracked_path(const GitPlace& place, Take take) {
  auto out = run_git_output(untracked_listing_command(), place);
  if (!out) return false;
  std::string_view rest = *out;
  while (!rest.empty()) {
    const std::size_t nul = rest.find('\0');
    const std::string_view path = rest.substr(0, nul);
    // Output without a final NUL still yields its last path, and npos then empties rest.
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    if (is_listed_name(path) && !take(path)) break;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> git_untracked_paths(const GitPlace& place) {
  std::vector<std::string> paths;
  if (!each_untracked_path(place, [&](std::string_view path) {
        paths.emplace_back(path);
        return true;
      }))
    return std::nullopt;
  return paths;
}

std::optional<bool> git_lists_untracked(const GitPlace& place) {
  bool any = false;
  // Sets any and returns false, so the walk ends at the first listed path.
  if (!each_untracked_path(place, [&](std::string_view) { return !(any = true); })) return std::nullopt;
  return any;
}

}  // namespace repo

#pragma once
// Listing the untracked files through git. Internal to the repository layer.
//
// The library stats every untracked file twice as it lists it (once for its
// kind, once more to ask whether it is ignored), which in a tree of many
// untracked files costs several times git's whole status; git lists them
// from the directories' entries alone.

#include <optional>
#include <string>
#include <vector>

#include "repo/git_cli.hpp"

namespace repo {

// The untracked files of the work tree, not ignored, as `git status -uall`
// lists them, sorted by path bytes. Absent when git cannot tell.
std::optional<std::vector<std::string>> git_untracked_paths(const GitPlace& place);
// Whether that list holds any path.
std::optional<bool> git_lists_untracked(const GitPlace& place);

}  // namespace repo

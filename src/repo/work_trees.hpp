#pragma once
// The other work trees of a repository, as git lists them, and which of
// them holds a branch: a branch checked out in one work tree is refused in
// another, as git switch refuses it.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

struct git_repository;

namespace repo {

// The work tree other than this one that holds the branch (a full name,
// refs/heads/NAME), as git names it: its HEAD is on the branch, or, its
// HEAD detached, a rebase or a bisection of the branch is under way there.
// Searched as git searches: the main work tree first (unless the repository
// is bare), named by its git directory's real path less a final "/.git",
// then the linked ones, named as their gitdir files name them.
std::optional<std::string> work_tree_holding(git_repository* repo, std::string_view branch_ref);

// git's refusal to check the branch out here while another work tree holds
// it: "fatal: 'main' is already checked out at '/path'". Nothing is refused
// while HEAD here is on the branch already.
std::expected<void, std::string> refuse_if_held_elsewhere(git_repository* repo, std::string_view branch_ref);

}  // namespace repo

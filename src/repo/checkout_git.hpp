#pragma once
// Checkouts done by git itself, where the library would write the wrong
// files: a sparse checkout, whose patterns only git applies, and files
// behind an outside filter driver, whose smudge only git runs. They keep
// the library checkout's promises: refused with git's reason and nothing
// moved when local changes are in the way or a lock is held, and what a
// checkout that fails half-way wrote is put back. Internal to the
// repository layer.

#include <expected>
#include <optional>
#include <stop_token>
#include <string>

#include "repo/git_handle.hpp"

namespace repo {

// Whether a checkout to the commit must be done by git: the sparse checkout
// is on, or a file it writes has a filter driver (or its attributes
// change, where a driver is configured).
bool checkout_needs_git(git_repository* repo, git_commit* target);

// `git checkout BRANCH`, or `git checkout --detach ID` when no branch is
// given; the target is the commit either names. Ended by `stop`, git leaves
// what it leaves after Ctrl-c (HEAD where it was, the files it had written),
// and nothing is put back: a put-back would run the same filters again.
std::expected<void, std::string> checkout_with_git(git_repository* repo, git_commit* target,
                                                   const std::optional<std::string>& branch,
                                                   std::stop_token stop = {});

}  // namespace repo

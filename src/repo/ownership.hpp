#pragma once
// A repository another user owns opens where git opens it: git's
// safe.directory may be given where the library does not look for it (the
// files GIT_CONFIG_GLOBAL and GIT_CONFIG_SYSTEM name, the settings of git's
// command line), so git itself is asked.

#include <string>

namespace repo {

// Whether git, finding the repository at the path as a user's git does
// (from there, never from a directory above it), trusts it: its owner is
// the user, or git's safe.directory names it. False when git cannot be run.
bool git_trusts_repository(const std::string& path);

// Turns the library's own owner check off, for the rest of the process: once
// git has said it trusts the repository the program works on, the library
// must not refuse any of the times it opens it again.
void stop_library_owner_check();

}  // namespace repo

#pragma once
// git takes a file as unchanged when the size and whole seconds of its
// stat data match its index entry's, except when the entry's second is the
// index file's own second or later: such an entry is "racily clean", and git
// reads the file to know. The library compares nanoseconds instead, so an
// entry it takes as safe can be racy to git; once the index is written again
// with a later time, git would never read that file again and a change in
// it would be hidden. So before every write of the index, those entries
// whose file no longer holds their content are smudged as git's own writes
// smudge them: their recorded size set to 0, which git always takes as a
// change. Internal to the repository layer.

#include <cstdint>
#include <string>

#include "repo/git_handle.hpp"

namespace repo {

// ---- Racily clean entries (racy_entries.cpp) ----

// The whole second of the index file's modification time, taken when the
// index is read: the time git measures racy entries against. 0 when there
// is no index file: nothing was read, so nothing can be racy.
std::uint32_t index_file_second(const std::string& index_path);

// Smudges the entries of the index, read at index_second, that git would
// take as racily clean while their file in the repository's work tree no
// longer holds their content. Only entries modified in that second or later
// are looked at, and of those only the ones whose stat data git would
// trust; a file whose content cannot be told is smudged, which only costs
// git a read.
void smudge_racily_clean_entries(git_repository* repo, git_index* index, std::uint32_t index_second);

}  // namespace repo

#pragma once
// git takes an index entry whose file shows the recorded size and
// modification second as unchanged, except when that second is the index
// file's own second or later: such an entry is "racily clean", and git
// reads the file to know. git compares whole seconds, the library
// nanoseconds, so an entry the library finds safe can be racy to git; once
// the index is written again with a later time, git would never look at the
// file again. Before every write of the index, such entries whose file no
// longer holds their content are smudged as git smudges them, their
// recorded size set to 0, so that git keeps seeing the change. Internal to
// the repository layer.

#include <cstdint>
#include <string>

#include "repo/git_handle.hpp"

namespace repo {

// ---- Racily clean entries (racy_entries.cpp) ----

// The whole second of the index file's modification time, the time git
// measures racy entries against: taken when the index is read. 0 when there
// is no index file: nothing was read, so nothing can be racy.
std::uint32_t index_file_second(const std::string& index_path);

// Smudges the entries of the index, read at index_second, that git would
// take as racily clean while their file in the work tree of the repository
// no longer holds their content. Only entries modified in that second or
// later are looked at. A file whose content cannot be told is smudged: that
// only costs git a read.
void smudge_racily_clean_entries(git_repository* repo, git_index* index, std::uint32_t index_second);

}  // namespace repo

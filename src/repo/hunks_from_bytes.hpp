#pragma once
// The hunks a load of the lists gives one file, made from bytes a caller has
// already read: a write that must act only on what the view showed reads
// the file once, under the index lock, and asks whether the hunk it was
// given is still among these.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repo/line_endings.hpp"
#include "repo/repo.hpp"
#include "repo/worktree_write.hpp"

struct git_repository;
struct git_index;

namespace repo {

// An untracked file as the lists show it: one hunk of all its lines, added,
// their endings dropped. Nothing for what is not a regular file or a link,
// for a file past the lists' size limit, and for a binary file or one that
// is not UTF-8.
Repo::DiffHunks untracked_file_hunks(const WorktreeEntry& entry);

// The work-tree changes of a file the index holds (its stage-0 bytes and
// mode given) against the work-tree entry as read: a regular file is
// compared in the form git takes it in (line endings and the like
// converted), a link by its target, a missing entry as emptied; a file
// become a link, or a link become a file, as the old one's lines removed
// and the new one's added. A file its diff attribute makes binary has none.
std::vector<Hunk> worktree_hunks_from(git_repository* repo, const std::string& path,
                                      std::string_view index_bytes, unsigned index_mode,
                                      const WorktreeEntry& work);

// A regular file's bytes in the form the index takes them in (line endings
// and the like converted as the library's diff of the work tree converts
// them); as they are when no conversion applies or it fails.
std::string in_index_form(git_repository* repo, const std::string& path, std::string_view bytes);

// The work-tree hunks of a file the index holds, made here where the
// library's diff would take the work-tree copy in otherwise than git does
// (see worktree_hunks_from); absent for every other file, whose library
// diff is git's.
std::optional<Repo::DiffHunks> hunks_git_takes_otherwise(git_repository* repo, git_index* index,
                                                         const EolSettings& settings,
                                                         const std::string& path);

// The same bytes as git takes them in beside that index copy: as the
// library does, except for a text whose line endings are guessed at and
// whose index copy holds a CR but no CRLF git would keep, which git
// converts where the library keeps its CRLFs.
std::string in_git_index_form(git_repository* repo, const std::string& path, std::string_view bytes,
                              std::string_view index_bytes);

// Whether the hunk is one of them, exactly.
bool holds_hunk(const std::vector<Hunk>& hunks, const Hunk& hunk);

}  // namespace repo

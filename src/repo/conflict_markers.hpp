#pragma once
// Conflict blocks as git writes them into a file: "<<<<<<<", optionally
// "|||||||" and the base lines, "=======", ">>>>>>>". The staging view shows
// the sections; resolving one rewrites the file from the byte ranges.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "repo/diff.hpp"

struct git_repository;

namespace repo {

// The length of git's markers where no conflict-marker-size attribute
// says otherwise.
inline constexpr std::size_t kDefaultConflictMarkerSize = 7;

// The marker length git writes into the path and reads back: its
// conflict-marker-size attribute when that is a positive number, else the
// default.
std::size_t conflict_marker_size(git_repository* repo, const std::string& path);

// One complete block. Byte offsets index the text that was scanned; the
// ranges of the two sides hold their lines with the lines' own endings, so
// "text before begin + one side's bytes + text from end" replaces the block
// and leaves every other byte as it was.
struct ConflictBlock {
  ConflictSection section;
  std::size_t first_line = 0;  // index of the opening line
  std::size_t last_line = 0;   // index of the closing line
  std::size_t begin = 0;       // start of the opening line
  std::size_t end = 0;         // just past the closing line's ending
  std::size_t ours_begin = 0;
  std::size_t ours_end = 0;
  std::size_t theirs_begin = 0;
  std::size_t theirs_end = 0;
};

// The complete blocks of the text, in file order. A marker line is a run of
// exactly marker_size '<', '|', '=' or '>' followed by the end of the line
// or a space: a longer or shorter run is text (a recursive merge writes its
// inner merge's markers two longer, into the base section). "|||||||"
// counts only on the ours side; the base section of the three-way styles
// belongs to neither side. An opening line inside a block starts it afresh;
// a block never closed yields nothing.
std::vector<ConflictBlock> scan_conflict_blocks(std::string_view text,
                                                std::size_t marker_size = kDefaultConflictMarkerSize);

// The sections of scan_conflict_blocks alone.
std::vector<ConflictSection> parse_conflict_sections(std::string_view text,
                                                     std::size_t marker_size = kDefaultConflictMarkerSize);

}  // namespace repo

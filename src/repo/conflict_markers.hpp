#pragma once
// Conflict blocks as git writes them into a file: "<<<<<<<", optionally
// "|||||||" and the base lines, "=======", ">>>>>>>". The staging view shows
// the sections; resolving one rewrites the file from the byte ranges.

#include <cstddef>
#include <functional>
#include <optional>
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
  // Which lines are whose cannot be told: a side holds a line that is also
  // a marker (an underline of seven '='), and neither the order git writes
  // the markers in nor the stages settle it; or an opening line inside the
  // block, or a closing line after it, may have been its real bounds.
  bool ambiguous = false;
};

// The texts git recorded for a conflicted path: its index stages 1 (the
// base), 2 (ours) and 3 (theirs), a missing one empty. Every side git writes
// into a block is a run of its stage's own lines.
struct ConflictStages {
  std::string base;
  std::string ours;
  std::string theirs;
};

// Reads the stages when a block needs them; absent when there are none.
using StagesReader = std::function<std::optional<ConflictStages>()>;

// The stages of the path in the repository's index; absent when it holds
// none (the file was marked resolved) or they cannot be read.
std::optional<ConflictStages> conflict_stages(git_repository* repo, const std::string& path);

// The complete blocks of the text, in file order. A marker line is a run of
// exactly marker_size '<', '|', '=' or '>' followed by the end of the line
// or a space: a longer or shorter run is text (a recursive merge writes its
// inner merge's markers two longer, into the base section). A base marker
// ("|||||||") followed by a separator makes a block three-way: the base
// section belongs to neither side, and the separator is one after it. An
// opening line inside a block starts it afresh; a block never closed yields
// nothing. A block whose marker lines allow more than one reading is read
// the one way whose sides fit the stages (read_stages, asked at most once),
// and is marked ambiguous when no one way does (see ConflictBlock).
std::vector<ConflictBlock> scan_conflict_blocks(std::string_view text,
                                                std::size_t marker_size = kDefaultConflictMarkerSize,
                                                const StagesReader& read_stages = {});

// The sections of scan_conflict_blocks alone.
std::vector<ConflictSection> parse_conflict_sections(std::string_view text,
                                                     std::size_t marker_size = kDefaultConflictMarkerSize,
                                                     const StagesReader& read_stages = {});

}  // namespace repo

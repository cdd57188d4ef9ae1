#include "repo/conflict_markers.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "repo/file_lines.hpp"
#include "repo/git_handle.hpp"

namespace repo {
namespace {

// Past this many ways to read one block, none is tried against the stages.
constexpr std::size_t kMostReadings = 64;

std::size_t run_of(std::string_view line, char c) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == c) ++n;
  return n;
}

// A marker is a run of exactly the marker size ended by the end of the line
// or a space, as git writes one: "<<<<<<<<" text or an underline is not
// taken for a marker.
bool is_marker(std::string_view line, char c, std::size_t size) {
  return run_of(line, c) == size && (line.size() == size || line[size] == ' ');
}

// git reads the attribute as a C int: digits after an optional sign, the
// rest ignored.
std::optional<std::size_t> leading_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
  if (digits == 0 || error != std::errc() || end != text.data() + digits) return std::nullopt;
  return value > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(value)) : std::nullopt;
}

// Where a block's sides part: in the three-way styles at a base marker
// (the base then runs to the separator), else at the separator; a block
// without a separator is all ours.
struct Reading {
  std::optional<std::size_t> base;
  std::optional<std::size_t> separator;
};

// Every reading git's fixed order allows: ours, in the three-way styles a
// base marker and the base, then a separator and theirs. A base marker with
// a separator after it makes the block three-way, read at such a pair;
// otherwise any separator splits it. More than one reading means a side
// holds a line that is also a marker (an underline of seven '=', say).
std::vector<Reading> readings_of(const std::vector<FileLine>& lines, std::size_t open, std::size_t close,
                                 std::size_t size) {
  std::vector<std::size_t> bases, separators;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (is_marker(lines[i].text, '|', size))
      bases.push_back(i);
    else if (is_marker(lines[i].text, '=', size))
      separators.push_back(i);
  }
  // One past the most worth trying is enough to say there are too many.
  std::vector<Reading> readings;
  for (std::size_t b : bases) {
    for (auto s = std::upper_bound(separators.begin(), separators.end(), b);
         s != separators.end() && readings.size() <= kMostReadings; ++s)
      readings.push_back({b, *s});
    if (readings.size() > kMostReadings) break;
  }
  if (!readings.empty()) return readings;
  for (std::size_t s : separators) {
    if (readings.size() > kMostReadings) break;
    readings.push_back({std::nullopt, s});
  }
  if (readings.empty()) readings.push_back({});
  return readings;
}

std::vector<std::string_view> texts_of(const std::vector<FileLine>& lines, std::size_t from, std::size_t to) {
  std::vector<std::string_view> out;
  for (std::size_t i = from; i < to; ++i) out.push_back(lines[i].text);
  return out;
}

// Whether the lines stand together, in order, among the text's lines.
bool stand_together(const std::vector<std::string_view>& part, const std::vector<std::string_view>& whole) {
  return part.empty() || std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// The stages' lines, by the same line rule as the file's.
struct StageLines {
  std::vector<std::string_view> base, ours, theirs;
};

std::vector<std::string_view> line_texts(std::string_view text) {
  std::vector<std::string_view> out;
  for (const FileLine& line : split_file_lines(text)) out.push_back(line.text);
  return out;
}

// Whether the reading gives each side lines its stage holds together, as
// every side git writes into a block is a run of that side's own lines.
bool fits_stages(const std::vector<FileLine>& lines, std::size_t open, std::size_t close, const Reading& r,
                 const StageLines& stages) {
  const std::size_t ours_end = r.base ? *r.base : r.separator ? *r.separator : close;
  if (!stand_together(texts_of(lines, open + 1, ours_end), stages.ours)) return false;
  if (r.base && !stand_together(texts_of(lines, *r.base + 1, *r.separator), stages.base)) return false;
  return !r.separator || stand_together(texts_of(lines, *r.separator + 1, close), stages.theirs);
}

ConflictBlock read_block(const std::vector<FileLine>& lines, std::size_t open, std::size_t close,
                         const Reading& r) {
  ConflictBlock block;
  block.first_line = open;
  block.last_line = close;
  block.begin = lines[open].begin;
  block.end = lines[close].end;
  const std::size_t ours_end = r.base ? *r.base : r.separator ? *r.separator : close;
  block.ours_begin = lines[open].end;
  block.ours_end = lines[ours_end].begin;
  block.theirs_begin = r.separator ? lines[*r.separator].end : lines[close].begin;
  block.theirs_end = lines[close].begin;
  for (std::size_t i = open + 1; i < ours_end; ++i) block.section.ours.emplace_back(lines[i].text);
  if (r.separator)
    for (std::size_t i = *r.separator + 1; i < close; ++i) block.section.theirs.emplace_back(lines[i].text);
  return block;
}

// The block read the one way its markers allow, or the one way of those
// that fits the stages; otherwise read at the first and marked ambiguous.
ConflictBlock settle_block(const std::vector<FileLine>& lines, std::size_t open, std::size_t close,
                           std::size_t size, const StagesReader& read_stages,
                           std::optional<std::optional<ConflictStages>>& stages) {
  const std::vector<Reading> readings = readings_of(lines, open, close, size);
  if (readings.size() == 1) return read_block(lines, open, close, readings.front());
  if (!stages) stages = read_stages ? read_stages() : std::nullopt;
  std::optional<Reading> fitting;
  std::size_t fits = 0;
  if (*stages && readings.size() <= kMostReadings) {
    const StageLines stage_lines{line_texts((*stages)->base), line_texts((*stages)->ours),
                                 line_texts((*stages)->theirs)};
    for (const Reading& r : readings) {
      if (!fits_stages(lines, open, close, r, stage_lines)) continue;
      if (fits++ == 0) fitting = r;
    }
  }
  if (fits == 1) return read_block(lines, open, close, *fitting);
  ConflictBlock block = read_block(lines, open, close, readings.front());
  block.ambiguous = true;
  return block;
}

}  // namespace

std::size_t conflict_marker_size(git_repository* repo, const std::string& path) {
  const char* value = nullptr;
  if (git_attr_get(&value, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), "conflict-marker-size") != 0) {
    git_error_clear();
    return kDefaultConflictMarkerSize;
  }
  if (git_attr_value(value) != GIT_ATTR_VALUE_STRING) return kDefaultConflictMarkerSize;
  return leading_number(value).value_or(kDefaultConflictMarkerSize);
}

std::vector<ConflictBlock> scan_conflict_blocks(std::string_view text, std::size_t size,
                                                const StagesReader& read_stages) {
  std::vector<ConflictBlock> blocks;
  const auto lines = split_file_lines(text);
  // An opening line with no closing line further down can never be closed,
  // so it is text from the start: every line after it is then read once,
  // where entering such a block and reading on from its opening line again
  // at the end of the text would take time quadratic in the file's length.
  std::optional<std::size_t> last_closer;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (is_marker(lines[i].text, '>', size)) last_closer = i;
  // Read at the first block that needs them, at most once.
  std::optional<std::optional<ConflictStages>> stages;
  // A plain index beside a flag, where an optional index draws a false
  // warning of a read before it is set from g++ 12's optimiser.
  std::size_t open = 0;
  bool is_open = false;
  // The block now open started again at a later opening line: the earlier
  // one may have been its real start, with this one a line of our side.
  bool reopened = false;
  // A closing line after the last block and before any opening line: it may
  // have been that block's real end, the earlier one a line of a side.
  bool after_block = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FileLine& line = lines[i];
    if (is_marker(line.text, '<', size) && last_closer && *last_closer > i) {
      reopened = is_open;
      open = i;
      is_open = true;
      after_block = false;
      continue;
    }
    if (!is_marker(line.text, '>', size)) continue;
    if (!is_open) {
      if (after_block) blocks.back().ambiguous = true;
      continue;
    }
    blocks.push_back(settle_block(lines, open, i, size, read_stages, stages));
    blocks.back().ambiguous = blocks.back().ambiguous || reopened;
    is_open = false;
    reopened = false;
    after_block = true;
  }
  return blocks;
}

std::vector<ConflictSection> parse_conflict_sections(std::string_view text, std::size_t marker_size,
                                                     const StagesReader& read_stages) {
  std::vector<ConflictSection> sections;
  for (auto& block : scan_conflict_blocks(text, marker_size, read_stages))
    sections.push_back(std::move(block.section));
  return sections;
}

std::optional<ConflictStages> conflict_stages(git_repository* repo, const std::string& path) {
  git_index* index_raw = nullptr;
  if (git_repository_index(&index_raw, repo) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  const IndexPtr index(index_raw);
  const git_index_entry* entries[3] = {nullptr, nullptr, nullptr};
  if (git_index_conflict_get(&entries[0], &entries[1], &entries[2], index.get(), path.c_str()) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  ConflictStages stages;
  std::string* texts[3] = {&stages.base, &stages.ours, &stages.theirs};
  for (int i = 0; i < 3; ++i) {
    if (entries[i] == nullptr) continue;
    git_blob* blob_raw = nullptr;
    if (git_blob_lookup(&blob_raw, repo, &entries[i]->id) != 0) {
      git_error_clear();
      return std::nullopt;
    }
    const BlobPtr blob(blob_raw);
    texts[i]->assign(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<std::size_t>(git_blob_rawsize(blob.get())));
  }
  return stages;
}

}  // namespace repo

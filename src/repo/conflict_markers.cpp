#include "repo/conflict_markers.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "repo/file_lines.hpp"
#include "repo/git_handle.hpp"

namespace repo {
namespace {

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

enum class Side { Outside, Ours, Base, Theirs };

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

std::vector<ConflictBlock> scan_conflict_blocks(std::string_view text, std::size_t size) {
  std::vector<ConflictBlock> blocks;
  Side side = Side::Outside;
  ConflictBlock block;
  const auto lines = split_file_lines(text);
  // An opening line with no closing line further down can never be closed,
  // so it is text from the start: every line after it is then read once,
  // where entering such a block and reading on from its opening line again
  // at the end of the text would take time quadratic in the file's length.
  std::optional<std::size_t> last_closer;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (is_marker(lines[i].text, '>', size)) last_closer = i;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FileLine& line = lines[i];
    // The base section of a recursive merge holds the inner merge's own
    // (longer) markers; they belong to the base, dropped whole.
    if (side != Side::Base && is_marker(line.text, '<', size) && last_closer && *last_closer > i) {
      block = ConflictBlock{};
      block.first_line = i;
      block.begin = line.begin;
      block.ours_begin = block.ours_end = line.end;
      side = Side::Ours;
      continue;
    }
    if (side == Side::Outside) continue;
    if (is_marker(line.text, '>', size)) {
      if (side == Side::Ours) block.ours_end = line.begin;
      if (side != Side::Theirs) block.theirs_begin = line.begin;
      block.theirs_end = line.begin;
      block.last_line = i;
      block.end = line.end;
      blocks.push_back(std::move(block));
      block = ConflictBlock{};
      side = Side::Outside;
      continue;
    }
    switch (side) {
      case Side::Ours:
        if (is_marker(line.text, '|', size)) {
          block.ours_end = line.begin;
          side = Side::Base;
        } else if (is_marker(line.text, '=', size)) {
          block.ours_end = line.begin;
          block.theirs_begin = block.theirs_end = line.end;
          side = Side::Theirs;
        } else {
          block.section.ours.emplace_back(line.text);
        }
        break;
      case Side::Base:
        if (is_marker(line.text, '=', size)) {
          block.theirs_begin = block.theirs_end = line.end;
          side = Side::Theirs;
        }
        break;
      case Side::Theirs:
        // A second separator is the theirs side's own text: dropping it
        // would lose that line when theirs is taken.
        block.section.theirs.emplace_back(line.text);
        break;
      case Side::Outside:
        break;
    }
  }
  return blocks;
}

std::vector<ConflictSection> parse_conflict_sections(std::string_view text, std::size_t marker_size) {
  std::vector<ConflictSection> sections;
  for (auto& block : scan_conflict_blocks(text, marker_size)) sections.push_back(std::move(block.section));
  return sections;
}

}  // namespace repo

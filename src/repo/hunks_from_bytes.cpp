/*
 * Builds the hunks the lists show for one file from bytes the caller has already read, so that a
 * write can rebuild them under the index lock and check its hunk with holds_hunk.
 * worktree_hunks_from puts the work-tree bytes into index form through in_git_index_form, which
 * uses crlf_to_git where git_takes_otherwise says git converts differently from the library and
 * the library's filter list (in_index_form) otherwise, then diffs them against the index bytes
 * with patch_hunks. hunks_git_takes_otherwise follows that path only for paths whose line endings
 * are guessed at and where git's conversion differs, and it counts the added and removed lines.
 * untracked_file_hunks makes one all-added hunk without any diff.
 */
#include "repo/hunks_from_bytes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "repo/diff_lines.hpp"
#include "repo/file_lines.hpp"
#include "repo/git_handle.hpp"
#include "repo/line_endings.hpp"
#include "repo/status_diff.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

// Turns a zero-based index into a one-based line number, saturating instead of wrapping: index 0
// gives 1, and an index at or past the uint32 maximum gives the maximum rather than 0.
std::uint32_t line_number(std::size_t index) {
  return index < std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(index + 1)
                                                           : std::numeric_limits<std::uint32_t>::max();
}

// The hunks from one text to another, as the library's diff makes them.
std::vector<Hunk> patch_hunks(const std::string& path, std::string_view from, std::string_view to) {
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  git_patch* raw = nullptr;
  // Both sides carry the same path, so the patch reads as a change to one file; when the library
  // fails, its error is cleared and no hunks result.
  if (git_patch_from_buffers(&raw, from.data(), from.size(), path.c_str(), to.data(), to.size(), path.c_str(),
                             &options) != 0 ||
      raw == nullptr) {
    git_error_clear();
    return {};
  }
  PatchPtr patch(raw);
  std::size_t additions = 0, deletions = 0;
  std::vector<Hunk> hunks = read_patch_hunks(patch.get(), additions, deletions);
  // A hunk without lines is nothing the lists show.
  std::erase_if(hunks, [](const Hunk& h) { return h.lines.empty(); });
  return hunks;
}

// Whether the library's diff takes the path for binary whatever it holds:
// its diff attribute is unset (-diff, or the binary macro), or names a
// driver configured binary.
bool diffs_as_binary(git_repository* repo, const std::string& path) {
  const char* value = nullptr;
  // When the attribute cannot be read, the path counts as not binary and the text diff goes ahead.
  if (git_attr_get(&value, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), "diff") != 0) {
    git_error_clear();
    return false;
  }
  // Only an unset attribute or a driver name can make the path binary; a set or unspecified
  // attribute falls to the default.
  switch (git_attr_value(value)) {
    case GIT_ATTR_VALUE_FALSE:
      return true;
    case GIT_ATTR_VALUE_STRING:
      break;
    default:
      return false;
  }
  const ConfigPtr config = config_snapshot(repo);
  // The driver name forms the key, so "diff=foo" asks for diff.foo.binary; when there is no
  // configuration snapshot, the path is not binary.
  return config && config_true(config.get(), ("diff." + std::string(value) + ".binary").c_str());
}

}  // namespace

std::optional<Repo::DiffHunks> hunks_git_takes_otherwise(git_repository* repo, git_index* index,
                                                         const EolSettings& settings,
                                                         const std::string& path) {
  const git_index_entry* entry = git_index_get_bypath(index, path.c_str(), 0);
  const char* workdir = git_repository_workdir(repo);
  // Only a stage-0 entry that is a regular or executable blob is handled here; a link, a submodule
  // or a path with only conflict stages is left to the library.
  if (entry == nullptr || workdir == nullptr ||
      (entry->mode != GIT_FILEMODE_BLOB && entry->mode != GIT_FILEMODE_BLOB_EXECUTABLE))
    return std::nullopt;
  // Most files are not guessed at: their blob is left to the library.
  const CrlfAction action = crlf_action_of(repo, settings, path);
  // The settings come from the caller, so core.autocrlf and core.eol are read once for many paths.
  if (!is_guessed(action)) return std::nullopt;
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo, &entry->id) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  const BlobPtr blob(raw);
  const std::string_view index_bytes(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                     static_cast<std::size_t>(git_blob_rawsize(blob.get())));
  // The index copy is checked before anything else, so the work-tree file is read only when git's
  // conversion really differs.
  if (!git_takes_otherwise(action, index_bytes)) return std::nullopt;
  auto work = read_worktree_entry_at(workdir + path);
  // A work-tree entry that is missing or is no longer a regular file is left to the library.
  if (!work || work->kind != EntryKind::Regular) return std::nullopt;
  Repo::DiffHunks out;
  out.hunks = worktree_hunks_from(repo, path, index_bytes, entry->mode, *work);
  for (const Hunk& hunk : out.hunks) {
    for (const DiffLine& line : hunk.lines) {
      if (line.origin == '+') ++out.additions;
      if (line.origin == '-') ++out.deletions;
    }
  }
  return out;
}

std::string in_git_index_form(git_repository* repo, const std::string& path, std::string_view bytes,
                              std::string_view index_bytes) {
  // This overload reads core.autocrlf and core.eol again on each call.
  const CrlfAction action = crlf_action_of(repo, path);
  if (git_takes_otherwise(action, index_bytes)) return crlf_to_git(bytes, action);
  return in_index_form(repo, path, bytes);
}

std::string in_index_form(git_repository* repo, const std::string& path, std::string_view bytes) {
  git_filter_list* raw = nullptr;
  // GIT_FILTER_TO_ODB asks for the work-tree-to-index direction, and GIT_FILTER_ALLOW_UNSAFE keeps
  // a safecrlf violation from failing the conversion.
  if (git_filter_list_load(&raw, repo, nullptr, path.c_str(), GIT_FILTER_TO_ODB, GIT_FILTER_ALLOW_UNSAFE) !=
      0) {
    git_error_clear();
    return std::string(bytes);
  }
  FilterListPtr filters(raw);
  // A successful load with no list means no filter applies to the path.
  if (!filters) return std::string(bytes);
  GitBuf out;
  if (git_filter_list_apply_to_buffer(&out.buf, filters.get(), bytes.data(), bytes.size()) != 0) {
    git_error_clear();
    return std::string(bytes);
  }
  return std::string(out.view());
}

Repo::DiffHunks untracked_file_hunks(const WorktreeEntry& entry) {
  // A file past kUntrackedTextLimit, or any entry kind besides a regular file or a link, shows no
  // hunks.
  if (entry.too_large || entry.bytes.size() > kUntrackedTextLimit ||
      (entry.kind != EntryKind::Regular && entry.kind != EntryKind::Link))
    return {};
  const std::string& content = entry.bytes;
  // Only the first kBinaryProbeBytes are searched for a NUL, while UTF-8 validity is checked over
  // the whole content.
  const std::string_view probe = std::string_view(content).substr(0, kBinaryProbeBytes);
  if (probe.find('\0') != std::string_view::npos || !utils::is_valid_utf8(content)) return {};
  const auto lines = split_file_lines(content);
  // A file that splits into no lines gives no hunk and zero additions.
  if (lines.empty()) return {};
  Hunk hunk;
  hunk.lines.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DiffLine line;
    line.content = std::string(lines[i].text);
    line.new_lineno = line_number(i);
    line.origin = '+';
    hunk.lines.push_back(std::move(line));
  }
  // The last line is marked as missing its newline when the content does not end in LF.
  hunk.new_missing_newline = content.back() != '\n';
  Repo::DiffHunks out;
  out.additions = lines.size();
  out.hunks.push_back(std::move(hunk));
  return out;
}

std::vector<Hunk> worktree_hunks_from(git_repository* repo, const std::string& path,
                                      std::string_view index_bytes, unsigned index_mode,
                                      const WorktreeEntry& work) {
  // The attribute is checked before any bytes are converted, so a path its diff attribute makes
  // binary costs no conversion.
  if (diffs_as_binary(repo, path)) return {};
  std::string now;
  // For an entry that is neither a link nor a regular file, `now` stays empty, so the diff removes
  // every line of the index copy.
  if (work.kind == EntryKind::Link)
    now = work.bytes;
  else if (work.kind == EntryKind::Regular)
    now = in_git_index_form(repo, path, work.bytes, index_bytes);
  // The file-type bits of the index mode tell whether the index holds a link.
  const bool link_in_index = (index_mode & S_IFMT) == S_IFLNK;
  const bool type_changed =
      (work.kind == EntryKind::Link && !link_in_index) || (work.kind == EntryKind::Regular && link_in_index);
  // When the type has changed, for example a link in the index and a regular file in the work
  // tree, the result is the removal hunks of the link's target followed by the addition hunks of
  // the file's lines.
  if (!type_changed) return patch_hunks(path, index_bytes, now);
  std::vector<Hunk> hunks = patch_hunks(path, index_bytes, {});
  std::vector<Hunk> added = patch_hunks(path, {}, now);
  hunks.insert(hunks.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  return hunks;
}

bool holds_hunk(const std::vector<Hunk>& hunks, const Hunk& hunk) {
  // Equality on Hunk decides the match, so the hunk must be among them exactly.
  return std::ranges::find(hunks, hunk) != hunks.end();
}

}  // namespace repo

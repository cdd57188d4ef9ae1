#include "repo/change_rules.hpp"

#include <span>

#include "repo/filter_drivers.hpp"

namespace repo {

std::optional<std::string_view> change_path(const git_diff_delta& delta) {
  const char* p = delta.new_file.path ? delta.new_file.path : delta.old_file.path;
  if (p == nullptr || *p == '\0') return std::nullopt;
  return std::string_view(p);
}

bool is_change(const git_diff_delta& delta) {
  const bool kept = (delta.status != GIT_DELTA_ADDED && delta.old_file.mode != GIT_FILEMODE_COMMIT) ||
                    (delta.status != GIT_DELTA_DELETED && delta.new_file.mode != GIT_FILEMODE_COMMIT);
  return kept && change_path(delta).has_value();
}

bool lists_untracked_files(git_repository* repo) {
  const ConfigPtr config = config_snapshot(repo);
  const char* value = nullptr;
  if (!config || git_config_get_string(&value, config.get(), "status.showUntrackedFiles") != 0) {
    git_error_clear();
    return true;
  }
  return std::string_view(value) != "no";
}

bool skips_worktree(git_index* index, const char* path) {
  const git_index_entry* entry = git_index_get_bypath(index, path, 0);
  return entry != nullptr && (entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0;
}

WorktreeSide worktree_side(git_repository* repo, git_index* index, const FilterDrivers& drivers,
                           const char* path) {
  if (skips_worktree(index, path)) return WorktreeSide::Unchanged;
  if (drivers.driver_for(repo, path)) return WorktreeSide::AskGit;
  return WorktreeSide::Changed;
}

git_status_options change_status_options(bool untracked) {
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.flags = GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  if (untracked) options.flags |= GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  return options;
}

std::vector<std::string> status_listing_command(bool untracked) {
  return {"--no-optional-locks",
          "status",
          "--porcelain=v2",
          "-z",
          "--no-renames",
          "--ignore-submodules=all",
          untracked ? "--untracked-files=all" : "--untracked-files=no"};
}

namespace {

// The next space-separated field of a record.
std::optional<std::string_view> field(std::string_view& rest) {
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view out = rest.substr(0, space);
  rest.remove_prefix(space + 1);
  return out;
}

bool is_side(char c) {
  return c == '.' || c == 'M' || c == 'A' || c == 'D' || c == 'T' || c == 'R' || c == 'C';
}

// Whether every side the path has is a submodule: a mode of 160000 where it
// is there at all (a mode of 000000).
bool only_submodule(std::span<const std::string_view> modes) {
  bool any = false;
  for (std::string_view mode : modes) {
    if (mode == "000000") continue;
    if (mode != "160000") return false;
    any = true;
  }
  return any;
}

}  // namespace

std::optional<std::vector<ListedChange>> parse_status_listing(std::string_view listing) {
  std::vector<ListedChange> changes;
  while (!listing.empty()) {
    const std::size_t nul = listing.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    std::string_view record = listing.substr(0, nul);
    listing.remove_prefix(nul + 1);
    if (record.size() < 2 || record[1] != ' ') return std::nullopt;
    const char type = record[0];
    record.remove_prefix(2);
    if (type == '#' || type == '!') continue;
    if (type == '?') {
      if (is_listed_name(record)) changes.push_back({std::string(record), ListedChange::Kind::Untracked});
      continue;
    }
    // "1 XY sub mH mI mW hH hI path", "2 ... Xscore path" then the old path,
    // "u XY sub m1 m2 m3 mW h1 h2 h3 path".
    const std::size_t fields = type == '1' ? 7 : type == '2' ? 8 : type == 'u' ? 9 : 0;
    if (fields == 0) return std::nullopt;
    std::string_view parts[9];
    for (std::size_t i = 0; i < fields; ++i) {
      const auto got = field(record);
      if (!got) return std::nullopt;
      parts[i] = *got;
    }
    if (type == '2') {
      // The old path of a rename, which this listing never asks for.
      const std::size_t end = listing.find('\0');
      if (end == std::string_view::npos) return std::nullopt;
      listing.remove_prefix(end + 1);
    }
    const std::string_view xy = parts[0];
    if (xy.size() != 2 || !is_listed_name(record)) return std::nullopt;
    const std::size_t mode_count = type == 'u' ? 4 : 3;
    if (only_submodule(std::span<const std::string_view>(parts + 2, mode_count))) continue;
    ListedChange change{std::string(record)};
    if (type == 'u') {
      change.kind = ListedChange::Kind::Conflicted;
    } else {
      if (!is_side(xy[0]) || !is_side(xy[1])) return std::nullopt;
      change.staged = xy[0];
      change.worktree = xy[1];
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

std::optional<std::vector<ListedChange>> list_changes_with_git(const GitPlace& place, bool untracked,
                                                               std::stop_token stop) {
  auto out = run_git_output(status_listing_command(untracked), place, {}, stop);
  if (!out) return std::nullopt;
  return parse_status_listing(*out);
}

bool is_listed_name(std::string_view path) { return !path.empty(); }

}  // namespace repo

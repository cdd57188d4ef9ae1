#include "repo/racy_entries.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "repo/filter_drivers.hpp"
#include "utils/fd.hpp"

namespace repo {
namespace {

constexpr unsigned kLinkMode = 0120000;

bool is_file_mode(unsigned mode) { return mode == 0100644 || mode == 0100755; }

// What git compares of an entry's stat data with the file's before it
// takes the file as unchanged.
struct StatRules {
  bool trust_ctime = false;     // core.trustctime
  bool check_stat = false;      // core.checkStat: all but "minimal"
  bool trust_mode_bit = false;  // core.filemode
};

StatRules read_stat_rules(git_repository* repo) {
  ConfigPtr config = config_snapshot(repo);
  if (!config) return {};
  StatRules rules;
  // git compares by these unless they are off; one that cannot be read
  // compares nothing, so the file is read rather than trusted.
  rules.trust_ctime = config_true(config.get(), "core.trustctime", true);
  rules.trust_mode_bit = config_true(config.get(), "core.filemode", true);
  GitBuf check;
  const int rc = git_config_get_string_buf(&check.buf, config.get(), "core.checkstat");
  if (rc != 0) git_error_clear();
  rules.check_stat = rc == GIT_ENOTFOUND || (rc == 0 && check.view() == "default");
  return rules;
}

// What the checks need of the repository, its settings and filter drivers
// read for the first file that needs them.
struct CheckContext {
  git_repository* repo;
  std::string workdir;
  std::optional<StatRules> rules;
  std::optional<FilterDrivers> drivers;

  const StatRules& stat_rules() {
    if (!rules) rules = read_stat_rules(repo);
    return *rules;
  }
  bool has_driver(const char* path) {
    if (!drivers) drivers = FilterDrivers::read(repo);
    return !drivers->empty() && drivers->driver_for(repo, path).has_value();
  }
};

// Entries git would read the file of, were the index written now: a work
// tree file of the entry's own, recorded in the index's second or later.
// An entry already smudged needs nothing more.
bool may_be_racy(const git_index_entry& entry, std::uint32_t index_second) {
  if (GIT_INDEX_ENTRY_STAGE(&entry) != 0 || entry.file_size == 0) return false;
  if ((entry.flags_extended & (GIT_INDEX_ENTRY_INTENT_TO_ADD | GIT_INDEX_ENTRY_SKIP_WORKTREE)) != 0)
    return false;
  if (!is_file_mode(entry.mode) && entry.mode != kLinkMode) return false;
  return static_cast<std::uint32_t>(entry.mtime.seconds) >= index_second;
}

// Whether git takes the file as changed from its stat data alone, as it
// compares them: in whole seconds, and 32 bits of each number.
bool git_sees_stat_change(const git_index_entry& entry, const struct stat& st, const StatRules& rules) {
  if (entry.mode == kLinkMode) {
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) return true;
  } else if (!S_ISREG(st.st_mode) || (rules.trust_mode_bit && ((entry.mode ^ st.st_mode) & 0100) != 0)) {
    return true;
  }
  const auto low = [](auto n) { return static_cast<std::uint32_t>(n); };
  if (low(st.st_size) != entry.file_size || low(st.st_mtim.tv_sec) != low(entry.mtime.seconds)) return true;
  if (rules.trust_ctime && rules.check_stat && low(st.st_ctim.tv_sec) != low(entry.ctime.seconds))
    return true;
  return rules.check_stat &&
         (low(st.st_uid) != entry.uid || low(st.st_gid) != entry.gid || low(st.st_ino) != entry.ino);
}

// Recorded by this run from the file as it stands: the library marks the
// entries it has just made, and the file has not been touched since.
bool recorded_from(const git_index_entry& entry, const struct stat& st) {
  return (entry.flags_extended & GIT_INDEX_ENTRY_UPTODATE) != 0 &&
         entry.mtime.nanoseconds == static_cast<std::uint32_t>(st.st_mtim.tv_nsec) &&
         entry.ctime.seconds == static_cast<std::int32_t>(st.st_ctim.tv_sec) &&
         entry.ctime.nanoseconds == static_cast<std::uint32_t>(st.st_ctim.tv_nsec) &&
         entry.ino == static_cast<std::uint32_t>(st.st_ino);
}

bool is_blob_of(const git_index_entry& entry, std::string_view bytes) {
  git_oid id;
  return git_odb_hash(&id, bytes.data(), bytes.size(), GIT_OBJECT_BLOB) == 0 &&
         git_oid_equal(&id, &entry.id) != 0;
}

// Whether the link holds the entry's target.
bool link_holds(const git_index_entry& entry, const std::string& full, const struct stat& st) {
  std::vector<char> target(static_cast<std::size_t>(st.st_size) + 1);
  const ssize_t n = ::readlink(full.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return false;
  return is_blob_of(entry, std::string_view(target.data(), static_cast<std::size_t>(n)));
}

// Whether the regular file lstat found holds the entry's content, as it is
// or as the repository's conversions store it. The bytes as they are come
// first: they are the content of most files, and the conversions cost an
// attribute lookup. A plain file in a link's place (core.symlinks off) holds
// the target as it is.
bool file_holds(const git_index_entry& entry, const std::string& full, const struct stat& st,
                CheckContext& context) {
  // Never blocks on what may have taken the file's place since.
  utils::Fd fd(::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (fd.fd < 0 || ::fstat(fd.fd, &opened) != 0 || opened.st_ino != st.st_ino || !S_ISREG(opened.st_mode))
    return false;
  std::string bytes;
  if (!utils::read_all(fd.fd, bytes)) return false;
  if (is_blob_of(entry, bytes)) return true;
  // Only git can run a filter driver.
  if (entry.mode == kLinkMode || context.has_driver(entry.path)) return false;
  git_filter_list* raw = nullptr;
  if (git_filter_list_load(&raw, context.repo, nullptr, entry.path, GIT_FILTER_TO_ODB, GIT_FILTER_DEFAULT) !=
      0) {
    git_error_clear();
    return false;
  }
  FilterListPtr filters(raw);
  if (!filters) return false;
  GitBuf converted;
  if (git_filter_list_apply_to_buffer(&converted.buf, filters.get(), bytes.data(), bytes.size()) != 0) {
    git_error_clear();
    return false;
  }
  return is_blob_of(entry, converted.view());
}

// Whether the entry can stay as it is: git sees its file changed without
// reading it, or the file still holds the entry's content. The path is
// looked up as git looks it up.
bool stays(const git_index_entry& entry, CheckContext& context) {
  const std::string full = context.workdir + entry.path;
  struct stat st {};
  if (::lstat(full.c_str(), &st) != 0) return true;  // gone, to git too
  if (git_sees_stat_change(entry, st, context.stat_rules()) || recorded_from(entry, st)) return true;
  return S_ISLNK(st.st_mode) ? link_holds(entry, full, st) : file_holds(entry, full, st, context);
}

}  // namespace

std::uint32_t index_file_second(const std::string& index_path) {
  struct stat st {};
  if (::stat(index_path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint32_t>(st.st_mtim.tv_sec);
}

void smudge_racily_clean_entries(git_repository* repo, git_index* index, std::uint32_t index_second) {
  const char* workdir = git_repository_workdir(repo);
  if (index_second == 0 || workdir == nullptr) return;
  CheckContext context{repo, workdir, std::nullopt, std::nullopt};
  for (std::size_t i = 0, n = git_index_entrycount(index); i < n; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index, i);
    if (entry == nullptr || !may_be_racy(*entry, index_second) || stays(*entry, context)) continue;
    // In place, as the library smudges its own racy entries: adding the
    // entry again would look for its object, which a partial clone may not
    // hold.
    const_cast<git_index_entry*>(entry)->file_size = 0;
  }
}

}  // namespace repo

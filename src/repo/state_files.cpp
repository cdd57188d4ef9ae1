/*
 * Finds, reads and removes the marker files that git leaves in the repository's git directory for
 * a stopped merge, am, rebase, cherry-pick or revert. Each path is the git directory path with the
 * name appended. Existence is tested with lstat, so a dangling symlink counts as present.
 * stopped_operation tests the markers in a fixed order and returns the first match, and
 * switch_refusal turns that result into a message.
 */
#include "repo/state_files.hpp"

#include <fcntl.h>
#include <git2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utils/fd.hpp"
#include "utils/text.hpp"

namespace repo {

std::string state_file_path(git_repository* repo, std::string_view name) {
  // No separator is inserted, so "/r/.git/" plus "MERGE_HEAD" gives "/r/.git/MERGE_HEAD".
  std::string full = git_repository_path(repo);  // ends in "/"
  full += name;
  return full;
}

bool state_file_exists(git_repository* repo, std::string_view name) {
  struct stat st {};
  return ::lstat(state_file_path(repo, name).c_str(), &st) == 0;
}

std::optional<std::string> read_state_file(const std::string& path) {
  // O_NONBLOCK stops the open from hanging on a FIFO, and O_NOCTTY stops a terminal device from
  // becoming the controlling terminal.
  const utils::Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) return std::nullopt;
  std::string text;
  // A read failure and non-UTF-8 text both give nullopt, the same result as a missing file.
  if (!utils::read_all(file.fd, text) || !utils::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::expected<void, std::string> remove_state_files(git_repository* repo,
                                                    std::span<const std::string_view> names) {
  std::expected<void, std::string> result;
  for (const std::string_view name : names) {
    // Each name is tried even after an earlier failure.
    if (::unlink(state_file_path(repo, name).c_str()) == 0) continue;
    const int err = errno;
    // A missing file is not an error, and only the first real failure is kept in the result.
    if (err != ENOENT && result)
      result = utils::os_failure("could not remove " + std::string(name) + ": ", err);
  }
  return result;
}

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool rebase_in_progress(git_repository* repo) {
  if (exists(state_file_path(repo, "rebase-merge"))) return true;
  const std::string apply = state_file_path(repo, "rebase-apply");
  // An "applying" marker means the directory belongs to an am session, not a rebase.
  return exists(apply) && !exists(apply + "/applying");
}

namespace {

// The first command of the sequencer's to-do list: what a cherry-pick or
// revert of several commits goes on with.
std::optional<StoppedOperation> sequence_in_progress(git_repository* repo) {
  const auto todo = read_state_file(state_file_path(repo, "sequencer/todo"));
  if (!todo) return std::nullopt;
  std::string_view text = *todo;
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  // For "pick abc msg" the word is "pick". A lone "pick" has no following commit, so it gives
  // nullopt.
  const std::string_view word = text.substr(0, text.find_first_of(" \t"));
  if (word.size() == text.size()) return std::nullopt;  // a command names a commit after it
  if (word == "pick" || word == "p") return StoppedOperation::CherryPick;
  if (word == "revert") return StoppedOperation::Revert;
  return std::nullopt;
}

}  // namespace

std::optional<StoppedOperation> stopped_operation(git_repository* repo) {
  // A merge outranks every other operation, and the sequencer's to-do list is consulted last.
  if (state_file_exists(repo, "MERGE_HEAD")) return StoppedOperation::Merge;
  const std::string apply = state_file_path(repo, "rebase-apply");
  if (exists(apply)) return exists(apply + "/applying") ? StoppedOperation::Am : StoppedOperation::Rebase;
  if (state_file_exists(repo, "rebase-merge")) return StoppedOperation::Rebase;
  const auto sequence = sequence_in_progress(repo);
  if (state_file_exists(repo, "CHERRY_PICK_HEAD") || sequence == StoppedOperation::CherryPick)
    return StoppedOperation::CherryPick;
  if (state_file_exists(repo, "REVERT_HEAD") || sequence == StoppedOperation::Revert)
    return StoppedOperation::Revert;
  return std::nullopt;
}

std::string switch_refusal(StoppedOperation operation) {
  switch (operation) {
    case StoppedOperation::Merge:
      return "cannot switch branch while merging";
    case StoppedOperation::Am:
      return "cannot switch branch in the middle of an am session";
    case StoppedOperation::Rebase:
      return "cannot switch branch while rebasing";
    case StoppedOperation::CherryPick:
      return "cannot switch branch while cherry-picking";
    case StoppedOperation::Revert:
      // Revert falls through to the final return, so that return also covers any unlisted value.
      break;
  }
  return "cannot switch branch while reverting";
}

}  // namespace repo

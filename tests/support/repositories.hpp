#pragma once
// The repository layer's model of a test repository, opened as the program
// opens it, and what the tests read back from a model.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "repo/repo.hpp"
#include "support/temp_repo.hpp"

namespace testing_support {

// The log of at most `limit` commits (none: every one). A repository that
// cannot be opened fails the test and gives an empty model.
inline repo::Repo open_repo(const std::string& path, std::optional<std::uint64_t> limit = 2000) {
  auto r = repo::Repo::open(path, limit);
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return r ? std::move(*r) : repo::Repo{};
}

inline repo::Repo open_repo(const TempRepo& t, std::optional<std::uint64_t> limit = 2000) {
  return open_repo(t.path(), limit);
}

// The status lists with every untracked file read, as the staging view reads
// the ones it shows.
inline std::optional<repo::WorktreeStatus> status_read_whole(const repo::Repo& r, bool amend) {
  auto status = r.load_worktree_status(amend);
  if (status)
    for (repo::WorktreeFile& f : status->unstaged) r.read_untracked_file(f);
  return status;
}

// The work-tree hunks the lists show for the path now; none when they do not
// list it on that side.
inline std::vector<repo::Hunk> shown_hunks(const repo::Repo& r, const std::string& path) {
  auto status = status_read_whole(r, false);
  if (status)
    for (const repo::WorktreeFile& f : status->unstaged)
      if (f.path == path) return f.unstaged_hunks;
  return {};
}

// A checked write as a plain outcome: written, or failed with its message;
// a write that found the file changed fails with "changed".
inline std::expected<void, std::string> written(const std::expected<repo::WriteResult, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  if (*done == repo::WriteResult::Changed) return std::unexpected(std::string("changed"));
  return {};
}

// What a write may have changed: the index whole, stat data and all, and
// the path's work-tree entry (a link's target).
inline std::string index_and_entry(TempRepo& t, const std::string& path) {
  namespace fs = std::filesystem;
  const std::string full = t.file_path(path);
  std::string entry = "(missing)";
  if (fs::is_symlink(full))
    entry = "link to " + fs::read_symlink(full).string();
  else if (fs::exists(full))
    entry = t.read(path);
  return t.index_listing() + "---\n" + entry;
}

// The id of a full hex name the test knows to be well formed.
inline repo::Oid oid_of(const std::string& hex) { return *repo::Oid::from_hex(hex); }

// The log's summaries, top row first.
inline std::vector<std::string> summaries(const repo::Repo& r) {
  std::vector<std::string> out;
  for (const repo::Commit& c : r.commits) out.push_back(c.summary);
  return out;
}

// The log row of the commit with this id.
inline std::size_t row_of(const repo::Repo& r, const std::string& hex) {
  for (std::size_t i = 0; i < r.commits.size(); ++i)
    if (r.commits[i].id.hex() == hex) return i;
  ADD_FAILURE() << "no row for " << hex;
  return 0;
}

// Whether the model lists a branch of this name, local or remote-tracking.
inline bool has_branch(const repo::Repo& r, const std::string& name) {
  return r.branches.contains(repo::BranchName{name});
}

// a.txt goes 1, 2, 3 on main; HEAD on main at "third".
struct LineRepo {
  LineRepo() {
    first = temp.write("a.txt", "1\n").commit("first");
    second = temp.write("a.txt", "2\n").commit("second");
    third = temp.write("a.txt", "3\n").commit("third");
  }

  TempRepo temp;
  std::string first, second, third;
};

}  // namespace testing_support

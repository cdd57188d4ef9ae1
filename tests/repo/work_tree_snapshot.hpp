#pragma once
// What a change to a repository did, as git reports it: HEAD, status, index
// entries and every work-tree file, for comparing against real git.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "support/temp_repo.hpp"

namespace testing_support {

struct Snapshot {
  std::string head;    // "ref: refs/heads/x" or "detached <id>"
  std::string status;  // git status --porcelain -uall
  std::string index;   // git ls-files -s
  std::map<std::string, std::string> files;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    os << s.head << "\n[status]\n" << s.status << "[index]\n" << s.index << "[files]\n";
    for (const auto& [path, content] : s.files) os << path << ": " << content << "\n";
    return os;
  }
};

// A copy of the whole repository, work tree and all, into an empty one.
inline void copy_repo(const TempRepo& from, TempRepo& to) {
  std::filesystem::copy(
      from.path(), to.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

// A file's identity and time: unchanged only when nothing wrote it.
inline std::pair<ino_t, std::int64_t> written_state(const TempRepo& t, const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(t.file_path(path).c_str(), &st), 0) << path;
  return {st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

inline Snapshot snapshot(TempRepo& t) {
  namespace fs = std::filesystem;
  Snapshot s;
  auto ref = t.git_result({"symbolic-ref", "-q", "HEAD"});
  s.head = ref.success() ? "ref: " + ref.out : "detached " + t.git_result({"rev-parse", "HEAD"}).out;
  s.status = t.git({"status", "--porcelain", "-uall"});
  s.index = t.git({"ls-files", "-s"});
  for (auto it = fs::recursive_directory_iterator(t.path()); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(t.path()).string();
    if (rel == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) {
      s.files[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      struct stat st {};
      ::stat(it->path().c_str(), &st);
      s.files[rel] = ((st.st_mode & S_IXUSR) ? "(x) " : "") + t.read(rel);
    }
  }
  return s;
}

}  // namespace testing_support

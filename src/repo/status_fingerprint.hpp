#pragma once
// What the staging view's lists depend on in the git directory, so that a
// change there can be told from none without loading the lists again.

#include <cstdint>
#include <optional>
#include <string>

#include "commit_graph/oid.hpp"

namespace repo {

// A file's identity and times as stat gives them; all zero when it is not
// there. A file git writes anew (through a lock file and a rename) gets a new
// inode and times.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The index, HEAD and the commit it resolves to, and the files that change
// what the lists hold (the configuration, the ignore rules, the attributes
// and the sparse-checkout patterns kept in the git directory). Two equal
// fingerprints mean that a load of the lists finds there what the other one
// found; the work tree is not in it.
struct StatusFingerprint {
  FileStamp index;
  std::string head;                              // the branch HEAD names, or empty when it is detached
  std::optional<commit_graph::Oid> head_commit;  // none on an unborn branch
  FileStamp config;
  FileStamp worktree_config;
  FileStamp exclude;
  FileStamp attributes;
  FileStamp sparse_checkout;
  friend bool operator==(const StatusFingerprint&, const StatusFingerprint&) = default;
};

}  // namespace repo

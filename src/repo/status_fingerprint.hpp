#pragma once
// What the staging view's lists depend on in the git directory, so that a
// change there can be told from none without loading the lists again.

#include <optional>
#include <string>

#include "commit_graph/oid.hpp"
#include "repo/file_stamp.hpp"

namespace repo {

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

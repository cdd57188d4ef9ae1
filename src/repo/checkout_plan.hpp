#pragma once
// What a checkout may change, taken before it starts, and the put-back of
// what a checkout that could not finish wrote. Internal to the repository
// layer.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "repo/git_handle.hpp"

namespace repo {

// One index entry kept by value, its path with it.
struct SavedEntry {
  std::string path;
  std::optional<git_index_entry> entry;  // absent: the index had none
};

// The paths whose entry differs between HEAD's tree and the target's, those
// of them where the work tree held something of the user's (a change, an
// untracked or ignored file, a directory), and their index entries.
struct CheckoutPlan {
  std::vector<std::string> paths;
  std::unordered_set<std::string> users;
  std::vector<SavedEntry> index;
};

// The tree HEAD stands on, or an empty one when HEAD is unborn; nothing when
// HEAD cannot be read, so that nothing is removed on a guess.
TreePtr head_tree(git_repository* repo);

std::optional<CheckoutPlan> plan_checkout(git_repository* repo, git_tree* head, git_tree* target);

// The paths of the plan a put-back writes: those that held nothing of the
// user's (they were HEAD's versions before) and where HEAD has a file or the
// work tree now has something.
std::vector<std::string> paths_to_put_back(git_repository* repo, git_tree* head, const CheckoutPlan& plan);

// Writes HEAD's versions of the paths into the work tree, removing those HEAD
// does not hold.
using HeadVersionWriter = std::function<std::expected<void, std::string>(const std::vector<std::string>&)>;

// Puts back what a checkout that could not finish wrote: the paths through
// the writer and, when the checkout had written the index, the plan's
// entries as they were. Every step is checked; the first that fails is
// named.
std::expected<void, std::string> put_back(git_repository* repo, const CheckoutPlan& plan,
                                          const std::vector<std::string>& paths, bool index_written,
                                          const HeadVersionWriter& write_head_versions);

// The checkout's failure, or the put-back's when that failed too: the user
// must then look at the work tree.
std::string checkout_failure(std::string checkout_error, const std::expected<void, std::string>& put_back);

}  // namespace repo

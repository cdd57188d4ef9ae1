#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "repo/branch_walk.hpp"
#include "repo/checkout_git.hpp"
#include "repo/checkout_plan.hpp"
#include "repo/git_handle.hpp"
#include "repo/locked_index.hpp"
#include "repo/repo.hpp"
#include "repo/state_files.hpp"
#include "repo/work_trees.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

git_checkout_options safe_checkout() {
  git_checkout_options opts;
  git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
  opts.checkout_strategy = GIT_CHECKOUT_SAFE;
  return opts;
}

// Puts back what a library checkout that could not finish wrote, the files
// from HEAD's tree whatever the checkout left there, half a file included.
std::expected<void, std::string> put_back_library_checkout(git_repository* repo, git_tree* head,
                                                           git_tree* target, const CheckoutPlan& plan,
                                                           bool index_written) {
  return put_back(repo, plan, paths_to_put_back(repo, head, plan), index_written,
                  [&](const std::vector<std::string>& paths) -> std::expected<void, std::string> {
                    git_checkout_options back;
                    git_checkout_options_init(&back, GIT_CHECKOUT_OPTIONS_VERSION);
                    back.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH |
                                             GIT_CHECKOUT_DONT_WRITE_INDEX;
                    back.baseline = target;
                    PathArray array(paths);
                    back.paths = array.strarray();
                    if (git_checkout_tree(repo, reinterpret_cast<git_object*>(head), &back) != 0)
                      return std::unexpected("could not write the files back: " + last_git_error());
                    return {};
                  });
}

// Writes the commit's tree to the index and work tree, keeping local changes
// that do not collide with it, and only then moves HEAD. A checkout that
// cannot finish leaves HEAD, index and files as they were: the locks it
// needs are found taken before any file is written, and whatever fails
// after that has its files put back.
// A branch (branch_ref, its full name; empty for a detached checkout) that
// another work tree holds is refused before anything is written.
std::expected<void, std::string> checkout_then_move_head(git_repository* repo, git_commit* target,
                                                         std::string_view branch_ref,
                                                         const std::function<int()>& move_head) {
  // The index stays locked from before it is read until the checkout's is
  // in place, as git holds it; the library changes it in memory only, and
  // it is written as every index of ours is. A lock already there is
  // refused in the library's words.
  std::optional<LockedIndex> index;
  if (auto locked = LockedIndex::take(repo); locked)
    index.emplace(std::move(*locked));
  else
    return std::unexpected(locked.error());
  TreePtr head = head_tree(repo);
  if (!head) return git_failure();
  git_tree* target_raw = nullptr;
  if (git_commit_tree(&target_raw, target) != 0) return git_failure();
  TreePtr target_tree(target_raw);
  // HEAD stays locked while the files are written, so that no other git can
  // take it in between; a lock already there is refused in the library's
  // words.
  git_transaction* tx_raw = nullptr;
  if (git_transaction_new(&tx_raw, repo) != 0) return git_failure();
  TransactionPtr holding_head(tx_raw);
  if (git_transaction_lock_ref(holding_head.get(), "HEAD") != 0) return git_failure();
  if (!branch_ref.empty())
    if (auto free = refuse_if_held_elsewhere(repo, branch_ref); !free) return free;
  auto plan = plan_checkout(repo, head.get(), target_tree.get());
  if (!plan) return git_failure();
  git_checkout_options opts = safe_checkout();
  opts.checkout_strategy |= GIT_CHECKOUT_DONT_WRITE_INDEX;
  // The library reports progress first when it begins to write, after its
  // checks: a checkout refused by them has nothing to put back.
  bool writing = false;
  opts.progress_payload = &writing;
  opts.progress_cb = [](const char*, size_t, size_t, void* payload) { *static_cast<bool*>(payload) = true; };
  if (git_checkout_tree(repo, reinterpret_cast<git_object*>(target), &opts) != 0) {
    std::string message = last_git_error();
    index.reset();
    if (!writing) return std::unexpected(message);
    auto back = put_back_library_checkout(repo, head.get(), target_tree.get(), *plan, false);
    return std::unexpected(checkout_failure(std::move(message), back));
  }
  auto written = index->commit();
  index.reset();
  if (!written) {
    auto back = put_back_library_checkout(repo, head.get(), target_tree.get(), *plan, false);
    return std::unexpected(checkout_failure(std::move(written.error()), back));
  }
  holding_head.reset();
  if (move_head() == 0) return {};
  // Refused by the library itself (the branch is checked out in another
  // work tree, say), or a lock taken since.
  std::string message = last_git_error();
  auto back = put_back_library_checkout(repo, head.get(), target_tree.get(), *plan, true);
  return std::unexpected(checkout_failure(std::move(message), back));
}

std::expected<CommitPtr, std::string> find_commit(git_repository* repo, const git_oid& id) {
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &id) != 0) return git_failure();
  return CommitPtr(raw);
}

std::expected<ReferencePtr, std::string> find_local_branch(git_repository* repo, const std::string& name) {
  git_reference* raw = nullptr;
  if (git_branch_lookup(&raw, repo, name.c_str(), GIT_BRANCH_LOCAL) != 0) return git_failure();
  return ReferencePtr(raw);
}

// Names of the branches of one type whose tip is the commit, in the
// library's order; unreadable branches are skipped.
std::vector<std::string> branches_at(const std::string& path, git_branch_t type, const Oid& id) {
  std::vector<std::string> names;
  auto repo = open_repository(path);
  if (!repo) return names;
  const git_oid wanted = to_git_oid(id);
  for_each_branch(repo->get(), type, [&](std::string_view name, const git_oid& target) {
    if (git_oid_equal(&target, &wanted) != 0) names.emplace_back(name);
  });
  return names;
}

// Refused while git is in the middle of an operation, as git switch
// refuses: the operation's state would be left for the commit checked out.
std::expected<void, std::string> refuse_if_stopped(git_repository* repo) {
  if (auto stopped = stopped_operation(repo)) return std::unexpected(switch_refusal(*stopped));
  return {};
}

std::expected<void, std::string> checkout_commit(const Repo& r, const Oid& id, std::stop_token stop) {
  auto repo = open_repository(r.path);
  if (!repo) return std::unexpected(repo.error());
  if (auto idle = refuse_if_stopped(repo->get()); !idle) return idle;
  const git_oid oid = to_git_oid(id);
  auto commit = find_commit(repo->get(), oid);
  if (!commit) return std::unexpected(commit.error());
  if (checkout_needs_git(repo->get(), commit->get()))
    return checkout_with_git(repo->get(), commit->get(), std::nullopt, std::move(stop));
  return checkout_then_move_head(repo->get(), commit->get(), {},
                                 [&] { return git_repository_set_head_detached(repo->get(), &oid); });
}

std::expected<void, std::string> checkout_local_branch(const Repo& r, const std::string& name,
                                                       std::stop_token stop) {
  auto repo = open_repository(r.path);
  if (!repo) return std::unexpected(repo.error());
  if (auto idle = refuse_if_stopped(repo->get()); !idle) return idle;
  // Only an existing local branch: HEAD must never be left on a branch that
  // does not exist.
  auto branch = find_local_branch(repo->get(), name);
  if (!branch) return std::unexpected(branch.error());
  git_object* commit_raw = nullptr;
  if (git_reference_peel(&commit_raw, branch->get(), GIT_OBJECT_COMMIT) != 0) return git_failure();
  ObjectPtr commit(commit_raw);
  auto* target = reinterpret_cast<git_commit*>(commit.get());
  if (checkout_needs_git(repo->get(), target))
    return checkout_with_git(repo->get(), target, name, std::move(stop));
  const std::string refname = git_reference_name(branch->get());
  return checkout_then_move_head(repo->get(), reinterpret_cast<git_commit*>(commit.get()), refname,
                                 [&] { return git_repository_set_head(repo->get(), refname.c_str()); });
}

// A checkout ends what is left of a squash merge, as git checkout does
// (a stopped merge, cherry-pick or revert refuses the checkout): its
// message left behind would be offered for the next commit on the branch
// checked out.
std::expected<void, std::string> end_stopped_operation(const std::string& path) {
  auto repo = open_repository(path);
  if (!repo) return std::unexpected("checked out, but " + repo.error());
  auto ended = remove_state_files(repo->get(), kCheckoutEndedStateFiles);
  if (!ended) return std::unexpected("checked out, but " + ended.error());
  return {};
}

// After a checkout that moved HEAD: the stopped operation ends. A checkout
// refused changed nothing.
std::expected<void, std::string> after_checkout(const Repo& repo, std::expected<void, std::string> done) {
  if (!done) return done;
  return end_stopped_operation(repo.path);
}

}  // namespace

std::expected<void, std::string> Repo::checkout_sha(const Oid& id, std::stop_token stop) const {
  return after_checkout(*this, checkout_commit(*this, id, std::move(stop)));
}

std::expected<void, std::string> Repo::checkout_branch(const std::string& branch_name,
                                                       std::stop_token stop) const {
  return after_checkout(*this, checkout_local_branch(*this, branch_name, std::move(stop)));
}

std::expected<void, std::string> Repo::create_branch(const std::string& branch_name, const Oid& id) {
  auto repo = open_repository(path);
  if (!repo) return std::unexpected(repo.error());
  auto commit = find_commit(repo->get(), to_git_oid(id));
  if (!commit) return std::unexpected(commit.error());
  git_reference* created = nullptr;
  if (git_branch_create(&created, repo->get(), branch_name.c_str(), commit->get(), 0) != 0)
    return git_failure();
  ReferencePtr owned(created);
  reload_branches(repo->get());
  return {};
}

std::expected<void, std::string> Repo::delete_branch(const std::string& branch_name, const Oid& tip) {
  auto repo = open_repository(path);
  if (!repo) return std::unexpected(repo.error());
  auto branch = find_local_branch(repo->get(), branch_name);
  if (!branch) return std::unexpected(branch.error());
  // The name may be the remote-tracking branch the user sees at the commit while a local branch
  // of the same name stands elsewhere: that one, and the commits only it holds, stay.
  git_reference* resolved_raw = nullptr;
  if (git_reference_resolve(&resolved_raw, branch->get()) != 0) return git_failure();
  const ReferencePtr resolved(resolved_raw);
  const git_oid* target = git_reference_target(resolved.get());
  if (target == nullptr || to_oid(target) != tip)
    return std::unexpected("local branch '" + branch_name + "' is not at " + tip.short_hex());
  if (git_branch_delete(branch->get()) != 0) return git_failure();
  reload_branches(repo->get());
  return {};
}

std::vector<std::string> Repo::local_branches_at(const Oid& id) const {
  return branches_at(path, GIT_BRANCH_LOCAL, id);
}

std::vector<std::string> Repo::new_branch_name_candidates_at(const Oid& id) const {
  std::unordered_set<std::string_view> local;
  for (const auto& [branch, tip] : branches)
    if (branch.name.find('/') == std::string::npos) local.insert(branch.name);
  std::vector<std::string> candidates;
  for (const auto& remote_name : branches_at(path, GIT_BRANCH_REMOTE, id)) {
    if (remote_name.size() >= 5 && remote_name.ends_with("/HEAD")) continue;
    const auto slash = remote_name.find('/');
    if (slash == std::string::npos) continue;
    std::string candidate = remote_name.substr(slash + 1);
    if (!local.contains(candidate)) candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::optional<std::string> Repo::branch_reference(const std::string& branch_name) const {
  auto repo = open_repository(path);
  if (!repo) return std::nullopt;
  // In git's own order for a name that is both.
  for (const char* prefix : {"refs/heads/", "refs/remotes/"}) {
    const std::string full = prefix + branch_name;
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo->get(), full.c_str()) == 0) {
      git_reference_free(raw);
      return full;
    }
  }
  git_error_clear();
  return std::nullopt;
}

}  // namespace repo

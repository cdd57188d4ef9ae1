#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "repo/git_handle.hpp"
#include "repo/identity.hpp"
#include "repo/index_lock.hpp"
#include "repo/message_encoding.hpp"
#include "repo/repo.hpp"
#include "repo/state_files.hpp"
#include "utils/encoding.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

using Error = std::unexpected<std::string>;

bool is_intent_to_add(const git_index_entry* entry) {
  return (entry->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
}

// The id of the tree a commit of the index records, the tree object written.
// An intent-to-add entry (git add -N) holds no content yet: git records
// nothing for it, so it is left out here too, and stays in the index.
std::expected<git_oid, std::string> index_tree_id(git_repository* repo, git_index* index) {
  bool intent_to_add = false;
  const std::size_t count = git_index_entrycount(index);
  for (std::size_t i = 0; i < count && !intent_to_add; ++i)
    intent_to_add = is_intent_to_add(git_index_get_byindex(index, i));
  git_oid tree_id;
  // A conflicted index makes no tree at all; the library says so.
  if (!intent_to_add || git_index_has_conflicts(index)) {
    if (git_index_write_tree(&tree_id, index) != 0) return git_failure();
    return tree_id;
  }
  git_index* copy_raw = nullptr;
  if (git_index_new(&copy_raw) != 0) return git_failure();
  IndexPtr copy(copy_raw);
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index, i);
    if (!is_intent_to_add(entry) && git_index_add(copy.get(), entry) != 0) return git_failure();
  }
  if (git_index_write_tree_to(&tree_id, copy.get(), repo) != 0) return git_failure();
  return tree_id;
}

// The index written as a tree object; the index file itself is left alone.
std::expected<TreePtr, std::string> index_tree(git_repository* repo) {
  auto index = open_index(repo);
  if (!index) return Error(index.error());
  auto tree_id = index_tree_id(repo, index->get());
  if (!tree_id) return Error(tree_id.error());
  git_tree* tree = nullptr;
  if (git_tree_lookup(&tree, repo, &*tree_id) != 0) return git_failure();
  return TreePtr(tree);
}

constexpr const char* kEmptyTreeId = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

bool head_unborn(git_repository* repo) { return git_repository_head_unborn(repo) == 1; }

std::expected<CommitPtr, std::string> head_commit(git_repository* repo) {
  auto commit = peel_head_commit(repo);
  if (!commit) return git_failure();
  return std::move(*commit);
}

// The same, or none on an unborn branch.
std::expected<std::optional<CommitPtr>, std::string> head_commit_unless_unborn(git_repository* repo) {
  if (head_unborn(repo)) return std::optional<CommitPtr>();
  auto head = head_commit(repo);
  if (!head) return Error(head.error());
  return std::optional<CommitPtr>(std::move(*head));
}

// As git commit holds it: HEAD stays locked while the branch it names
// moves, so a commit is refused while another git rewrites HEAD (a checkout
// under way) rather than made beside it. A detached HEAD is locked by its
// own update.
std::expected<std::optional<TransactionPtr>, std::string> hold_head(git_repository* repo) {
  if (git_repository_head_detached(repo) == 1) return std::optional<TransactionPtr>();
  git_transaction* raw = nullptr;
  if (git_transaction_new(&raw, repo) != 0) return git_failure();
  TransactionPtr holding(raw);
  if (git_transaction_lock_ref(holding.get(), "HEAD") != 0) return git_failure();
  return std::optional<TransactionPtr>(std::move(holding));
}

bool merge_in_progress(git_repository* repo) {
  struct stat st;
  return ::lstat(state_file_path(repo, "MERGE_HEAD").c_str(), &st) == 0;
}

// The commits a stopped merge is bringing in, in MERGE_HEAD's order; none
// when no merge is stopped.
std::expected<std::vector<CommitPtr>, std::string> merge_heads(git_repository* repo) {
  std::vector<git_oid> ids;
  const int rc = git_repository_mergehead_foreach(
      repo,
      [](const git_oid* oid, void* payload) {
        static_cast<std::vector<git_oid>*>(payload)->push_back(*oid);
        return 0;
      },
      &ids);
  if (rc == GIT_ENOTFOUND) return std::vector<CommitPtr>{};
  if (rc != 0) return git_failure();
  std::vector<CommitPtr> commits;
  for (const git_oid& id : ids) {
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, repo, &id) != 0) return git_failure();
    commits.emplace_back(c);
  }
  return commits;
}

// What git's reflog says of a commit: "commit", "commit (amend)" and the
// like, then the message's first line, every run of blanks made one.
std::string reflog_entry(std::string_view kind, std::string_view message) {
  const std::string line = std::string(kind) + ": " + std::string(message.substr(0, message.find('\n')));
  std::string out;
  bool blank = true;  // leading blanks go
  for (const char c : line) {
    const bool is_blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (is_blank && blank) continue;
    blank = is_blank;
    out += is_blank ? ' ' : c;
  }
  while (out.ends_with(' ')) out.pop_back();
  return out;
}

// The reference a commit moves: the branch HEAD names, born or not, or HEAD
// itself when it is detached.
std::expected<std::string, std::string> moved_reference(git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo, "HEAD") != 0) return git_failure();
  const ReferencePtr head(raw);
  if (git_reference_type(head.get()) == GIT_REFERENCE_SYMBOLIC)
    return std::string(git_reference_symbolic_target(head.get()));
  return std::string("HEAD");
}

// Reads back, through a handle of its own, what a commit wrote: the commit
// object with its tree, and HEAD standing on it. The library can report a
// write as made that a full disk stopped.
std::expected<void, std::string> check_recorded(const std::string& path, const git_oid& id) {
  auto repo = open_repository(path);
  if (!repo) return Error(repo.error());
  char short_id[8];
  git_oid_tostr(short_id, sizeof short_id, &id);
  git_commit* raw = nullptr;
  git_error_clear();
  if (git_commit_lookup(&raw, repo->get(), &id) != 0)
    return Error("the new commit " + std::string(short_id) + " cannot be read: " + last_git_error());
  const CommitPtr made(raw);
  git_tree* tree = nullptr;
  if (git_commit_tree(&tree, made.get()) != 0)
    return Error("the new commit " + std::string(short_id) + " cannot be read: " + last_git_error());
  git_tree_free(tree);
  git_oid head;
  if (git_reference_name_to_id(&head, repo->get(), "HEAD") != 0)
    return Error("HEAD cannot be read after the commit: " + last_git_error());
  if (!git_oid_equal(&head, &id)) return Error("HEAD does not hold the new commit " + std::string(short_id));
  return {};
}

// What a commit is made of besides the index's tree.
struct NewCommit {
  const git_signature* author = nullptr;
  const git_signature* committer = nullptr;
  std::string_view message;
  std::vector<const git_commit*> parents;
  const git_oid* replaced_tip = nullptr;  // what the reference must still hold; none on an unborn branch
  std::string_view reflog_kind;
};

// Writes the commit object and moves the reference HEAD names onto it, as
// git commit records them: the message in the repository's encoding, named
// when it is not UTF-8, and git's reflog entry under the committer's name.
// Each write is checked, then read back.
std::expected<git_oid, std::string> record_commit(git_repository* repo, const std::string& path,
                                                  const git_tree* tree, const NewCommit& c,
                                                  const std::string& encoding) {
  const char* named = names_utf8(encoding) ? nullptr : encoding.c_str();
  const std::string message(c.message);
  GitBuf content;
  if (git_commit_create_buffer(&content.buf, repo, c.author, c.committer, named, message.c_str(), tree,
                               c.parents.size(), const_cast<const git_commit**>(c.parents.data())) != 0)
    return git_failure();
  git_odb* odb = nullptr;
  if (git_repository_odb(&odb, repo) != 0) return git_failure();
  const OdbPtr objects(odb);
  git_oid id;
  git_error_clear();
  errno = 0;
  if (git_odb_write(&id, objects.get(), content.buf.ptr, content.buf.size, GIT_OBJECT_COMMIT) != 0)
    return Error(failed_write_error(errno));

  auto name = moved_reference(repo);
  if (!name) return Error(name.error());
  if (git_repository_set_ident(repo, c.committer->name, c.committer->email) != 0) return git_failure();
  const std::string entry = reflog_entry(c.reflog_kind, c.message);
  git_reference* moved = nullptr;
  git_error_clear();
  errno = 0;
  const int rc = c.replaced_tip ? git_reference_create_matching(&moved, repo, name->c_str(), &id, 1,
                                                                c.replaced_tip, entry.c_str())
                                : git_reference_create(&moved, repo, name->c_str(), &id, 0, entry.c_str());
  if (rc != 0) return Error(failed_write_error(errno));
  git_reference_free(moved);
  if (auto checked = check_recorded(path, id); !checked) return Error(checked.error());
  return id;
}

}  // namespace

std::expected<Oid, std::string> Repo::commit(const std::string& message) const {
  auto repo = open_repository(path);
  if (!repo) return Error(repo.error());
  // Asked before the locks: they run git.
  auto who = commit_identities(repo->get(), git_place());
  if (!who) return Error(who.error());
  const std::string encoding = commit_encoding();
  // As git commit holds it: no other git rewrites the index under the commit.
  auto lock = IndexLock::take(repo->get());
  if (!lock) return Error(lock.error());
  auto head_lock = hold_head(repo->get());
  if (!head_lock) return Error(head_lock.error());
  auto tree = index_tree(repo->get());
  if (!tree) return Error(tree.error());
  // On an unborn branch the commit is the branch's root.
  auto tip = head_commit_unless_unborn(repo->get());
  if (!tip) return Error(tip.error());
  auto merged = merge_heads(repo->get());
  if (!merged) return Error(merged.error());

  NewCommit c{who->author.get(), who->committer.get(), message, {}, nullptr, "commit"};
  if (*tip) {
    c.parents.push_back((*tip)->get());
    c.replaced_tip = git_commit_id((*tip)->get());
  } else {
    c.reflog_kind = "commit (initial)";
  }
  for (const auto& m : *merged) c.parents.push_back(m.get());
  if (!merged->empty()) c.reflog_kind = "commit (merge)";
  auto id = record_commit(repo->get(), path, tree->get(), c, encoding);
  if (!id) return Error(id.error());
  // The commit ends a stopped merge, cherry-pick or revert: left behind,
  // their files would make the next commit a merge again. A stopped
  // rebase's own state stays.
  if (auto ended = remove_state_files(repo->get(), kCommitEndedStateFiles); !ended) {
    char short_id[8];
    git_oid_tostr(short_id, sizeof short_id, &*id);
    return Error("committed " + std::string(short_id) + ", but " + ended.error());
  }
  return to_oid(&*id);
}

std::expected<Oid, std::string> Repo::amend_commit(const std::string& message) const {
  auto repo = open_repository(path);
  if (!repo) return Error(repo.error());
  // Amending would drop the merge being concluded, as git refuses to.
  if (merge_in_progress(repo->get())) return Error("You are in the middle of a merge -- cannot amend.");
  auto committer = committer_identity(repo->get(), git_place());
  if (!committer) return Error(committer.error());
  const std::string encoding = commit_encoding();
  auto lock = IndexLock::take(repo->get());
  if (!lock) return Error(lock.error());
  auto head_lock = hold_head(repo->get());
  if (!head_lock) return Error(head_lock.error());
  auto tree = index_tree(repo->get());
  if (!tree) return Error(tree.error());
  auto tip = head_commit(repo->get());
  if (!tip) return Error(tip.error());
  // The amended commit's author, dated now: the committer's moment and zone.
  const git_signature* was = git_commit_author(tip->get());
  git_signature* author_raw = nullptr;
  if (git_signature_new(&author_raw, was->name, was->email, (*committer)->when.time,
                        (*committer)->when.offset) != 0)
    return git_failure();
  const SignaturePtr author(author_raw);

  std::vector<CommitPtr> parents;
  for (unsigned i = 0; i < git_commit_parentcount(tip->get()); ++i) {
    git_commit* parent = nullptr;
    if (git_commit_parent(&parent, tip->get(), i) != 0) return git_failure();
    parents.emplace_back(parent);
  }
  NewCommit c{author.get(), committer->get(), message, {}, git_commit_id(tip->get()), "commit (amend)"};
  for (const auto& p : parents) c.parents.push_back(p.get());
  auto id = record_commit(repo->get(), path, tree->get(), c, encoding);
  if (!id) return Error(id.error());
  return to_oid(&*id);
}

std::expected<void, std::string> Repo::check_index_unlocked() const {
  auto repo = open_repository(path);
  if (!repo) return Error(repo.error());
  auto lock = IndexLock::take(repo->get());
  if (!lock) return Error(lock.error());
  return {};
}

std::expected<bool, std::string> Repo::has_staged_changes(bool amend) const {
  auto repo = open_repository(path);
  if (!repo) return Error(repo.error());
  auto index = open_index(repo->get());
  if (!index) return Error(index.error());
  auto tree_id = index_tree_id(repo->get(), index->get());
  if (!tree_id) return Error(tree_id.error());
  // What the commit would have as its parent's tree; none before the first
  // commit (and for a root commit's amend): the empty tree.
  auto tip = head_commit_unless_unborn(repo->get());
  if (!tip) return Error(tip.error());
  const std::optional<CommitPtr> tip_commit = std::move(*tip);
  const git_commit* base = tip_commit ? tip_commit->get() : nullptr;
  CommitPtr first_parent;
  if (base && amend) {
    git_commit* parent = nullptr;
    if (git_commit_parentcount(base) == 0) {
      base = nullptr;
    } else {
      if (git_commit_parent(&parent, base, 0) != 0) return git_failure();
      first_parent = CommitPtr(parent);
      base = first_parent.get();
    }
  }
  if (base) return !git_oid_equal(git_commit_tree_id(base), &*tree_id);
  git_oid empty;
  if (git_oid_fromstr(&empty, kEmptyTreeId) != 0) return git_failure();
  return !git_oid_equal(&empty, &*tree_id);
}

std::optional<std::string> Repo::head_message() const {
  const std::string encoding = commit_encoding();
  auto repo = open_repository(path);
  if (!repo) return std::nullopt;
  auto tip = head_commit(repo->get());
  if (!tip) return std::nullopt;
  const char* message = git_commit_message(tip->get());
  if (message == nullptr) return std::nullopt;
  // As git offers it: from the encoding the commit names into the one new
  // messages are written in.
  const char* named = git_commit_message_encoding(tip->get());
  const std::string from = named ? named : "UTF-8";
  std::optional<std::string> text = std::string(message);
  const bool same = from == encoding || (names_utf8(from) && names_utf8(encoding));
  if (!same) text = utils::convert_encoding(*text, from, encoding);
  if (!text || (names_utf8(encoding) && !utils::is_valid_utf8(*text))) return std::nullopt;
  return text;
}

std::optional<Oid> Repo::head_commit_id() const {
  auto repo = open_repository(path);
  if (!repo) return std::nullopt;
  git_oid id;
  if (git_reference_name_to_id(&id, repo->get(), "HEAD") != 0) {
    git_error_clear();
    return std::nullopt;
  }
  return to_oid(&id);
}

std::expected<Oid, std::string> Repo::head_after_commit(const std::optional<Oid>& before) const {
  const std::optional<Oid> now = head_commit_id();
  if (!now || now == before) return Error("HEAD did not move to a new commit");
  const git_oid id = to_git_oid(*now);
  if (auto checked = check_recorded(path, id); !checked) return Error(checked.error());
  return *now;
}

}  // namespace repo

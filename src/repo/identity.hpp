#pragma once
// Who a commit is recorded as: git's own answer (`git var`), so that
// everything git reads for it counts: the GIT_AUTHOR_* and GIT_COMMITTER_*
// variables, the author.*, committer.* and user.* settings, the includes
// that hold them (conditional ones too), EMAIL and user.useConfigOnly.
// Where git cannot be started, the library's answer: user.name and
// user.email, under the GIT_AUTHOR_* and GIT_COMMITTER_* variables.

#include <expected>
#include <string>
#include <string_view>

#include "repo/git_cli.hpp"
#include "repo/git_handle.hpp"

namespace repo {

struct CommitIdentities {
  SignaturePtr author;
  SignaturePtr committer;
};

// The author and committer of a commit made now in the repository.
// As in one git commit, both carry the same moment unless a variable dates
// one of them. Fails with git's reason when git knows no identity, or the
// library's when it knows none and git cannot be started.
std::expected<CommitIdentities, std::string> commit_identities(git_repository* repo, const GitPlace& place);

// The committer alone, as an amend records it.
std::expected<SignaturePtr, std::string> committer_identity(git_repository* repo, const GitPlace& place);

// A signature from git's form "Name <email> 1700000000 +0100" (a final line
// feed allowed); a failure names the text when it is not of that form.
std::expected<SignaturePtr, std::string> signature_from_ident(std::string_view ident);

}  // namespace repo

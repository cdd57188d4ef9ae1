#include "repo/identity.hpp"

#include <cstdlib>

#include "repo/git_cli.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

using Error = std::unexpected<std::string>;

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The date part of an ident, "1700000000 +0100", when the ident has one:
// the library would read a missing or odd one as the epoch.
std::optional<std::string_view> ident_date(std::string_view ident) {
  const std::size_t open = ident.find('<');
  const std::size_t close = ident.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  std::string_view date = ident.substr(close + 1);
  if (!date.starts_with(' ')) return std::nullopt;
  date.remove_prefix(1);
  const std::size_t space = date.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view seconds = date.substr(0, space), zone = date.substr(space + 1);
  if (!all_digits(seconds) || zone.size() != 5 || (zone[0] != '+' && zone[0] != '-') ||
      !all_digits(zone.substr(1)))
    return std::nullopt;
  return date;
}

// What `git var` says for GIT_AUTHOR_IDENT or GIT_COMMITTER_IDENT, its
// final line feed dropped.
std::expected<std::string, std::string> git_ident(const GitPlace& place, const std::string& variable,
                                                  const GitEnv& added = {}) {
  auto ran = run_git_output({"var", variable}, place, added);
  if (!ran) return Error(std::move(ran.error().message));
  std::string ident = std::move(*ran);
  if (ident.ends_with('\n')) ident.pop_back();
  return ident;
}

std::expected<SignaturePtr, std::string> committer_signature(const GitPlace& place, const GitEnv& added) {
  auto ident = git_ident(place, "GIT_COMMITTER_IDENT", added);
  if (!ident) return Error(ident.error());
  return signature_from_ident(*ident);
}

}  // namespace

std::expected<SignaturePtr, std::string> signature_from_ident(std::string_view ident) {
  if (ident.ends_with('\n')) ident.remove_suffix(1);
  const std::string text(ident);
  if (!ident_date(text) || text.find('\0') != std::string::npos)
    return Error("unexpected identity from git: " + utils::decode_lossy(text));
  ensure_libgit2();
  git_signature* raw = nullptr;
  if (git_signature_from_buffer(&raw, text.c_str()) != 0) return git_failure();
  return SignaturePtr(raw);
}

std::expected<CommitIdentities, std::string> commit_identities(const GitPlace& place) {
  auto author_ident = git_ident(place, "GIT_AUTHOR_IDENT");
  if (!author_ident) return Error(author_ident.error());
  auto author = signature_from_ident(*author_ident);
  if (!author) return Error(author.error());
  // git commit dates both from one reading of the clock; two runs of git
  // could read it on either side of a second's turn.
  GitEnv same_moment;
  if (std::getenv("GIT_AUTHOR_DATE") == nullptr && std::getenv("GIT_COMMITTER_DATE") == nullptr) {
    std::string moment = "@";
    moment += *ident_date(*author_ident);
    same_moment.emplace_back("GIT_COMMITTER_DATE", std::move(moment));
  }
  auto committer = committer_signature(place, same_moment);
  if (!committer) return Error(committer.error());
  return CommitIdentities{std::move(*author), std::move(*committer)};
}

std::expected<SignaturePtr, std::string> committer_identity(const GitPlace& place) {
  return committer_signature(place, {});
}

}  // namespace repo

#include "repo/identity.hpp"

#include <cstdlib>
#include <ctime>

#include "repo/git_date.hpp"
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

// The variables and the setting one side of a commit is taken from.
struct Role {
  const char* ident;  // what git var is asked
  const char* name;
  const char* email;
  const char* date;
};
constexpr Role kAuthor{"GIT_AUTHOR_IDENT", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_AUTHOR_DATE"};
constexpr Role kCommitter{"GIT_COMMITTER_IDENT", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL",
                          "GIT_COMMITTER_DATE"};

// Whether a variable dates the role; git takes an empty one for none.
bool dated(const Role& role) {
  const char* date = std::getenv(role.date);
  return date != nullptr && *date != '\0';
}

// What `git var` says for the role, its final line feed dropped.
std::expected<std::string, GitFailure> git_ident(const GitPlace& place, const Role& role,
                                                 const GitEnv& added = {}) {
  auto ran = run_git_output({"var", role.ident}, place, added);
  if (!ran) return std::unexpected(std::move(ran.error()));
  std::string ident = std::move(*ran);
  if (ident.ends_with('\n')) ident.pop_back();
  return ident;
}

// The variable, else the setting; the library's message when neither is there.
std::expected<std::string, std::string> variable_or_setting(git_config* config, const char* variable,
                                                            const char* setting) {
  if (const char* value = std::getenv(variable)) return std::string(value);
  if (config == nullptr) return Error(last_git_error("the configuration could not be read"));
  GitBuf value;
  if (git_config_get_string_buf(&value.buf, config, setting) != 0) return git_failure();
  return std::string(value.view());
}

// The role as the library gives it, at `now` unless its variable dates it.
std::expected<SignaturePtr, std::string> library_signature(git_config* config, const Role& role,
                                                           std::int64_t now) {
  auto name = variable_or_setting(config, role.name, "user.name");
  if (!name) return Error(name.error());
  auto email = variable_or_setting(config, role.email, "user.email");
  if (!email) return Error(email.error());
  GitTime when = local_git_time(now);
  if (dated(role)) {
    const char* date = std::getenv(role.date);
    const auto parsed = parse_git_date(date);
    if (!parsed) return Error("invalid date format: " + utils::decode_lossy(date));
    when = *parsed;
  }
  git_signature* raw = nullptr;
  if (git_signature_new(&raw, name->c_str(), email->c_str(), when.seconds, when.offset_minutes) != 0)
    return git_failure();
  return SignaturePtr(raw);
}

std::expected<CommitIdentities, std::string> library_identities(git_repository* repo) {
  const ConfigPtr config = config_snapshot(repo);
  // One reading of the clock for both, as for git's.
  const std::int64_t now = std::time(nullptr);
  auto author = library_signature(config.get(), kAuthor, now);
  if (!author) return Error(author.error());
  auto committer = library_signature(config.get(), kCommitter, now);
  if (!committer) return Error(committer.error());
  return CommitIdentities{std::move(*author), std::move(*committer)};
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

std::expected<CommitIdentities, std::string> commit_identities(git_repository* repo, const GitPlace& place) {
  auto author_ident = git_ident(place, kAuthor);
  if (!author_ident && !author_ident.error().started) return library_identities(repo);
  if (!author_ident) return Error(std::move(author_ident.error().message));
  auto author = signature_from_ident(*author_ident);
  if (!author) return Error(author.error());
  // git commit dates both from one reading of the clock; two runs of git
  // could read it on either side of a second's turn.
  GitEnv same_moment;
  if (!dated(kAuthor) && !dated(kCommitter)) {
    std::string moment = "@";
    moment += *ident_date(*author_ident);
    same_moment.emplace_back(kCommitter.date, std::move(moment));
  }
  auto committer_ident = git_ident(place, kCommitter, same_moment);
  if (!committer_ident) return Error(std::move(committer_ident.error().message));
  auto committer = signature_from_ident(*committer_ident);
  if (!committer) return Error(committer.error());
  return CommitIdentities{std::move(*author), std::move(*committer)};
}

std::expected<SignaturePtr, std::string> committer_identity(git_repository* repo, const GitPlace& place) {
  auto ident = git_ident(place, kCommitter);
  if (!ident && !ident.error().started) {
    const ConfigPtr config = config_snapshot(repo);
    return library_signature(config.get(), kCommitter, std::time(nullptr));
  }
  if (!ident) return Error(std::move(ident.error().message));
  return signature_from_ident(*ident);
}

}  // namespace repo

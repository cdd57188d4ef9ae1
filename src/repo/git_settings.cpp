// Settings asked of git itself, which reads every place they may be set:
// its environment (GIT_CONFIG_GLOBAL, GIT_CONFIG_COUNT, ...) and includes
// the library does not follow.

#include "repo/repo.hpp"

namespace repo {

std::optional<std::string> Repo::git_editor() const {
  // The caller has found EDITOR and VISUAL unset or unusable: emptied, git
  // does not answer with them, and answers with nothing where it would
  // fall back on its default.
  auto value = run_git_output({"var", "GIT_EDITOR"}, git_place(), {{"EDITOR", ""}, {"VISUAL", ""}});
  if (!value) return std::nullopt;
  if (value->ends_with('\n')) value->pop_back();
  if (value->empty()) return std::nullopt;
  return std::move(*value);
}

}  // namespace repo

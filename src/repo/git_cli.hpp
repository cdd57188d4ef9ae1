#pragma once
// Every run of the git program goes through here: an argument vector, never a
// shell; the git directory and work tree the program opened, given to git
// explicitly; no terminal; an environment that cannot point git at another
// repository.

#include <expected>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct git_repository;

namespace repo {

// Where a git run acts: the repository's own git directory (a linked work
// tree's own one) and its work tree, both as the library opened them. git
// is told both, never left to look for a repository upward from where it
// runs: a work tree outside its git directory (core.worktree, a separate
// git directory) may lie inside another repository's work tree.
class GitPlace {
 public:
  // An empty work tree stands for a repository without one (bare).
  GitPlace(std::string git_dir, std::string work_tree);

  // Where the library found the repository it opened.
  static GitPlace of(git_repository* repo);

  const std::string& git_dir() const { return git_dir_; }
  const std::string& work_tree() const { return work_tree_; }
  // Where git runs, so that paths are taken from the work tree's top: the
  // work tree, else the git directory.
  const std::string& run_dir() const { return work_tree_.empty() ? git_dir_ : work_tree_; }

 private:
  std::string git_dir_;
  std::string work_tree_;
};

using GitEnv = std::vector<std::pair<std::string, std::string>>;

struct GitFailure {
  bool started = true;       // false: git could not be started at all
  bool stopped = false;      // the run's stop request ended it, as Ctrl-c would have
  std::string message;       // what the callers show: git's reason (see git_failure_text), "stopped", or the
                             // system's error text
  std::string error_output;  // the whole standard error, decoded lossily

  // A rebase that stopped on conflicts rather than failing.
  bool stopped_on_conflict() const;
};

// Whether a rebase's standard error tells of a conflict stop: git's
// "CONFLICT" or "could not apply", case-sensitive. git 2.39 writes the
// CONFLICT lines to standard output, so on real runs "could not apply" is
// the one that counts.
bool tells_of_conflict(std::string_view error_output);

// Runs git with the arguments on the place. Exit status 0 is success; any
// other status or an end by a signal is a failure. A stop requested through
// `stop` (from another thread) interrupts git and whatever it started (its
// hooks, its filters) as Ctrl-c in a terminal would: the failure then says
// `stopped`, and the repository holds what git leaves after Ctrl-c.
std::expected<void, GitFailure> run_git(const std::vector<std::string>& args, const GitPlace& place,
                                        const GitEnv& added = {}, std::stop_token stop = {});

// The same with another program in git's place, so the failure rules can be
// exercised with exact output.
std::expected<void, GitFailure> run_git_program(const std::string& program,
                                                const std::vector<std::string>& args, const GitPlace& place,
                                                const GitEnv& added = {}, std::stop_token stop = {});

// The same run, giving git's standard output on success.
std::expected<std::string, GitFailure> run_git_output(const std::vector<std::string>& args,
                                                      const GitPlace& place, const GitEnv& added = {},
                                                      std::stop_token stop = {});
std::expected<std::string, GitFailure> run_git_program_output(const std::string& program,
                                                              const std::vector<std::string>& args,
                                                              const GitPlace& place, const GitEnv& added = {},
                                                              std::stop_token stop = {});

// git's reason from its standard error, decoded lossily: the first line
// that begins, after blanks, with "error:", "fatal:" or "!" (from there on;
// a CR ends a line here too), else the first line (one CR before its LF
// dropped). When standard error is empty, the reason is on standard output:
// its last line that is not blank (git commit's "nothing to commit, working
// tree clean" comes after the status it prints), its trailing blanks
// dropped; "unknown error" when neither holds text.
std::string git_failure_text(std::string_view error_output, std::string_view output = {});

// The variables no git child inherits from this process; GIT_DIR and
// GIT_WORK_TREE are then set to the place.
std::span<const std::string_view> scrubbed_git_variables();

// Restores one tracked work-tree file from the index, the path taken
// literally. Fails with "failed to run git checkout: {}" or
// "git checkout failed: {}" (the whole standard error, trimmed).
std::expected<void, std::string> discard_tracked_file(const GitPlace& place, const std::string& path,
                                                      std::stop_token stop = {});

// Commits the index (amend: amends HEAD, its author dated now) with git, so
// its hooks run and its signing applies, taking the message file's text as
// it stands. Fails with git's failure text, or the system's error text when
// git cannot be started.
std::expected<void, std::string> commit_with_git(const GitPlace& place, const std::string& message_file,
                                                 bool amend, std::stop_token stop = {});

}  // namespace repo

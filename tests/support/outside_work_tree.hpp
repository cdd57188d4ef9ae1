#pragma once
// A repository whose work tree lies outside its git directory, in each of
// the layouts git knows: V, whose work tree is the folder vendor/ of P,
// named by V's core.worktree (the "bare dotfiles" setup), by a .git file
// there pointing at a git directory elsewhere (`git init
// --separate-git-dir`), or as a linked work tree of V (`git worktree add`;
// V's own work tree then stands detached on an empty root commit).
// Enclosed, P is a repository of its own, which a git searching upward from
// the work tree would find; alone, P is a plain folder and no repository
// encloses the work tree.
//
// V: "V base" (b.txt, c.txt), then "V second" on main (c.txt); "V topic" on
// topic, from base, changes c.txt too. P: top.txt and vendor/b.txt
// committed, branches main and topic, and a change to top.txt staged.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_repo.hpp"
#include "utils/process.hpp"

namespace testing_support {

enum class Layout { CoreWorktree, SeparateGitDir, Linked };

class OutsideWorkTree {
 public:
  OutsideWorkTree(Layout layout, bool enclosed)
      : layout_(layout), enclosed_(enclosed), p(enclosed), v(layout != Layout::SeparateGitDir) {
    if (enclosed_) {
      p.write("top.txt", "P top\n").write("vendor/b.txt", "P b\n").commit("P base");
      p.git({"branch", "topic"});
      p.write("top.txt", "P staged\n").git({"add", "top.txt"});
    }
    switch (layout_) {
      case Layout::CoreWorktree:
        std::filesystem::create_directories(work_tree());
        v.git({"config", "core.worktree", work_tree()});
        break;
      case Layout::SeparateGitDir:
        v.git({"init", "-q", "-b", "main", "--separate-git-dir", git_dir(), work_tree()});
        break;
      case Layout::Linked:
        v.git({"commit", "-q", "--allow-empty", "-m", "V root"});
        v.set_next_time(v.next_time() + 60);
        v.git({"checkout", "-q", "--detach"});
        // Where P's own vendor/b.txt stood, which V's replaces in every layout.
        std::filesystem::remove_all(work_tree());
        v.git({"worktree", "add", "-q", work_tree(), "main"});
        break;
    }
    write("b.txt", "vendor b\n").write("c.txt", "c1\n");
    base = commit("V base");
    git({"checkout", "-q", "-b", "topic"});
    topic = write("c.txt", "c topic\n").commit("V topic");
    git({"checkout", "-q", "main"});
    second = write("c.txt", "c2\n").commit("V second");
  }

  std::string work_tree() const { return p.path() + "/vendor"; }
  // V's own git directory (the linked work tree's own one).
  std::string git_dir() const {
    switch (layout_) {
      case Layout::SeparateGitDir:
        return v.path() + "/repo.git";
      case Layout::Linked:
        return v.path() + "/.git/worktrees/vendor";
      case Layout::CoreWorktree:
        break;
    }
    return v.path() + "/.git";
  }
  // Where V's hooks, references and objects are.
  std::string common_dir() const {
    return layout_ == Layout::SeparateGitDir ? git_dir() : v.path() + "/.git";
  }
  // The path a user gives the program: the work tree, which finds its git
  // directory; in the core.worktree layout only the git directory knows
  // the work tree.
  std::string opened_path() const { return layout_ == Layout::CoreWorktree ? git_dir() : work_tree(); }

  OutsideWorkTree& write(const std::string& relative, const std::string& content) {
    write_file(work_tree() + "/" + relative, content);
    return *this;
  }
  std::string read(const std::string& relative) const { return read_file(work_tree() + "/" + relative); }

  // git on V, told where V is as a user of this layout tells it.
  std::string git(std::vector<std::string> args) {
    return v.git_in(work_tree(), with_place(std::move(args)));
  }
  std::string commit(const std::string& message) {
    git({"add", "-A"});
    git({"commit", "-q", "--no-verify", "-m", message});
    v.set_next_time(v.next_time() + 60);
    return trimmed(git({"rev-parse", "HEAD"}));
  }

  // git on V in this process's own environment, as the program's git runs
  // get it: with the same identity and dates, git's commits here are the
  // program's to the byte.
  utils::ProcessResult git_as_program(std::vector<std::string> args) const {
    args = with_place(std::move(args));
    args.insert(args.begin(), "git");
    utils::ProcessOptions options;
    options.cwd = work_tree();
    options.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"};
    auto run = utils::run_process(args, options);
    return run ? *run : utils::ProcessResult{};
  }

  // Everything of both repositories that a git run could change: HEAD,
  // the references, the index, the status and the state files of each, and
  // every file under P.
  std::string state() const { return p_state() + v_state() + files(); }
  std::string p_state() const {
    return enclosed_ ? "[P]\n" + repository_state(p.path(), {}, p.path() + "/.git") : std::string();
  }
  std::string v_state() const { return "[V]\n" + repository_state(work_tree(), place_args(), git_dir()); }
  std::string files() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (auto it = fs::recursive_directory_iterator(p.path()); it != fs::recursive_directory_iterator();
         ++it) {
      const std::string rel = it->path().lexically_relative(p.path()).string();
      // vendor/.git names a git directory by a path of this fixture's own.
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) found[rel] = read_file(it->path().string());
    }
    std::string out = "[files]\n";
    for (const auto& [path, content] : found) out += path + ": " + content;
    return out;
  }
  // V's HEAD commit but for its id: tree, parents, author and subject.
  std::string v_head() const {
    return output_at(work_tree(), with_place({"log", "-1", "--format=%T %P %an <%ae> %s"}));
  }

 private:
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::vector<std::string> place_args() const {
    return {"--git-dir=" + git_dir(), "--work-tree=" + work_tree()};
  }
  std::vector<std::string> with_place(std::vector<std::string> args) const {
    auto place = place_args();
    args.insert(args.begin(), place.begin(), place.end());
    return args;
  }
  // git's answer in the directory, in the tests' own git environment;
  // standard output alone, whether it succeeded or not.
  std::string output_at(const std::string& cwd, std::vector<std::string> args) const {
    args.insert(args.begin(), "git");
    utils::ProcessOptions options;
    options.cwd = cwd;
    options.set_env = git_env(home_.path());
    options.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"};
    auto run = utils::run_process(args, options);
    return run ? run->out : "(git did not start)\n";
  }
  std::string repository_state(const std::string& cwd, const std::vector<std::string>& place,
                               const std::string& git_dir) const {
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), place.begin(), place.end());
      return output_at(cwd, std::move(args));
    };
    std::string out = "HEAD " + run({"symbolic-ref", "-q", "HEAD"}) + run({"rev-parse", "HEAD"});
    out += run({"for-each-ref", "--format=%(refname) %(objectname) %(subject)"});
    out += "[index]\n" + run({"ls-files", "-s"});
    out += "[status]\n" + run({"status", "--porcelain", "-uall"});
    out += "[state]\n";
    for (const char* name : {"MERGE_HEAD", "REVERT_HEAD", "CHERRY_PICK_HEAD", "ORIG_HEAD", "rebase-merge",
                             "rebase-apply", "index.lock"})
      if (std::filesystem::exists(git_dir + "/" + name)) out += std::string(name) + "\n";
    return out;
  }

  Layout layout_;
  bool enclosed_;
  TempDir home_;

 public:
  TempRepo p;
  TempRepo v;
  std::string base, topic, second;
};

}  // namespace testing_support

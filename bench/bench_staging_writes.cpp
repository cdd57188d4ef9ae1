// The staging view's own writes on large work trees, each as the loop runs
// it: S, and the pass that takes the watcher's news of its write; c through
// an editor that writes the message at once, and the news of the commit;
// beside git add and git commit of the same change. On 100,000 tracked files
// with one changed, then with 10,000 changed, then on a tree of 200,000
// untracked files in one folder.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "action/commit_view_lists.hpp"
#include "fixtures.hpp"
#include "loop_run.hpp"
#include "main/event_loop.hpp"
#include "repo/repo.hpp"
#include "state/state.hpp"
#include "tui/memory_backend.hpp"

namespace {

using bench::Clock;
using bench::git;
using bench::must;

constexpr int kRuns = 5;

// The loop's passes, a key in each, timed.
struct Run : bench::LoopRun {
  using LoopRun::LoopRun;

  void pass() {
    if (app::run_pass(session, std::chrono::milliseconds(0)) == app::Pass::Quit) std::abort();
  }
  void key(tui::Event e) {
    events.push(std::move(e));
    pass();
  }
  double timed_key(tui::Event e) {
    const auto start = Clock::now();
    key(std::move(e));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // Passes until the lists and the files shown are loaded: they load on
  // other threads, behind the keys.
  void settle() {
    while (state.commit_view && (state.commit_view->loading || state.commit_view->reading)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      pass();
    }
  }
  // The watcher's news and the load it leads to; the news comes once the
  // write has been quiet for a while, so it is sent here by hand.
  double timed_news() {
    watcher_sender.send(watcher::Message{});
    const auto start = Clock::now();
    pass();
    settle();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  std::size_t listed() const {
    return state.commit_view ? state.commit_view->unstaged.size() + state.commit_view->staged.size() : 0;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double git_ms(const bench::Scratch& scratch, const std::string& dir, std::vector<std::string> args) {
  const auto start = Clock::now();
  must(git(scratch, dir, std::move(args)), "git");
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void append_line(const std::string& path, int n) {
  std::ofstream(path, std::ios::app) << "bench change " << n << "\n";
}

tui::Event key(char32_t c, tui::KeyModifiers m = tui::KeyModifiers::NONE) {
  return tui::KeyEvent::character(c, m);
}

// S, its news and git add of the same file; then c, its news and git
// commit. `file` is a tracked file the first row of the left list shows.
void measure(const char* what, const bench::Scratch& scratch, const std::string& dir,
             const std::string& file) {
  auto opened = repo::Repo::open(dir, 2000);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().message.c_str());
    std::exit(1);
  }
  Run run(std::move(*opened));
  const auto start = Clock::now();
  app::show_first_frame(run.session);
  run.settle();
  const double first = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!run.state.commit_view || run.state.commit_view->selected_path != file) {
    std::fprintf(stderr, "%s: the view did not open on %s\n", what, file.c_str());
    std::exit(1);
  }
  const std::size_t listed = run.listed();
  std::vector<double> stage, stage_news, add, commit, commit_news, git_commit;
  for (int i = 0; i < kRuns; ++i) {
    if (run.state.commit_view->selected_path != file) {
      std::fprintf(stderr, "%s: S would stage another file\n", what);
      std::exit(1);
    }
    stage.push_back(run.timed_key(key(U'S')));
    stage_news.push_back(run.timed_news());
    // Back to where it was: the file unstaged and selected again, first in
    // the left list.
    run.key(key(U'l', tui::KeyModifiers::CONTROL));
    run.key(key(U'U'));
    (void)run.timed_news();
    run.key(key(U'h', tui::KeyModifiers::CONTROL));
    while (run.state.commit_view->unstaged_index > 0) run.key(key(U'k', tui::KeyModifiers::CONTROL));
    run.settle();
    add.push_back(git_ms(scratch, dir, {"add", "--", file}));
    must(git(scratch, dir, {"reset", "-q", "--", file}), "git reset");
  }
  // The view closes once a commit leaves nothing; it opens again on the
  // next change.
  const auto show = [&run] {
    if (run.state.commit_view)
      action::refresh_commit_view(run.state, run.repo, 12);
    else
      (void)action::open_commit_view(run.state, run.repo);
  };
  for (int i = 0; i < kRuns; ++i) {
    append_line(dir + "/" + file, i);
    show();
    run.settle();
    while (run.state.commit_view && run.state.commit_view->unstaged_index > 0)
      run.key(key(U'k', tui::KeyModifiers::CONTROL));
    if (!run.state.commit_view || run.state.commit_view->selected_path != file) {
      std::fprintf(stderr, "%s: S would stage another file\n", what);
      std::exit(1);
    }
    run.key(key(U'S'));
    (void)run.timed_news();
    commit.push_back(run.timed_key(key(U'c')));
    commit_news.push_back(run.timed_news());
    if (!run.state.status_message || run.state.status_message->text.rfind("committed successfully", 0) != 0) {
      std::fprintf(stderr, "%s: c did not commit: %s\n", what,
                   run.state.status_message ? run.state.status_message->text.c_str() : "(nothing)");
      std::exit(1);
    }
    append_line(dir + "/" + file, 100 + i);
    must(git(scratch, dir, {"add", "--", file}), "git add");
    git_commit.push_back(git_ms(scratch, dir, {"commit", "-q", "-m", "git commit"}));
  }
  std::printf("%s (%zu files listed; first frame %.1f ms)\n", what, listed, first);
  std::printf("  S                                         %8.1f ms\n", median(stage));
  std::printf("  the watcher's news of S and its load      %8.1f ms\n", median(stage_news));
  std::printf("  git add                                   %8.1f ms\n", median(add));
  std::printf("  c (the editor writes the message)         %8.1f ms\n", median(commit));
  std::printf("  the watcher's news of c and its load      %8.1f ms\n", median(commit_news));
  std::printf("  git commit -m                             %8.1f ms\n", median(git_commit));
  std::printf("  S and its news / git add                  %8.2f\n",
              (median(stage) + median(stage_news)) / median(add));
  std::printf("  c and its news / git commit               %8.2f\n",
              (median(commit) + median(commit_news)) / median(git_commit));
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

int main() {
  const bench::Scratch scratch;
  const std::string editor = scratch.base() + "/editor";
  write_file(editor, "#!/bin/sh\nprintf 'bench commit\\n' > \"$1\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  ::setenv("EDITOR", editor.c_str(), 1);

  // The library's commit takes the identity from the configuration.
  const auto identify = [&](const std::string& dir) {
    must(git(scratch, dir, {"config", "user.name", "Bench"}), "git config");
    must(git(scratch, dir, {"config", "user.email", "bench@example.com"}), "git config");
  };

  {
    bench::LargeTree tree;
    tree.dirs = 1000;
    tree.changed = 1;
    const std::string dir = tree.build(scratch);
    identify(dir);
    measure("100,000 tracked files, one changed", scratch, dir, tree.file_name(0, 0));
    // 10,000 of them a line longer.
    for (int i = 0; i < 10'000; ++i) append_line(dir + "/" + tree.file_name(i / 100 * 10, i % 100), 0);
    bench::LargeTree::settle_index(scratch, dir);
    measure("100,000 tracked files, 10,000 changed", scratch, dir, tree.file_name(0, 0));
    std::filesystem::remove_all(dir);
  }
  {
    const std::string dir = scratch.base() + "/untracked";
    std::filesystem::create_directories(dir + "/logs");
    must(git(scratch, dir, {"init", "-q", "-b", "main"}), "git init");
    identify(dir);
    write_file(dir + "/a.txt", "a\n");
    must(git(scratch, dir, {"add", "a.txt"}), "git add");
    must(git(scratch, dir, {"commit", "-q", "-m", "base"}), "git commit");
    for (int i = 0; i < 200'000; ++i) write_file(dir + "/logs/f" + std::to_string(i) + ".log", "line\n");
    append_line(dir + "/a.txt", 0);
    measure("200,000 untracked files in one folder, one tracked file changed", scratch, dir, "a.txt");
  }
  return 0;
}

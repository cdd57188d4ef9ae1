#include "watcher/watcher.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "repo/repo.hpp"
#include "support/temp_repo.hpp"
#include "support/wait.hpp"

namespace {

using utils::Poll;
using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::TempRepo;
using testing_support::write_file;

// Generous: the machine may be busy; only arrival is checked, never timing.
constexpr auto ARRIVES_WITHIN = 10s;
constexpr auto SILENT_FOR = 1500ms;

bool message_arrives(utils::Receiver<watcher::Message>& changes) {
  return changes.recv_for(std::chrono::duration_cast<std::chrono::milliseconds>(ARRIVES_WITHIN)).has_value();
}

bool stays_silent(utils::Receiver<watcher::Message>& changes) {
  return !changes.recv_for(SILENT_FOR).has_value();
}

// Starts watching the repository's git directories and returns once the
// watches are in place: a probe write into the one given has come through,
// and every message it caused has been taken.
utils::Receiver<watcher::Message> watch_dirs(const std::string& git_dir, const std::string& common_dir) {
  auto changes = watcher::watch_git_dir(git_dir, common_dir);
  const auto deadline = std::chrono::steady_clock::now() + ARRIVES_WITHIN;
  bool ready = false;
  while (!ready && std::chrono::steady_clock::now() < deadline) {
    write_file(git_dir + "/watch-probe", "probe");
    ready = changes.recv_for(SILENT_FOR).has_value();
  }
  EXPECT_TRUE(ready) << "the watcher never saw a write";
  while (changes.recv_for(SILENT_FOR)) {
  }
  return changes;
}

// The same for the .git directory of an ordinary work tree.
utils::Receiver<watcher::Message> watch(const std::string& path) {
  return watch_dirs(path + "/.git", path + "/.git");
}

TEST(Watcher, OneWriteOneMessage) {
  TempRepo t;
  t.commit("first");
  auto changes = watch(t.path());
  write_file(t.path() + "/.git/description", "changed\n");
  EXPECT_TRUE(message_arrives(changes));
  EXPECT_TRUE(stays_silent(changes));
}

TEST(Watcher, BurstGivesOneMessage) {
  TempRepo t;
  t.commit("first");
  auto changes = watch(t.path());
  for (int i = 0; i < 30; ++i) {
    write_file(t.path() + "/.git/burst-" + std::to_string(i), "x");
    std::filesystem::create_directories(t.path() + "/.git/objects/burst/" + std::to_string(i));
    write_file(t.path() + "/.git/objects/burst/" + std::to_string(i) + "/object", "x");
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(message_arrives(changes));
  EXPECT_TRUE(stays_silent(changes));
}

// Half a second of quiet, seen from outside: while writes come less than that
// apart nothing is sent, nor for 450 ms after the last one began; then one
// message. A busy machine only delays a message, so the lower bound holds on
// any; the upper bound is judged on the best of a few tries, as load may
// delay any one of them.
TEST(Watcher, SendsHalfASecondAfterTheLastWrite) {
  using Clock = std::chrono::steady_clock;
  constexpr auto NOT_BEFORE = 450ms;
  constexpr auto SOON_AFTER = 1100ms;
  constexpr auto WRITE_GAP = 100ms;
  TempRepo t;
  t.commit("first");
  auto changes = watch(t.path());
  std::optional<Clock::duration> best;
  int tries = 0;
  for (int attempt = 0; attempt < 5 && !(best && *best < SOON_AFTER); ++attempt) {
    SCOPED_TRACE(attempt);
    // Four writes 100 ms apart; each one's events lie between the times
    // around it.
    Clock::time_point last_began{}, previous_began{};
    bool gap_too_long = false;
    for (int i = 0; i < 4; ++i) {
      if (i > 0) std::this_thread::sleep_for(WRITE_GAP);
      previous_began = last_began;
      last_began = Clock::now();
      write_file(t.path() + "/.git/quiet-" + std::to_string(i), "x" + std::to_string(attempt));
      // Two writes that may have come half a second apart could rightly give
      // a message between them: the try tells nothing then.
      if (i > 0 && Clock::now() - previous_began >= NOT_BEFORE) gap_too_long = true;
    }
    const bool early = changes
                           .recv_for(std::chrono::duration_cast<std::chrono::milliseconds>(
                               last_began + NOT_BEFORE - Clock::now()))
                           .has_value();
    if (gap_too_long) {
      while (changes.recv_for(SILENT_FOR)) {
      }
      continue;
    }
    ++tries;
    ASSERT_FALSE(early) << "a message within 450 ms of the last write";
    ASSERT_TRUE(message_arrives(changes));
    const Clock::duration after = Clock::now() - last_began;
    if (!best || after < *best) best = after;
  }
  ASSERT_GT(tries, 0) << "every try was too slow to tell";
  ASSERT_TRUE(best);
  EXPECT_LT(*best, SOON_AFTER) << std::chrono::duration_cast<std::chrono::milliseconds>(*best).count()
                               << " ms";
}

TEST(Watcher, ReadsGiveNothing) {
  TempRepo t;
  t.write("f.txt", "text").commit("first");
  t.write("f.txt", "changed");
  auto changes = watch(t.path());
  read_file(t.path() + "/.git/HEAD");
  auto opened = repo::Repo::open(t.path(), 2000);
  ASSERT_TRUE(opened);
  opened->refresh();
  EXPECT_TRUE(opened->has_changes());
  EXPECT_TRUE(opened->load_worktree_status(false));
  EXPECT_TRUE(stays_silent(changes));
}

TEST(Watcher, NewDirectoriesAreWatched) {
  TempRepo t;
  t.commit("first");
  auto changes = watch(t.path());
  std::filesystem::create_directories(t.path() + "/.git/refs/heads/topic/deeper");
  EXPECT_TRUE(message_arrives(changes));
  write_file(t.path() + "/.git/refs/heads/topic/deeper/file", "x");
  EXPECT_TRUE(message_arrives(changes));
}

TEST(Watcher, NothingToWatchEndsQuietly) {
  TempRepo t;
  const std::string git_dir = t.path() + "/.git";
  const std::string missing = t.path() + "/missing";
  for (const auto& [git, common] : {std::pair{missing, missing}, {git_dir, missing}, {missing, git_dir}}) {
    SCOPED_TRACE(git + " " + common);
    auto changes = watcher::watch_git_dir(git, common);
    std::optional<watcher::Message> got;
    Poll poll = Poll::Empty;
    testing_support::wait_until([&] { return (poll = changes.try_recv(got)) != Poll::Empty; },
                                ARRIVES_WITHIN);
    EXPECT_EQ(poll, Poll::Disconnected);
  }
}

// Wherever the git directory lies, what git changes in the repository the
// program opened arrives: a work tree outside its git directory
// (core.worktree, opened at the git directory), a separate git directory
// and a linked work tree (each opened at its work tree, whose .git is a
// file), whose references live in the common git directory and its HEAD in
// a git directory of its own, and a bare repository.
TEST(Watcher, WatchesTheGitDirectoryTheRepositoryWasOpenedWith) {
  struct Layout {
    const char* name;
    std::function<std::string(TempRepo&)> make;     // sets up the layout and gives the path to open
    std::vector<std::vector<std::string>> changes;  // git commands run in t, each a change to see
  };
  const Layout layouts[] = {
      {"core.worktree",
       [](TempRepo& t) {
         t.git({"config", "core.worktree", t.path() + "/../elsewhere"});
         std::filesystem::create_directories(t.path() + "/../elsewhere");
         return t.path() + "/.git";
       },
       {{"branch", "seen"}}},
      {"separate git directory",
       [](TempRepo& t) {
         t.git(
             {"init", "-q", "--separate-git-dir", t.path() + "/../separate.git", t.path() + "/../separate"});
         t.git_in(t.path() + "/../separate", {"commit", "-q", "--allow-empty", "-m", "first"});
         return t.path() + "/../separate";
       },
       {{"-C", "../separate", "branch", "seen"}}},
      {"linked work tree",
       [](TempRepo& t) {
         t.git({"worktree", "add", "-q", "-b", "linked", t.path() + "/../linked"});
         return t.path() + "/../linked";
       },
       {{"branch", "seen"}, {"-C", "../linked", "checkout", "-q", "--detach"}}},
      {"bare",
       [](TempRepo& t) {
         t.git({"clone", "-q", "--bare", t.path(), t.path() + "/../bare.git"});
         return t.path() + "/../bare.git";
       },
       {{"--git-dir=../bare.git", "branch", "seen"}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    TempRepo t;
    t.commit("first");
    const std::string path = layout.make(t);
    auto opened = repo::Repo::open(path, 2000);
    ASSERT_TRUE(opened) << opened.error().message;
    auto changes = watch_dirs(opened->git_dir, opened->common_dir);
    for (std::size_t i = 0; i < layout.changes.size(); ++i) {
      SCOPED_TRACE(layout.changes[i].back());
      // Only news of the change before this one may be waiting.
      if (i > 0)
        while (changes.recv_for(SILENT_FOR)) {
        }
      t.git(layout.changes[i]);
      EXPECT_TRUE(message_arrives(changes));
    }
  }
}

}  // namespace

namespace {

using Clock = watcher::Burst::Clock;
using std::chrono::milliseconds;

// When a burst's message goes out, for changes at these times (milliseconds
// from the first): every change is told of, at most LONGEST_WAIT after it.
std::vector<milliseconds> messages_for(const std::vector<milliseconds>& changes) {
  const Clock::time_point start{};
  watcher::Burst burst;
  std::vector<milliseconds> sent;
  const auto send_due_by = [&](Clock::time_point now) {
    if (const auto due = burst.due(); due && *due <= now) {
      sent.push_back(std::chrono::duration_cast<milliseconds>(*due - start));
      burst.sent();
    }
  };
  for (const milliseconds at : changes) {
    send_due_by(start + at);
    burst.change(start + at);
  }
  send_due_by(Clock::time_point::max());
  return sent;
}

TEST(WatcherBurst, QuietForHalfASecondOrWaitingTwoSeconds) {
  struct Case {
    const char* name;
    std::vector<milliseconds> changes;
    std::vector<milliseconds> sent;
  };
  const Case cases[] = {
      {"one change", {milliseconds(0)}, {milliseconds(500)}},
      {"a short burst: half a second after its last change",
       {milliseconds(0), milliseconds(100), milliseconds(450), milliseconds(900)},
       {milliseconds(1400)}},
      {"two bursts",
       {milliseconds(0), milliseconds(300), milliseconds(1000)},
       {milliseconds(800), milliseconds(1500)}},
      {"changes that never let it be quiet: two seconds after the first",
       {milliseconds(0), milliseconds(400), milliseconds(800), milliseconds(1200), milliseconds(1600),
        milliseconds(1900), milliseconds(2300)},
       {milliseconds(2000), milliseconds(2800)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messages_for(c.changes), c.sent);
  }
}

// A commit every 100 ms for 30 seconds: the log follows every two seconds,
// and half a second after the stream stops.
TEST(WatcherBurst, AStreamOfChangesIsFollowedAsItGoes) {
  std::vector<milliseconds> changes;
  for (int t = 0; t <= 30'000; t += 100) changes.emplace_back(t);
  const std::vector<milliseconds> sent = messages_for(changes);
  ASSERT_EQ(sent.size(), 16u);
  for (std::size_t i = 0; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i], milliseconds(2000 * (i + 1)));
  EXPECT_EQ(sent.back(), milliseconds(30'500));
  for (const milliseconds at : changes) {
    const auto told = std::ranges::lower_bound(sent, at);
    ASSERT_NE(told, sent.end());
    EXPECT_LE(*told - at, watcher::LONGEST_WAIT);
  }
}

TEST(Watcher, FailuresAreNamedForTheStatusBar) {
  EXPECT_EQ(watcher::watch_failure(ENOSPC), "Failed to watch .git directory: inotify watch limit reached");
  EXPECT_EQ(watcher::watch_failure(EMFILE),
            "Failed to watch .git directory: too many open files or inotify instances");
  EXPECT_EQ(watcher::watch_failure(EACCES),
            "Failed to watch .git directory: Permission denied (os error 13)");
}

// A .git directory that cannot be watched (here one the user may not read):
// the thread says why, once, and ends.
TEST(Watcher, AFailureToWatchIsSentOnceBeforeTheEnd) {
  TempRepo t;
  t.commit("first");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    // Not even root: the permissions must count.
    if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) ::_exit(1);
    ::chmod((t.path() + "/.git").c_str(), 0);
    auto changes = watcher::watch_git_dir(t.path() + "/.git", t.path() + "/.git");
    std::string said;
    auto first = changes.recv_for(std::chrono::milliseconds(10'000));
    said = !first ? "(nothing)" : first->failure ? *first->failure : "(a change)";
    std::optional<watcher::Message> after;
    Poll poll = Poll::Empty;
    for (int i = 0; i < 1000 && (poll = changes.try_recv(after)) == Poll::Empty; ++i) ::usleep(10'000);
    said += poll == Poll::Disconnected ? "\nended" : "\nnot ended";
    [[maybe_unused]] ssize_t w = ::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod((t.path() + "/.git").c_str(), 0755);
  EXPECT_EQ(got, "Failed to watch .git directory: Permission denied (os error 13)\nended");
}

}  // namespace

#include "watcher/watcher.hpp"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tui/fatal.hpp"
#include "utils/text.hpp"
#include "utils/worker.hpp"

namespace watcher {

namespace {

using Clock = std::chrono::steady_clock;

// Changes only: opening and reading must not count, or the program's own
// reload would set off the next one.
constexpr std::uint32_t CHANGES = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Why watching cannot start or go on; `quiet` where there was nothing to
// watch (no .git directory), which is no failure to tell of.
struct Stop {
  std::string why;
  bool quiet = false;
};

class Inotify {
 public:
  Inotify() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), init_errno_(fd_ < 0 ? errno : 0) {}
  ~Inotify() {
    if (fd_ >= 0) ::close(fd_);
  }
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;

  // The watched directory and every directory below it, or why it, or one
  // below it that still exists, cannot be watched.
  std::expected<void, Stop> watch_root(const std::string& root) {
    if (fd_ < 0) return std::unexpected(Stop{watch_failure(init_errno_)});
    roots_.push_back(root);
    return watch_tree(root);
  }

  // Waits until `deadline` (forever when absent) for events and reads all
  // that are there. False when nothing came in time.
  std::expected<bool, Stop> wait_and_read(std::optional<Clock::time_point> deadline) {
    for (;;) {
      int ms = -1;
      if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
      }
      pollfd p{fd_, POLLIN, 0};
      const int n = ::poll(&p, 1, ms);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(Stop{watch_failure(errno)});
      if (n == 0) {
        if (deadline && Clock::now() < *deadline) continue;
        return false;
      }
      read_events();
      return true;
    }
  }

 private:
  std::expected<void, Stop> watch_tree(const std::string& top) {
    std::vector<std::string> pending{top};
    bool first = true;
    while (!pending.empty()) {
      std::string dir = std::move(pending.back());
      pending.pop_back();
      // The top is taken as given (a symbolic link, even a file); below it
      // only real directories, so a link cannot lead round in a circle.
      const std::uint32_t flags = first ? CHANGES : (CHANGES | IN_ONLYDIR | IN_DONT_FOLLOW);
      const int wd = ::inotify_add_watch(fd_, dir.c_str(), flags);
      if (wd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        // Gone since it was listed: its own deletion is an event already.
        if (!first && missing) continue;
        return std::unexpected(Stop{watch_failure(errno), first && missing});
      }
      first = false;
      list_subdirectories(dir, pending);
      dirs_[wd] = std::move(dir);
    }
    return {};
  }

  static void list_subdirectories(const std::string& dir, std::vector<std::string>& out) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = dir + "/" + e->d_name;
      bool is_dir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st {};
        is_dir = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      if (is_dir) out.push_back(std::move(path));
    }
    ::closedir(d);
  }

  void read_events() {
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // drained (EAGAIN)
      for (const char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        handle(*e);
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

  void handle(const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
      // Directories made while events were lost are not watched yet.
      for (const std::string& root : roots_) (void)watch_tree(root);
      return;
    }
    if (e.mask & IN_IGNORED) {
      dirs_.erase(e.wd);
      return;
    }
    // A directory made or moved in is watched with all it already holds;
    // one that cannot be is simply not watched.
    if ((e.mask & IN_ISDIR) && (e.mask & (IN_CREATE | IN_MOVED_TO)) && e.len > 0) {
      auto it = dirs_.find(e.wd);
      if (it != dirs_.end()) (void)watch_tree(it->second + "/" + e.name);
    }
  }

  int fd_;
  int init_errno_;
  std::vector<std::string> roots_;
  std::unordered_map<int, std::string> dirs_;
};

// The directories to watch, none inside another: a linked work tree's git
// directory lies in the common one's "worktrees".
std::vector<std::string> watched_roots(const std::string& git_dir, const std::string& common_dir) {
  const auto inside = [](const std::string& dir, const std::string& top) {
    return dir == top || dir.starts_with(top + "/");
  };
  if (inside(git_dir, common_dir)) return {common_dir};
  if (inside(common_dir, git_dir)) return {git_dir};
  return {git_dir, common_dir};
}

// Ends the thread; a failure worth telling of is its last message.
void stop(utils::Sender<Message>& changed, const Stop& why) {
  if (!why.quiet) changed.send(Message{why.why});
}

void run(utils::Sender<Message> changed, const std::vector<std::string>& roots) {
  Inotify inotify;
  for (const std::string& root : roots)
    if (auto watched = inotify.watch_root(root); !watched) return stop(changed, watched.error());
  Burst burst;
  for (;;) {
    const auto got = inotify.wait_and_read(burst.due());
    if (!got) return stop(changed, got.error());
    if (*got) burst.change(Clock::now());
    const auto due = burst.due();
    if (!due || Clock::now() < *due) continue;
    burst.sent();
    // Nobody will ever listen again once the loop has let go of its end.
    if (!changed.send(Message{})) return;
  }
}

}  // namespace

void Burst::change(Clock::time_point at) {
  if (!waiting_) first_ = at;
  waiting_ = true;
  last_ = at;
}

std::optional<Burst::Clock::time_point> Burst::due() const {
  if (!waiting_) return std::nullopt;
  return std::min(last_ + QUIET_PERIOD, first_ + LONGEST_WAIT);
}

std::string watch_failure(int errnum) {
  std::string why;
  switch (errnum) {
    case ENOSPC:
      why = "inotify watch limit reached";
      break;
    case EMFILE:
      why = "too many open files or inotify instances";
      break;
    default:
      why = utils::os_error_text(errnum);
  }
  return "Failed to watch .git directory: " + why;
}

utils::Receiver<Message> watch_git_dir(const std::string& git_dir, const std::string& common_dir) {
  auto [sender, receiver] = utils::make_channel<Message>();
  utils::spawn_detached(
      [sender = std::move(sender), roots = watched_roots(git_dir, common_dir)]() mutable {
        run(std::move(sender), roots);
      },
      tui::fatal);
  return std::move(receiver);
}

}  // namespace watcher

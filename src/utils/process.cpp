#include "utils/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "utils/fd.hpp"
#include "utils/text.hpp"

extern char** environ;

namespace utils {
namespace {

struct Pipe {
  Fd read, write;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.fd = fds[0];
    write.fd = fds[1];
    return true;
  }
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttr {
  posix_spawnattr_t attr;
  SpawnAttr() { posix_spawnattr_init(&attr); }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> env;
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  auto dropped = [&](std::string_view name) {
    return std::ranges::find(options.unset_env, name) != options.unset_env.end() ||
           std::ranges::any_of(options.set_env, [&](const auto& kv) { return kv.first == name; });
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (!dropped(name_of(entry))) env.emplace_back(entry);
  }
  for (const auto& [name, value] : options.set_env) env.push_back(name + "=" + value);
  return env;
}

// Writes to a pipe whose reader may be gone must not raise SIGPIPE in this
// process: block it on this thread and swallow any that became pending.
struct SigpipeGuard {
  sigset_t old;
  bool was_pending = false;
  SigpipeGuard() {
    sigset_t pipe_set, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigpending(&pending);
    was_pending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  }
  ~SigpipeGuard() {
    if (!was_pending) {
      sigset_t pipe_set, pending;
      sigemptyset(&pipe_set);
      sigaddset(&pipe_set, SIGPIPE);
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE)) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
};

// Ignores interrupt and quit in this process for as long as it lives, so a
// key typed at the child does not end the program behind it.
struct IgnoreTerminalSignals {
  struct ::sigaction old_int {
  }, old_quit{};
  IgnoreTerminalSignals() {
    struct ::sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
  }
  ~IgnoreTerminalSignals() {
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
  }
};

struct Argv {
  std::vector<std::string> env, args;
  std::vector<char*> envp, argp;
  Argv(const std::vector<std::string>& argv, const ProcessOptions& options)
      : env(child_environment(options)), args(argv) {
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
  }
};

void set_child_signals(SpawnAttr& sa, short extra_flags) {
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&sa.attr, &defaults);
  posix_spawnattr_setsigmask(&sa.attr, &empty);
  posix_spawnattr_setflags(&sa.attr,
                           static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags));
}

void take_status(int status, ProcessResult& result) {
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
}

// Starts the child with the file actions given; the working directory,
// environment, signals and session as the options say.
std::expected<pid_t, std::string> spawn(const std::vector<std::string>& argv, const ProcessOptions& options,
                                        FileActions& fa, bool new_session) {
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa.actions, options.cwd.c_str());
  SpawnAttr sa;
  set_child_signals(sa, new_session ? POSIX_SPAWN_SETSID : 0);
  Argv command(argv, options);
  pid_t pid = -1;
  const int rc =
      posix_spawnp(&pid, command.argp[0], &fa.actions, &sa.attr, command.argp.data(), command.envp.data());
  if (rc != 0) return std::unexpected(os_error_text(rc));
  return pid;
}

// ---- The children being waited on ----
//
// Process-wide by necessity: the handlers of the signals that end the
// program can reach nothing else. Each slot holds one child's process id
// and how it is ended, in one word a handler reads at once.

enum class Ending : std::uint64_t {
  Group = 1,   // its own session: it and everything it started
  Alone = 2,   // the child itself
  HangUp = 3,  // on the terminal, in this program's own group
};

constexpr std::size_t MOST_TRACKED = 64;
std::atomic<std::uint64_t> g_running[MOST_TRACKED];
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// Set for good once the program's children are being ended: a child entered
// in the table after the table was looked through is ended by the thread
// that entered it. Each side writes before it reads, both in one order, so
// one of the two always sees the other.
std::atomic<bool> g_ending{false};

constexpr std::uint64_t pack(pid_t pid, Ending how) {
  return (static_cast<std::uint64_t>(how) << 32) | static_cast<std::uint32_t>(pid);
}
constexpr pid_t pid_of(std::uint64_t slot) { return static_cast<pid_t>(slot & 0xffffffffu); }
constexpr Ending ending_of(std::uint64_t slot) { return static_cast<Ending>(slot >> 32); }

// Whom a signal for the child reaches.
pid_t signal_target(pid_t pid, Ending how) { return how == Ending::Group ? -pid : pid; }
int first_signal(Ending how) { return how == Ending::HangUp ? SIGHUP : SIGINT; }

// Whether anything the signal would reach is still there.
bool still_there(pid_t target) { return ::kill(target, 0) == 0 || errno == EPERM; }

std::int64_t now_ms() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Holds a slot while the child is waited on (and, once asked to stop, until
// what it started is gone); more children than slots go untracked.
class Tracked {
 public:
  Tracked(pid_t pid, Ending how) {
    for (std::size_t i = 0; i < MOST_TRACKED; ++i) {
      std::uint64_t empty = 0;
      if (g_running[i].compare_exchange_strong(empty, pack(pid, how))) {
        slot_ = static_cast<int>(i);
        break;
      }
    }
    if (g_ending.load()) ::kill(signal_target(pid, how), SIGKILL);
  }
  ~Tracked() { release(); }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  void release() {
    if (slot_ >= 0) g_running[slot_].store(0);
    slot_ = -1;
  }

 private:
  int slot_ = -1;
};

// Wakes the waiting thread from the thread that asks the run to stop.
struct WakeOnStop {
  int fd;
  void operator()() const noexcept {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &one, sizeof one);
  }
};

// Whether the child has ended, without reaping it, so that its slot is
// given up while its process id is still its own.
std::expected<bool, std::string> has_ended(pid_t pid, bool block) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) == 0)
      return info.si_pid == pid;
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
}

std::expected<int, std::string> reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  return status;
}

std::expected<ProcessResult, std::string> wait_for_result(pid_t pid) {
  auto status = reap(pid);
  if (!status) return std::unexpected(status.error());
  ProcessResult result;
  take_status(*status, result);
  return result;
}

std::expected<ProcessResult, std::string> run_in_terminal(const std::vector<std::string>& argv,
                                                          const ProcessOptions& options) {
  FileActions fa;
  IgnoreTerminalSignals ignore;
  auto pid = spawn(argv, options, fa, false);
  if (!pid) return std::unexpected(pid.error());
  Tracked tracked(*pid, Ending::HangUp);
  if (auto ended = has_ended(*pid, true); !ended) return std::unexpected(ended.error());
  tracked.release();
  return wait_for_result(*pid);
}

}  // namespace

std::expected<ProcessResult, std::string> run_process(const std::vector<std::string>& argv,
                                                      const ProcessOptions& options) {
  if (argv.empty()) return std::unexpected(os_error_text(EINVAL));
  if (options.inherit_terminal) return run_in_terminal(argv, options);
  if (options.stop.stop_requested()) {
    ProcessResult nothing;
    nothing.stopped = true;
    return nothing;
  }

  const bool piped = !options.discard_output;
  Pipe out, err, in;
  if (piped && (!out.open() || !err.open())) return std::unexpected(os_error_text(errno));
  if (options.input && !in.open()) return std::unexpected(os_error_text(errno));
  Fd devnull;
  if (!options.input || options.discard_output) {
    devnull.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull.fd < 0) return std::unexpected(os_error_text(errno));
  }

  // Made before the child, so that a stop asked for meanwhile is not missed.
  Fd stop_wake;
  if (options.stop.stop_possible()) {
    stop_wake.fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_wake.fd < 0) return std::unexpected(os_error_text(errno));
  }

  FileActions fa;
  posix_spawn_file_actions_adddup2(&fa.actions, options.input ? in.read.fd : devnull.fd, 0);
  const int out_fd = piped ? out.write.fd : devnull.fd;
  const int err_fd = piped ? err.write.fd : devnull.fd;
  posix_spawn_file_actions_adddup2(&fa.actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&fa.actions, err_fd, 2);
  auto pid = spawn(argv, options, fa, options.new_session);
  out.write.reset();
  err.write.reset();
  in.read.reset();
  devnull.reset();
  if (!pid) return std::unexpected(pid.error());

  const Ending how = options.new_session && !options.discard_output ? Ending::Group : Ending::Alone;
  Tracked tracked(*pid, how);
  std::optional<std::stop_callback<WakeOnStop>> on_stop;
  if (stop_wake.fd >= 0) on_stop.emplace(options.stop, WakeOnStop{stop_wake.fd});
  // Where it cannot be had (an old kernel), the child's end is looked for
  // every few milliseconds instead.
  Fd ended(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
  constexpr int LOOK_AGAIN_MS = 10;

  ProcessResult result;
  SigpipeGuard guard;
  std::string_view pending_input = options.input ? std::string_view(*options.input) : std::string_view();
  if (options.input && pending_input.empty()) in.write.reset();
  if (in.write.fd >= 0) ::fcntl(in.write.fd, F_SETFL, ::fcntl(in.write.fd, F_GETFL) | O_NONBLOCK);

  std::optional<int> status;
  std::optional<std::int64_t> kill_at;  // asked to stop: when what is left is killed
  bool killed = false;
  char buf[65536];
  for (;;) {
    const bool reading = out.read.fd >= 0 || err.read.fd >= 0;
    if (status && in.write.fd >= 0) in.write.reset();  // no one is left to read the rest
    // Once asked to stop, the run is over when nothing it started is left.
    const bool lingering = kill_at && !killed && still_there(signal_target(*pid, how));
    if (status && !reading && !lingering) break;

    pollfd fds[5];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1, stop_i = -1, end_i = -1;
    if (out.read.fd >= 0) out_i = n, fds[n++] = {out.read.fd, POLLIN, 0};
    if (err.read.fd >= 0) err_i = n, fds[n++] = {err.read.fd, POLLIN, 0};
    if (in.write.fd >= 0) in_i = n, fds[n++] = {in.write.fd, POLLOUT, 0};
    if (stop_wake.fd >= 0 && !kill_at) stop_i = n, fds[n++] = {stop_wake.fd, POLLIN, 0};
    if (!status && ended.fd >= 0) end_i = n, fds[n++] = {ended.fd, POLLIN, 0};
    int timeout = -1;
    if (!status && ended.fd < 0) timeout = LOOK_AGAIN_MS;
    if (kill_at && !killed) {
      const auto left = static_cast<int>(std::max<std::int64_t>(0, *kill_at - now_ms()));
      timeout = status && !reading ? std::min(left, LOOK_AGAIN_MS) : left;
    }
    if (::poll(fds, static_cast<nfds_t>(n), timeout) < 0 && errno != EINTR) {
      // Nothing to wait on any more: the child's end, and no output.
      out.read.reset();
      err.read.reset();
      ended.reset();
    }
    auto ready = [&](int index) { return index >= 0 && fds[index].revents != 0; };
    auto drain = [&](int index, Fd& fd, std::string& sink) {
      if (!ready(index)) return;
      ssize_t got = ::read(fd.fd, buf, sizeof buf);
      if (got > 0)
        sink.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        fd.reset();
    };
    drain(out_i, out.read, result.out);
    drain(err_i, err.read, result.err);
    if (ready(in_i)) {
      ssize_t put = ::write(in.write.fd, pending_input.data(), pending_input.size());
      if (put > 0) pending_input.remove_prefix(static_cast<std::size_t>(put));
      if ((put < 0 && errno != EINTR && errno != EAGAIN) || pending_input.empty()) in.write.reset();
    }
    if (!status && (ready(end_i) || ended.fd < 0)) {
      auto gone = has_ended(*pid, false);
      if (!gone) return std::unexpected(gone.error());
      if (*gone) {
        // Its process id stays its group's while anything of the group is
        // left: the slot is kept for as long as that is waited out.
        if (!kill_at) tracked.release();
        auto reaped = reap(*pid);
        if (!reaped) return std::unexpected(reaped.error());
        status = *reaped;
      }
    }
    if (ready(stop_i) && (!status || reading)) {
      // Only a child that had not ended counts as stopped: one that ended
      // first keeps its own outcome.
      result.stopped = !status;
      ::kill(signal_target(*pid, how), SIGINT);
      kill_at = now_ms() + STOP_GRACE.count();
    }
    if (kill_at && !killed && now_ms() >= *kill_at) {
      ::kill(signal_target(*pid, how), SIGKILL);
      killed = true;
    }
  }
  take_status(*status, result);
  return result;
}

std::expected<int, std::string> start_process(const std::vector<std::string>& argv,
                                              const ProcessOptions& options) {
  if (argv.empty()) return std::unexpected(os_error_text(EINVAL));
  Fd devnull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devnull.fd < 0) return std::unexpected(os_error_text(errno));
  FileActions fa;
  for (int target = 0; target <= 2; ++target)
    posix_spawn_file_actions_adddup2(&fa.actions, devnull.fd, target);
  return spawn(argv, options, fa, options.new_session);
}

std::expected<ProcessResult, std::string> wait_process(int pid) { return wait_for_result(pid); }

void end_running_children() noexcept {
  const int saved = errno;
  g_ending.store(true);
  std::uint64_t left[MOST_TRACKED];
  for (std::size_t i = 0; i < MOST_TRACKED; ++i) {
    left[i] = g_running[i].load();
    if (left[i] != 0)
      ::kill(signal_target(pid_of(left[i]), ending_of(left[i])), first_signal(ending_of(left[i])));
  }
  const std::int64_t kill_at = now_ms() + STOP_GRACE.count();
  for (;;) {
    bool any = false;
    for (std::uint64_t& slot : left) {
      if (slot == 0) continue;
      // The child's own end, which the thread waiting on it may not be
      // there to take (a signal handler may be running on it).
      ::waitpid(pid_of(slot), nullptr, WNOHANG);
      if (still_there(signal_target(pid_of(slot), ending_of(slot))))
        any = true;
      else
        slot = 0;
    }
    if (!any || now_ms() >= kill_at) break;
    timespec nap{0, 10'000'000};
    ::nanosleep(&nap, nullptr);
  }
  for (const std::uint64_t slot : left)
    if (slot != 0) ::kill(signal_target(pid_of(slot), ending_of(slot)), SIGKILL);
  errno = saved;
}

}  // namespace utils

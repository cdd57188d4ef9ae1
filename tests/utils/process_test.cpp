#include "utils/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>

#include "support/processes.hpp"
#include "support/temp_repo.hpp"

namespace {

using testing_support::process_ends;
using testing_support::process_over;
using testing_support::read_file;
using testing_support::run_forever;
using testing_support::written_pid;
using utils::run_process;

TEST(Process, CapturesBothStreamsWithoutDeadlock) {
  utils::ProcessOptions o;
  o.input = "in";
  // Far more than a pipe holds, on both streams at once.
  auto r = run_process({"sh", "-c",
                        "head -c 300000 /dev/zero | tr '\\0' a; head -c 300000 /dev/zero | tr '\\0' b >&2; "
                        "cat; exit 3"},
                       o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->out, std::string(300000, 'a') + "in");
  EXPECT_EQ(r->err, std::string(300000, 'b'));
  EXPECT_FALSE(r->success());
  EXPECT_FALSE(r->stopped);
}

TEST(Process, FeedsInputAndRunsInTheDirectory) {
  utils::ProcessOptions o;
  o.cwd = "/";
  o.input = std::string(200000, 'x');
  auto r = run_process({"sh", "-c", "pwd; wc -c"}, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "/\n200000\n");
  // Without input the child reads /dev/null.
  r = run_process({"cat"});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success());
  EXPECT_EQ(r->out, "");
}

TEST(Process, InputTheChildNeverReads) {
  utils::ProcessOptions o;
  o.input = std::string(1 << 20, 'x');
  auto r = run_process({"true"}, o);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success());
}

TEST(Process, EnvironmentChanges) {
  utils::ProcessOptions o;
  o.set_env = {{"TARNWICK_A", "1"}};
  o.unset_env = {"HOME"};
  auto r = run_process({"sh", "-c", "echo \"$TARNWICK_A-${HOME-unset}\""}, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "1-unset\n");
}

TEST(Process, SignalsAndMissingPrograms) {
  auto r = run_process({"sh", "-c", "kill -TERM $$"});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->exit_code);
  EXPECT_EQ(r->signal, 15);

  auto missing = run_process({"tarnwick-no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(Process, ChildHasNoControllingTerminalAndDefaultSigpipe) {
  // A session leader of its own: its session id is its process id.
  auto r = run_process(
      {"sh", "-c",
       "read -r pid comm state ppid pgrp sid rest < /proc/$$/stat; [ \"$sid\" = $$ ] && echo leader"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "leader\n");
  // yes dies of SIGPIPE once head is done, instead of looping forever.
  r = run_process({"sh", "-c", "yes | head -n 1"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "y\n");
}

struct ScratchDir {
  ScratchDir() {
    char pattern[] = "/tmp/tarnwick-process-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string path;
};

TEST(Process, DiscardedOutputWaitsForTheChildOnly) {
  ScratchDir dir;
  utils::ProcessOptions o;
  o.input = "0123456789abcdef";
  o.discard_output = true;
  // Like a clipboard program: reads its input, leaves a process behind that
  // keeps standard output and error open, and exits.
  const std::string script = "cat > '" + dir.path + "/got'; o=$(readlink /proc/$$/fd/1); echo \"$o\" > '" +
                             dir.path +
                             "/out'; "
                             "sleep 1000 & echo $! > '" +
                             dir.path + "/bg'; echo gone; echo gone >&2; exit 4";
  auto r = run_process({"sh", "-c", script}, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 4);
  EXPECT_EQ(r->out, "");
  EXPECT_EQ(r->err, "");
  EXPECT_EQ(read_file(dir.path + "/got"), "0123456789abcdef");
  EXPECT_EQ(read_file(dir.path + "/out"), "/dev/null\n");
  ::kill(std::atoi(read_file(dir.path + "/bg").c_str()), SIGKILL);

  // A child that never reads its input still ends the run.
  o.input = std::string(1 << 20, 'x');
  r = run_process({"true"}, o);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success());
  auto missing = run_process({"tarnwick-no-such-program"}, o);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(Process, StartedChildIsOffTheTerminalAndWaitedForLater) {
  ScratchDir dir;
  const std::string script = "fds=$(for fd in 0 1 2; do readlink /proc/$$/fd/$fd; done); echo \"$fds\" > '" +
                             dir.path +
                             "/fds'; read -r pid comm state ppid pgrp sid rest < /proc/$$/stat; "
                             "[ \"$sid\" = $$ ] && exit 7; exit 1";
  auto pid = utils::start_process({"sh", "-c", script});
  ASSERT_TRUE(pid);
  auto r = utils::wait_process(*pid);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 7);
  EXPECT_EQ(read_file(dir.path + "/fds"), "/dev/null\n/dev/null\n/dev/null\n");
  EXPECT_FALSE(utils::wait_process(*pid));  // reaped once only

  auto missing = utils::start_process({"tarnwick-no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// ---- Ending a run ----

TEST(Process, StopEndsTheChildAndWhatItStarted) {
  // Discarded output: only the child is waited for, and only it ends (a
  // clipboard program's selection outlives it).
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard);
    ScratchDir dir;
    std::stop_source stop;
    utils::ProcessOptions o;
    o.discard_output = discard;
    o.stop = stop.get_token();
    std::thread asker([&] {
      written_pid(dir.path + "/started");
      written_pid(dir.path + "/child");
      stop.request_stop();
    });
    auto r = run_process({"sh", "-c", run_forever(dir.path)}, o);
    asker.join();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->stopped);
    EXPECT_FALSE(r->exit_code);
    EXPECT_EQ(r->signal, SIGINT);  // as Ctrl-c ends it
    EXPECT_TRUE(process_ends(written_pid(dir.path + "/child")));
    const pid_t started = written_pid(dir.path + "/started");
    if (discard)
      EXPECT_FALSE(process_over(started));
    else
      EXPECT_TRUE(process_ends(started));
    ::kill(started, SIGKILL);
  }
}

TEST(Process, StopAskedBeforeTheRunStartsNothing) {
  ScratchDir dir;
  std::stop_source stop;
  stop.request_stop();
  utils::ProcessOptions o;
  o.stop = stop.get_token();
  auto r = run_process({"sh", "-c", "touch '" + dir.path + "/ran'"}, o);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->stopped);
  EXPECT_FALSE(r->success());
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/ran"));

  // A stop that is never asked for changes nothing.
  std::stop_source unused;
  o.stop = unused.get_token();
  r = run_process({"sh", "-c", "echo ran; exit 5"}, o);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->stopped);
  EXPECT_EQ(r->exit_code, 5);
  EXPECT_EQ(r->out, "ran\n");
}

// As the program ends: a run waited on by another thread ends with what it
// started, a child started and left to itself (a browser) does not.
TEST(Process, EndingRunningChildrenSparesOnlyStartedOnes) {
  ScratchDir dir;
  auto left_alone = utils::start_process({"sleep", "1000"});
  ASSERT_TRUE(left_alone);
  std::thread runner([&] { (void)run_process({"sh", "-c", run_forever(dir.path)}); });
  const pid_t child = written_pid(dir.path + "/child");
  const pid_t started = written_pid(dir.path + "/started");
  utils::end_running_children();
  runner.join();
  EXPECT_TRUE(process_ends(child));
  EXPECT_TRUE(process_ends(started));
  EXPECT_FALSE(process_over(*left_alone));
  ::kill(*left_alone, SIGKILL);
  (void)utils::wait_process(*left_alone);
}

}  // namespace

#pragma once
// Processes a test started through the program and must see ended: whether
// one is over, and the process ids the scripts of the tests write down.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <fstream>
#include <string>

#include "support/wait.hpp"

namespace testing_support {

// Whether the process is over: not there, or dead and waiting for whoever
// adopted it to reap it.
inline bool process_over(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto name_end = line.rfind(')');
  return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z';
}

// Whether the process is over within a few seconds: a process killed has
// closed its files a moment before it is dead.
inline bool process_ends(pid_t pid) {
  return wait_until([&] { return process_over(pid); }, std::chrono::seconds(5));
}

// The process id a script wrote to the file, once it has.
inline pid_t written_pid(const std::string& file) {
  pid_t pid = 0;
  EXPECT_TRUE(wait_until([&] {
    std::ifstream in(file);
    return static_cast<bool>(in >> pid);
  })) << file;
  return pid;
}

// A shell script's lines that start something meant to run forever and
// write down both process ids: the background one (which ignores the
// interrupt, as a shell's background jobs do) in DIR/started, the shell's
// own in DIR/child; then the shell waits forever itself, as a hook or a
// filter that hangs.
inline std::string run_forever(const std::string& dir) {
  return "sleep 1000 & echo $! > '" + dir + "/started'; echo $$ > '" + dir + "/child'; exec sleep 1000";
}

}  // namespace testing_support

#pragma once
// git first on PATH, whose listings of the work tree (git status, or git
// ls-files for untracked files) wait at a gate, as on storage where every
// call takes its time: each writes its process id, waits until the gate
// opens (at most 5 seconds), notes that it went through, and goes on as git.

#include <signal.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_programs.hpp"
#include "support/text.hpp"

namespace testing_support {

struct GatedListing {
  FakePrograms programs{FakePrograms::BeforeSystem};
  std::string gate = programs.dir() + "/open";
  GatedListing() {
    programs.add("git",
                 "case \"$1 $2\" in\n"
                 "  *' status' | 'ls-files '*)\n"
                 "    echo $$ >> \"$LOG.pids\"\n"
                 "    i=0; while [ ! -e '" +
                     gate +
                     "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
                     "    echo through >> \"$LOG\";;\n"
                     "esac\n"
                     "exec git \"$@\"");
  }
  void open() { write_file(gate, ""); }
  void close() { std::filesystem::remove(gate); }
  // How many listings have started, and gone through the gate.
  std::size_t started() const { return pids().size(); }
  std::size_t went_through() const { return lines_of(programs.log("git")).size(); }
  // Whether every listing started has ended.
  bool all_ended() const {
    for (const std::string& pid : pids())
      if (::kill(std::stoi(pid), 0) == 0) return false;
    return true;
  }

 private:
  std::vector<std::string> pids() const { return lines_of(read_file(programs.log_path("git") + ".pids")); }
};

}  // namespace testing_support

#pragma once
// An outside filter driver, as git-lfs sets one up, for the tests of files
// that git passes through one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_repo.hpp"

namespace testing_support {

// The driver "up": its clean turns a leading "x" into "X", its smudge turns
// it back. The script lives in the git directory, out of the work tree's
// status; the attributes that name it are the test's own.
inline void add_up_filter(TempRepo& t) {
  const std::string script = t.file_path(".git/up-filter");
  write_file(script,
             "#!/bin/sh\n"
             "case \"$1\" in\n"
             "  clean) exec sed 's/^x/X/' ;;\n"
             "  smudge) exec sed 's/^X/x/' ;;\n"
             "esac\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  t.git({"config", "filter.up.clean", "'" + script + "' clean"});
  t.git({"config", "filter.up.smudge", "'" + script + "' smudge"});
}

}  // namespace testing_support

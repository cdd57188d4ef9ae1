// The repository's writes on a file system with little or no room left:
// each either is made whole, or is refused in the system's words with
// nothing of it recorded. The room left is stepped through the sizes where
// the library's writes stop half way.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "repo/repo.hpp"
#include "support/env_guard.hpp"
#include "support/repositories.hpp"
#include "support/small_disk.hpp"
#include "support/temp_repo.hpp"
#include "support/text.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::open_repo;
using testing_support::TempRepo;
using testing_support::trimmed;

constexpr const char* kNoSpace = "No space left on device (os error 28)";

struct FullDisk : testing::Test {
  testing_support::SmallDisk disk{2048};
  std::optional<testing_support::EnvGuard> on_disk;
  std::optional<TempRepo> t;

  void SetUp() override {
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    on_disk.emplace(testing_support::EnvGuard::Vars{{"TMPDIR", disk.path()}});
    t.emplace();
    t->set_identity();
  }

  // Runs the write with `kib` KiB left for each size in turn, `prepare`
  // before it and `check` after it with the room given back. Both outcomes
  // must be met along the way, or the sizes miss what they are for.
  void step_through(const std::function<void()>& prepare,
                    const std::function<std::expected<void, std::string>()>& write,
                    const std::function<void(bool made)>& check, int most_kib = 48) {
    int made = 0, refused = 0;
    for (int kib = 0; kib <= most_kib; kib += 4) {
      SCOPED_TRACE(std::to_string(kib) + " KiB left");
      prepare();
      // Nothing the last size left behind takes room.
      t->git({"reflog", "expire", "--expire=now", "--all"});
      t->git({"prune", "--expire=now"});
      disk.leave(kib);
      const auto result = write();
      disk.unfill();
      if (result) {
        ++made;
      } else {
        ++refused;
        EXPECT_THAT(result.error(), HasSubstr(kNoSpace));
        EXPECT_THAT(result.error(), Not(HasSubstr("unknown error")));
      }
      check(result.has_value());
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
  }
};

TEST_F(FullDisk, ACommitIsMadeOrRefusedAndHeadFollowsWhatWasSaid) {
  for (const bool amend : {false, true}) {
    SCOPED_TRACE(amend ? "amend" : "commit");
    t->write("a.txt", "one\n").commit("base");
    const std::string tip = t->write("a.txt", "two\n").commit("tip");
    std::string head;
    std::optional<repo::Oid> id;
    step_through(
        [&] {
          t->git({"reset", "-q", "--soft", tip});
          t->write("a.txt", "three\n").git({"add", "a.txt"});
          head = t->rev_parse("HEAD");
        },
        [&]() -> std::expected<void, std::string> {
          auto r = open_repo(*t);
          auto made = amend ? r.amend_commit("Recorded\n") : r.commit("Recorded\n");
          if (!made) return std::unexpected(made.error());
          id = *made;
          return {};
        },
        [&](bool made) {
          if (made) {
            EXPECT_EQ(t->rev_parse("HEAD"), id->hex());
            EXPECT_EQ(trimmed(t->git({"cat-file", "-t", "HEAD^{tree}"})), "tree");
            EXPECT_EQ(t->git({"log", "-1", "--format=%B"}), "Recorded\n\n");
          } else {
            EXPECT_EQ(t->rev_parse("HEAD"), head);
            EXPECT_EQ(t->git({"status", "--porcelain"}), "M  a.txt\n");
          }
        });
  }
}

// An index larger than one file's object, so that some sizes take the
// object and not the index.
void many_files(TempRepo& t) {
  for (int i = 0; i < 100; ++i)
    t.write("d/a_file_with_a_name_long_enough_to_fill_the_index_" + std::to_string(i) + ".txt",
            std::to_string(i) + "\n");
}

TEST_F(FullDisk, StagingAFileIsMadeOrRefusedInTheSystemsWords) {
  many_files(*t);
  t->commit("base");
  std::string text;
  for (int i = 0; i < 120; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the new file\n";
  t->write("new.txt", text);
  step_through(
      [&] {
        t->git({"reset", "-q"});
      },
      [&] { return open_repo(*t).stage_file("new.txt"); },
      [&](bool made) {
        EXPECT_EQ(t->git({"status", "--porcelain", "new.txt"}), made ? "A  new.txt\n" : "?? new.txt\n");
        if (made) {
          EXPECT_EQ(t->git({"show", ":new.txt"}), text);
        }
      });
}

TEST_F(FullDisk, ACheckoutIsMadeOrRefusedInTheSystemsWords) {
  many_files(*t);
  t->write("a.txt", "one\n").commit("base");
  t->git({"branch", "side"});
  std::string big;
  for (int i = 0; i < 400; ++i) big += "row " + std::to_string(i * 104729 % 100000) + "\n";
  const std::string main_tip = t->write("a.txt", big).commit("a.txt grown on main");
  step_through(
      [&] {
        t->git({"checkout", "-q", "-f", "side"});
        t->git({"clean", "-qfd"});
      },
      [&] { return open_repo(*t).checkout_branch("main"); },
      [&](bool made) {
        if (made) {
          EXPECT_EQ(t->rev_parse("HEAD"), main_tip);
          EXPECT_EQ(t->git({"status", "--porcelain"}), "");
        }
      });
}

}  // namespace

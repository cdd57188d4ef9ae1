// s, u and d check the hunk they are given against the index entry and the
// work-tree file they read under the index lock: a hunk taken from what the
// file held before writes nothing and comes back as WriteResult::Changed;
// a hunk the file still holds is written, whatever conversion its lines go
// through. D does the same with the whole file's hunks as the view showed
// them, tracked or untracked.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "repo/repo.hpp"
#include "support/filter_driver.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "support/text.hpp"
#include "support/worktree_files.hpp"

namespace {

using repo::Hunk;
using repo::Repo;
using repo::WriteResult;
using testing_support::find_file;
using testing_support::index_and_entry;
using testing_support::numbered;
using testing_support::open_repo;
using testing_support::TempRepo;

// kBase is the committed content; kShown and kNow pass different replacements for entry 3 to
// numbered, so the file as shown and the file as changed outside differ only there.
const std::string kBase = numbered(1, 10);
const std::string kShown = numbered(1, 10, "", {{3, "three"}});
const std::string kNow = numbered(1, 10, "", {{3, "THREE"}});
// The CRLF variants pass "\r\n" as the last argument, and are used only by the cases that turn on
// core.autocrlf or eol=crlf.
const std::string kShownCrlf = numbered(1, 10, "", {{3, "three"}}, "\r\n");
const std::string kNowCrlf = numbered(1, 10, "", {{3, "THREE"}}, "\r\n");

// Op picks the Repo call that act makes, and in first_hunk it picks whether the hunk comes from
// the staged or the unstaged list.
enum class Op { Stage, Unstage, Discard };

// One scenario: shown builds the state the hunk is read from, and outside runs only on the changed
// pass, after the hunk is read and before act.
struct StaleCase {
  const char* name;
  Op op;
  std::function<void(TempRepo&)> shown;    // the state the hunk is taken from
  std::function<void(TempRepo&)> outside;  // what changes before the key
  std::string path = "f.txt";
};

// Discard breaks out of the switch and reaches the final return; any value outside the three cases
// would go there too. Unstage passes false as its third argument.
std::expected<WriteResult, std::string> act(const Repo& r, Op op, const std::string& path, const Hunk& hunk) {
  switch (op) {
    case Op::Stage:
      return r.stage_hunk(path, hunk);
    case Op::Unstage:
      return r.unstage_hunk(path, hunk, false);
    case Op::Discard:
      break;
  }
  return r.discard_hunk(path, hunk);
}

// The static local is built once on the first call and returned by reference, so every pass of the
// loop reads the same vector.
const std::vector<StaleCase>& stale_cases() {
  static const std::vector<StaleCase> cases = {
      {"s, the line changed again", Op::Stage, [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.write("f.txt", kNow); }},
      {"s, the file deleted", Op::Stage, [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.remove("f.txt"); }},
      {"s, the index entry changed by git add", Op::Stage, [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) {
         // This stages kNow and then writes kShown back, so the work tree again matches the shown
         // state and only the index entry differs from what the hunk was read against.
         t.write("f.txt", kNow).git({"add", "f.txt"});
         t.write("f.txt", kShown);
       }},
      {"s, CRLF lines under core.autocrlf=true", Op::Stage,
       [](TempRepo& t) {
         // The config is set before kShownCrlf is written, so the shown state is loaded under the
         // conversion.
         t.git({"config", "core.autocrlf", "true"});
         t.write("f.txt", kShownCrlf);
       },
       [](TempRepo& t) { t.write("f.txt", kNowCrlf); }},
      {"s, an untracked file rewritten", Op::Stage, [](TempRepo& t) { t.write("new.txt", "a\nb\n"); },
       [](TempRepo& t) { t.write("new.txt", "a\nB\n"); }, "new.txt"},
      {"s, an untracked file given a final line feed", Op::Stage,
       [](TempRepo& t) { t.write("new.txt", "a\nb"); }, [](TempRepo& t) { t.write("new.txt", "a\nb\n"); },
       "new.txt"},
      {"s, an untracked file removed", Op::Stage, [](TempRepo& t) { t.write("new.txt", "a\nb\n"); },
       [](TempRepo& t) { t.remove("new.txt"); }, "new.txt"},
      {"u, the entry staged again", Op::Unstage,
       [](TempRepo& t) {
         // For u, the hunk comes from the staged side after kShown is added; outside then adds
         // kNow, so the entry no longer holds that hunk.
         t.write("f.txt", kShown).git({"add", "f.txt"});
       },
       [](TempRepo& t) {
         t.write("f.txt", kNow).git({"add", "f.txt"});
       }},
      {"d, the line changed again", Op::Discard, [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.write("f.txt", kNow); }},
      {"d, the index entry changed by git add", Op::Discard, [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) {
         t.write("f.txt", kNow).git({"add", "f.txt"});
         t.write("f.txt", kShown);
       }},
      {"d, CRLF lines under eol=crlf", Op::Discard,
       [](TempRepo& t) {
         // .gitattributes is added to the index as well as written, so the eol rule is in force
         // for f.txt.
         t.write(".gitattributes", "*.txt eol=crlf\n").git({"add", ".gitattributes"});
         t.write("f.txt", kShownCrlf);
       },
       [](TempRepo& t) { t.write("f.txt", kNowCrlf); }},
      {"d, a link pointed elsewhere", Op::Discard,
       [](TempRepo& t) {
         // The link is committed pointing at a and then repointed at b, so the hunk is the change
         // from a to b; outside repoints it at c.
         t.symlink("a", "link").commit("link");
         t.remove("link").symlink("b", "link");
       },
       [](TempRepo& t) { t.remove("link").symlink("c", "link"); }, "link"},
  };
  return cases;
}

// The first hunk of the path on the side the operation takes it from.
std::optional<Hunk> first_hunk(const Repo& r, Op op, const std::string& path) {
  // Each missing step returns nullopt: status failing, the path absent, or no hunks. The caller's
  // ASSERT_TRUE then reports a setup failure rather than a write result.
  auto status = testing_support::status_read_whole(r, false);
  if (!status) return std::nullopt;
  // Unstage reads the staged list and staged_hunks; Stage and Discard read the unstaged ones.
  const repo::WorktreeFile* f = find_file(op == Op::Unstage ? status->staged : status->unstaged, path);
  if (f == nullptr) return std::nullopt;
  const auto& hunks = op == Op::Unstage ? f->staged_hunks : f->unstaged_hunks;
  if (hunks.empty()) return std::nullopt;
  return hunks.front();
}

// Each hunk is tried on the file changed outside, and on the file as it was
// shown: a hunk the file still holds is written, as the check takes the
// file as a load of the lists does, conversions and all.
TEST(StaleHunks, AHunkTheFileNoLongerHoldsWritesNothing) {
  for (const StaleCase& c : stale_cases()) {
    // Each case runs twice, each time in a fresh TempRepo, so the two passes share no state.
    for (const bool changed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (changed ? "" : ", as shown"));
      TempRepo t;
      // Committing kBase makes f.txt tracked before shown runs, which every case builds on.
      t.write("f.txt", kBase).commit("base");
      c.shown(t);
      // The Repo is opened and the hunk is read before outside runs, so the hunk always reflects
      // the shown state.
      const Repo r = open_repo(t);
      const auto hunk = first_hunk(r, c.op, c.path);
      ASSERT_TRUE(hunk);
      if (changed) c.outside(t);
      // The snapshot is taken after outside, so comparing with it afterwards shows only what act
      // itself wrote.
      const std::string before = index_and_entry(t, c.path);
      auto done = act(r, c.op, c.path, *hunk);
      // The error text is streamed only when done holds an error, because done.error() is valid
      // only then.
      EXPECT_EQ(done, changed ? WriteResult::Changed : WriteResult::Written) << (done ? "" : done.error());
      // Index and entry must stay equal to the snapshot exactly on the changed pass, and must
      // differ on the as-shown pass.
      EXPECT_EQ(index_and_entry(t, c.path) == before, changed);
    }
  }
}

// Without outside, the loop skips the changed pass, so only the discard of the unchanged file is
// checked.
struct FileCase {
  const char* name;
  std::function<void(TempRepo&)> shown;  // what the view loads
  // What changes before y; none: only the unchanged file is tried.
  std::function<void(TempRepo&)> outside = {};
  std::string path = "f.txt";
};

TEST(StaleFiles, DiscardingAFileActsOnlyOnWhatTheViewShowed) {
  const FileCase cases[] = {
      {"a tracked file saved again", [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) { t.write("f.txt", kNow); }},
      {"a deleted file brought back", [](TempRepo& t) { t.remove("f.txt"); },
       [](TempRepo& t) { t.write("f.txt", kNow); }},
      {"the index entry changed by git add", [](TempRepo& t) { t.write("f.txt", kShown); },
       [](TempRepo& t) {
         t.write("f.txt", kNow).git({"add", "f.txt"});
         t.write("f.txt", kShown);
       }},
      {"a file behind a filter driver saved again",
       [](TempRepo& t) {
         testing_support::add_up_filter(t);
         // The content is committed through the filter and then edited, so the shown hunks come
         // from a file that passes through the driver.
         t.write(".gitattributes", "*.dat filter=up\n").write("f.dat", "xa\nb\n").commit("driver");
         t.write("f.dat", "xa\nB\n");
       },
       [](TempRepo& t) { t.write("f.dat", "xa\nBB\n"); }, "f.dat"},
      {"an untracked file rewritten", [](TempRepo& t) { t.write("new.txt", "a\nb\n"); },
       [](TempRepo& t) { t.write("new.txt", "a\nB\n"); }, "new.txt"},
      {"an untracked file given a final line feed", [](TempRepo& t) { t.write("new.txt", "a\nb"); },
       [](TempRepo& t) { t.write("new.txt", "a\nb\n"); }, "new.txt"},
      {"an untracked file made a link", [](TempRepo& t) { t.write("new.txt", "a\n"); },
       [](TempRepo& t) { t.remove("new.txt").symlink("a", "new.txt"); }, "new.txt"},
      {"a file made a link", [](TempRepo& t) { t.remove("f.txt").symlink("target", "f.txt"); }},
      {"a file added with git add -N",
       [](TempRepo& t) {
         // git add -N records new.txt in the index with no content, so it is tracked but all of
         // its lines are unstaged.
         t.write("new.txt", "a\nb\n").git({"add", "-N", "new.txt"});
       },
       {},
       "new.txt"},
      {"a file emptied under core.autocrlf=true",
       [](TempRepo& t) {
         t.git({"config", "core.autocrlf", "true"});
         // An empty file under autocrlf is shown with no lines to convert.
         t.write("f.txt", "");
       }},
      {"a text file its attributes make binary",
       [](TempRepo& t) {
         // The -diff attribute makes git treat .dat files as binary in diffs, although the content
         // is text.
         t.write(".gitattributes", "*.dat -diff\n").write("f.dat", "a\n").commit("binary");
         t.write("f.dat", "b\n");
       },
       {},
       "f.dat"},
      {"a binary untracked file",
       [](TempRepo& t) { t.write("new.bin", std::string("a\0b", 3)); },
       {},
       "new.bin"},
  };
  for (const FileCase& c : cases) {
    for (const bool changed : {false, true}) {
      // Cases with no outside get only the unchanged pass.
      if (changed && !c.outside) continue;
      SCOPED_TRACE(std::string(c.name) + (changed ? ", changed" : ""));
      TempRepo t;
      t.write("f.txt", kBase).commit("base");
      c.shown(t);
      const Repo r = open_repo(t);
      auto status = testing_support::status_read_whole(r, false);
      ASSERT_TRUE(status);
      // Untracked files show up in the unstaged list too, so one lookup covers both kinds.
      const repo::WorktreeFile* f = find_file(status->unstaged, c.path);
      ASSERT_TRUE(f);
      // The untracked flag and the hunks are both taken from the shown state before outside runs,
      // as a view would pass them to discard_file.
      const bool untracked = f->kind == repo::ChangeKind::Untracked;
      if (changed) c.outside(t);
      const std::string before = index_and_entry(t, c.path);
      auto done = r.discard_file(c.path, untracked, f->unstaged_hunks);
      EXPECT_EQ(done, changed ? WriteResult::Changed : WriteResult::Written) << (done ? "" : done.error());
      if (changed) {
        EXPECT_EQ(index_and_entry(t, c.path), before);
      } else {
        // Nothing left to show of it.
        EXPECT_EQ(testing_support::shown_hunks(r, c.path), std::vector<Hunk>());
        // A written discard must also change the index or the entry, compared with the snapshot.
        EXPECT_NE(index_and_entry(t, c.path), before);
      }
    }
  }
}

}  // namespace

// git compares an index entry's modification time with the index file's in
// whole seconds: an entry changed in the second the index was written is
// "racily clean", and git reads its file to know. When the program writes
// the index a second later, such an entry whose file changed must go out as
// git writes it, smudged (size 0), or git never looks at the file again.
// Every time is set explicitly, so that the same second is no matter of luck.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "repo/repo.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "support/text.hpp"
#include "support/worktree_files.hpp"

namespace {

namespace fs = std::filesystem;
using repo::Hunk;
using repo::Repo;
using testing_support::find_file;
using testing_support::lines_of;
using testing_support::open_repo;
using testing_support::TempRepo;

// A second long past, so that the program's own write lands in a later one.
constexpr time_t kSecond = 1700000000;
constexpr long kMillisecond = 1000000;

void set_mtime(const std::string& path, long nanoseconds) {
  const timespec times[2] = {{kSecond, nanoseconds}, {kSecond, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The work-tree files git sees changed. Plumbing: git diff and git status
// would refresh the index and write it, smudging the entry themselves.
std::vector<std::string> git_sees_changed(TempRepo& t) {
  return lines_of(t.git({"diff-files", "--name-only"}));
}

bool git_sees_changed(TempRepo& t, const std::string& path) {
  return std::ranges::count(git_sees_changed(t), path) == 1;
}

// The size the index records for the path, as git lists it.
std::string recorded_size(TempRepo& t, const std::string& path) {
  const std::string listing = t.index_listing(path);
  const auto at = listing.find("size: ");
  if (at == std::string::npos) return "none";
  return listing.substr(at + 6, listing.find_first_of("\t\n", at) - at - 6);
}

// How the file's second version is put in place.
enum class Put { InPlace, Replaced, Link };

// git adds the path holding `staged` at kSecond + 100 ms, the file then
// holds `now` from kSecond + 200 ms, and the index was written at
// kSecond + 500 ms: the entry is racy to git, and not to a reader that
// compares nanoseconds. The file's change time cannot be set, and the entry
// records the one git add saw: the repository does not trust it
// (core.trustctime), as many do. A link's target goes where a file's bytes
// would.
void make_racy(TempRepo& t, const std::string& path, const std::string& staged, const std::string& now,
               Put how = Put::InPlace) {
  const std::string full = t.file_path(path);
  const auto put = [&](const std::string& content, long milliseconds) {
    std::error_code ec;
    if (how != Put::Link) {
      // A file renamed into place has an inode of its own, which tells git.
      const std::string written = how == Put::Replaced ? full + ".new" : full;
      testing_support::write_file(written, content);
      fs::rename(written, full);
    } else if (fs::read_symlink(full, ec) != content) {
      // A link cannot be rewritten in place.
      t.symlink(content, path);
    }
    set_mtime(full, milliseconds * kMillisecond);
  };
  t.git({"config", "core.trustctime", "false"});
  put(staged, 100);
  t.git({"add", "--", path});
  put(now, 200);
  set_mtime(t.file_path(".git/index"), 500 * kMillisecond);
}

std::expected<Hunk, std::string> only_hunk(const Repo& r, const std::string& path, bool staged) {
  auto status = testing_support::status_read_whole(r, false);
  if (!status) return std::unexpected(std::string("no status"));
  const auto* file = find_file(staged ? status->staged : status->unstaged, path);
  const auto* hunks = file ? (staged ? &file->staged_hunks : &file->unstaged_hunks) : nullptr;
  if (hunks == nullptr || hunks->size() != 1) return std::unexpected("no single hunk for " + path);
  return hunks->front();
}

struct Writer {
  std::string name;
  // Run before the entry is made racy: whatever git must do first.
  std::function<void(TempRepo&)> prepare;
  // The program's write of the index, on another path than the racy one.
  std::function<std::expected<void, std::string>(Repo&)> write;
};

TEST(RacyEntries, EveryIndexWriteLeavesGitSeeingTheChangedFile) {
  const Writer writers[] = {
      {"stage a file", [](TempRepo& t) { t.write("b.txt", "bb\n"); },
       [](Repo& r) { return r.stage_file("b.txt"); }},
      {"stage a hunk", [](TempRepo& t) { t.write("b.txt", "bb\n"); },
       [](Repo& r) -> std::expected<void, std::string> {
         auto hunk = only_hunk(r, "b.txt", false);
         if (!hunk) return std::unexpected(hunk.error());
         return testing_support::written(r.stage_hunk("b.txt", *hunk));
       }},
      {"unstage a file",
       [](TempRepo& t) {
         t.write("b.txt", "bb\n").git({"add", "b.txt"});
       },
       [](Repo& r) { return r.unstage_file("b.txt", false); }},
      {"unstage a hunk",
       [](TempRepo& t) {
         t.write("b.txt", "bb\n").git({"add", "b.txt"});
       },
       [](Repo& r) -> std::expected<void, std::string> {
         auto hunk = only_hunk(r, "b.txt", true);
         if (!hunk) return std::unexpected(hunk.error());
         return testing_support::written(r.unstage_hunk("b.txt", *hunk, false));
       }},
      {"put back entries kept aside",
       [](TempRepo& t) {
         t.write("b.txt", "bb\n").git({"add", "b.txt"});
       },
       [](Repo& r) -> std::expected<void, std::string> {
         auto kept = r.snapshot_index();
         if (!kept) return std::unexpected(kept.error());
         return r.restore_index(*kept, {"b.txt"});
       }},
      // The entry goes back with the times it was kept with.
      {"put back the racy entry itself", [](TempRepo&) {},
       [](Repo& r) -> std::expected<void, std::string> {
         auto kept = r.snapshot_index();
         if (!kept) return std::unexpected(kept.error());
         return r.restore_index(*kept, {"a.txt"});
       }},
      {"check out a branch that leaves the file alone", [](TempRepo&) {},
       [](Repo& r) { return r.checkout_branch("other"); }},
      // The library writes files and index, then refuses to move HEAD (its
      // log cannot be written): the index is written again as it was.
      {"put back a checkout HEAD could not follow",
       [](TempRepo& t) {
         std::filesystem::remove(t.file_path(".git/logs/HEAD"));
         t.write(".git/logs/HEAD/x", "");
       },
       [](Repo& r) -> std::expected<void, std::string> {
         auto done = r.checkout_branch("other");
         if (done) return std::unexpected(std::string("checked out"));
         if (done.error().find("cannot create reflog at 'HEAD'") == std::string::npos) return done;
         return {};
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    TempRepo t;
    t.write("a.txt", "one\n").write("b.txt", "b\n").write("c.txt", "c\n").commit("base");
    t.git({"checkout", "-q", "-b", "other"});
    t.write("c.txt", "cc\n").commit("other");
    t.git({"checkout", "-q", "main"});
    w.prepare(t);
    make_racy(t, "a.txt", "two\n", "TWO\n");
    ASSERT_TRUE(git_sees_changed(t, "a.txt"));

    Repo r = open_repo(t);
    auto written = w.write(r);
    ASSERT_TRUE(written) << written.error();

    EXPECT_TRUE(git_sees_changed(t, "a.txt"));
    EXPECT_EQ(t.git({"show", ":a.txt"}), "two\n");
    EXPECT_EQ(t.read("a.txt"), "TWO\n");
  }
}

// Only a file that no longer holds its entry's content, and that git would
// not see changed from its stat data alone, is smudged, as git's own write
// smudges it (a twin repository where git adds the other file is the
// oracle): a file that holds the content, through the repository's
// line-ending conversion or as a link's target, keeps its recorded size and
// costs git no read the next time.
TEST(RacyEntries, SmudgedAsGitSmudges) {
  struct Case {
    std::string name;
    bool crlf;
    Put how;
    std::string staged, now;
    bool changed;
    std::string size;  // recorded after the write; empty: as before
  };
  const Case cases[] = {
      {"same bytes written again", false, Put::InPlace, "two\n", "two\n", false, ""},
      {"changed bytes", false, Put::InPlace, "two\n", "TWO\n", true, "0"},
      {"changed bytes in a new file", false, Put::Replaced, "two\n", "TWO\n", true, ""},
      {"the same text converted", true, Put::InPlace, "two\r\n", "two\r\n", false, ""},
      {"changed text converted", true, Put::InPlace, "two\r\n", "TWO\r\n", true, "0"},
      {"a link to the same place", false, Put::Link, "place-1", "place-1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRepo ours, twin;
    for (TempRepo* t : {&ours, &twin}) {
      if (c.crlf) t->git({"config", "core.autocrlf", "true"});
      t->write("b.txt", "b\n").write("place-1", "1\n").commit("base");
      t->write("b.txt", "bb\n");
      make_racy(*t, "a", c.staged, c.now, c.how);
    }
    const std::string size = recorded_size(ours, "a");

    auto staged = open_repo(ours).stage_file("b.txt");
    ASSERT_TRUE(staged) << staged.error();
    twin.git({"add", "b.txt"});

    EXPECT_EQ(recorded_size(ours, "a"), c.size.empty() ? size : c.size);
    EXPECT_EQ(recorded_size(ours, "a"), recorded_size(twin, "a"));
    EXPECT_EQ(git_sees_changed(ours), c.changed ? std::vector<std::string>{"a"} : std::vector<std::string>{});
  }
}

}  // namespace

// Files whose work-tree copy differs from the index's by a conversion: line
// endings (eol=crlf, text=auto, core.autocrlf) and the ident keyword. The
// index holds the LF form; the work tree holds CRLF or the expanded keyword.
// The lists, the hunk operations and the entries they write must agree with
// git.

#include "repo/line_endings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "patch_text.hpp"
#include "repo/git_handle.hpp"
#include "repo/repo.hpp"
#include "support/repositories.hpp"
#include "support/temp_repo.hpp"
#include "support/text.hpp"
#include "support/worktree_files.hpp"

namespace {

using repo::Hunk;
using repo::Repo;
using repo::WorktreeFile;
using testing_support::find_file;
using testing_support::numbered;
using testing_support::open_repo;
using testing_support::replace;
using testing_support::split_patch;
using testing_support::TempRepo;
using testing_support::written;

struct Conversion {
  const char* name;
  std::function<void(TempRepo&)> set_up;
  // The work-tree copy a user's CRLF editor leaves where a checkout on this
  // system writes LF.
  bool user_writes_crlf = false;
};

const Conversion kEolConversions[] = {
    {"eol=crlf", [](TempRepo& t) { t.write(".gitattributes", "*.txt eol=crlf\n"); }},
    {"text=auto", [](TempRepo& t) { t.write(".gitattributes", "* text=auto\n"); }, true},
    {"core.autocrlf=true",
     [](TempRepo& t) {
       t.git({"config", "core.autocrlf", "true"});
     }},
    {"core.autocrlf=input",
     [](TempRepo& t) {
       t.git({"config", "core.autocrlf", "input"});
     },
     true},
};
const Conversion kIdent = {"ident", [](TempRepo& t) { t.write(".gitattributes", "*.txt ident\n"); }};
const Conversion kNone = {"none", [](TempRepo&) {}};

std::string to_crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One file: its committed text (LF) and the edit made to the copy a
// checkout writes, as a function of that copy.
struct EditedFile {
  std::string path;
  std::string committed;
  std::function<std::string(const std::string&)> edit;
};

// Commits the files, checks each out afresh (CRLF, or the expanded keyword),
// turns it into a CRLF editor's copy where the conversion asks for one and
// makes the edit.
void build(TempRepo& t, const Conversion& conversion, const std::vector<EditedFile>& files) {
  conversion.set_up(t);
  for (const auto& f : files) t.write(f.path, f.committed);
  t.commit("base");
  for (const auto& f : files) {
    t.remove(f.path);
    t.git({"checkout", "--", f.path});
    std::string copy = t.read(f.path);
    if (conversion.user_writes_crlf) copy = to_crlf(copy);
    t.write(f.path, f.edit(copy));
  }
}

using testing_support::git_lines;
using testing_support::Lines;
using testing_support::model_lines;

// ---- A file emptied in the work tree ----

TEST(LineEndings, EmptiedFileListsEveryLineRemoved) {
  std::vector<Conversion> all(std::begin(kEolConversions), std::end(kEolConversions));
  all.push_back(kIdent);
  all.push_back(kNone);
  for (const auto& conversion : all) {
    SCOPED_TRACE(conversion.name);
    TempRepo t;
    build(t, conversion,
          {{"emptied.txt", "a $Id$\nb\n", [](const std::string&) { return std::string(); }},
           {"edited.txt", "x\ny\n", [](const std::string& s) { return replace(s, "y", "Y"); }}});
    Repo r = open_repo(t.path());
    for (bool amend : {false, true}) {
      auto status = testing_support::status_read_whole(r, amend);
      ASSERT_TRUE(status);
      for (const std::string path : {"emptied.txt", "edited.txt"}) {
        SCOPED_TRACE(path);
        const WorktreeFile* f = find_file(status->unstaged, path);
        ASSERT_TRUE(f != nullptr);
        EXPECT_EQ(f->kind, repo::ChangeKind::Modified);
        EXPECT_EQ(model_lines(f->unstaged_hunks), git_lines(t.git({"diff", "--", path})));
      }
      const WorktreeFile* emptied = find_file(status->unstaged, "emptied.txt");
      ASSERT_TRUE(emptied != nullptr);
      EXPECT_EQ(emptied->additions, 0u);
      EXPECT_EQ(emptied->deletions, 2u);
    }
  }
}

// A repository's line-ending settings: one configuration variable and the
// attributes of .git/info/attributes, either left out when empty.
struct EolSetup {
  const char* name;
  std::string key, value, attributes;
};

void set_up(TempRepo& t, const EolSetup& setup) {
  if (!setup.key.empty()) t.git({"config", setup.key, setup.value});
  if (!setup.attributes.empty()) t.write(".git/info/attributes", setup.attributes);
}

// ---- Discarding a hunk: what git apply -R gives ----

std::vector<EditedFile> discard_corpus() {
  return {
      {"two-hunks.txt", numbered(1, 12, "line "),
       [](const std::string& s) {
         return replace(replace(s, "line 2\r", "two\r"), "line 11\r", "eleven\r\nand more\r");
       }},
      {"no-final-eol.txt", "a\nb\nc", [](const std::string& s) { return replace(s, "c", "C"); }},
      {"deleted-line.txt", numbered(1, 6, "line "),
       [](const std::string& s) { return replace(s, "line 3\r\n", ""); }},
      {"emptied.txt", "a\nb\n", [](const std::string&) { return std::string(); }},
  };
}

// git takes the copy in with its conversion, takes the hunk out and writes
// the file out again: lines outside the hunk get the conversion too.
TEST(LineEndings, DiscardingAHunkGivesWhatGitApplyReverseGives) {
  int compared = 0;
  for (const auto& conversion : kEolConversions) {
    SCOPED_TRACE(conversion.name);
    TempRepo t;
    const auto files = discard_corpus();
    build(t, conversion, files);
    Repo r = open_repo(t.path());
    auto status = testing_support::status_read_whole(r, false);
    ASSERT_TRUE(status);
    for (const auto& file : files) {
      SCOPED_TRACE(file.path);
      const WorktreeFile* f = find_file(status->unstaged, file.path);
      ASSERT_TRUE(f != nullptr);
      const std::string copy = t.read(file.path);
      const auto patch = split_patch(t.git({"diff", "--", file.path}));
      ASSERT_EQ(f->unstaged_hunks.size(), patch.hunks.size());
      for (std::size_t i = 0; i < patch.hunks.size(); ++i) {
        SCOPED_TRACE("hunk " + std::to_string(i));
        t.git({"apply", "-R"}, patch.one(i));
        const std::string by_git = t.read(file.path);
        const std::string diff_after_git = t.git({"diff", "--", file.path});
        t.write(file.path, copy);

        auto done = written(r.discard_hunk(file.path, f->unstaged_hunks[i]));
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(t.read(file.path), by_git);
        EXPECT_EQ(t.git({"diff", "--", file.path}), diff_after_git);
        t.write(file.path, copy);
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 4 * 5);
}

// Lines ending in LF, CRLF and CR CR LF in one file, the index's own CRs
// committed before the setting: each hunk discarded gives back exactly what
// git apply -R of git's own hunk gives, whichever of git's rules decides
// (the index's CRs keeping a guessed conversion off, a lone CR making a
// text look binary, a CR in a line the hunk matches keeping every CRLF).
TEST(LineEndings, MixedEndingsDiscardAsGitApplyReverse) {
  struct Mixed {
    const char* name;
    std::string index, work;
  };
  const Mixed files[] = {
      {"index CRLF line, copy mixing all three in one hunk", "line 1\nline 9 a changed\nreturn 0;\r\nend\n",
       "line 1\r\nline 9 a\r\r\nreturn 1;\r\r\nend\n"},
      {"LF index, copy mixing all three", numbered(1, 8, "line "),
       "line 1\nline 2\r\nTWO\r\r\nline 3\r\nline 4\nline 5\r\r\nline 6\nline 7\r\nline 8\n"},
      {"CRLF index, LF lines put in", numbered(1, 8, "line ", {}, "\r\n"),
       "line 1\r\nline 2\r\nnew\nline 3\r\nline 4\r\nline 5\r\nfive\nline 7\r\nline 8\r\n"},
      {"two hunks far apart", numbered(1, 20, "line "),
       "line 1\r\none\r\n" + numbered(3, 17, "line ") + "seventeen\r\r\nline 19\nline 20"},
      {"CR CR LF everywhere, no final line feed", numbered(1, 6, "line "),
       "line 1\r\r\nline 2\r\r\nTHREE\r\r\nline 4\r\r\nline 5\r\r\nline 6\r"},
  };
  const EolSetup setups[] = {
      {"core.autocrlf=input", "core.autocrlf", "input", ""},
      {"core.autocrlf=true", "core.autocrlf", "true", ""},
      {"eol=crlf", "", "", "*.c eol=crlf\n"},
      {"text=auto", "", "", "* text=auto\n"},
  };
  int compared = 0;
  for (const EolSetup& setup : setups) {
    for (const Mixed& m : files) {
      SCOPED_TRACE(std::string(setup.name) + ", " + m.name);
      TempRepo t;
      t.write("f.c", m.index).commit("before the setting");
      set_up(t, setup);
      t.write("f.c", m.work);
      Repo r = open_repo(t.path());
      auto status = testing_support::status_read_whole(r, false);
      ASSERT_TRUE(status);
      const WorktreeFile* f = find_file(status->unstaged, "f.c");
      ASSERT_TRUE(f != nullptr);
      const std::string diff = t.git({"diff", "--", "f.c"});
      ASSERT_EQ(model_lines(f->unstaged_hunks), git_lines(diff));
      const auto patch = split_patch(diff);
      for (std::size_t i = 0; i < patch.hunks.size(); ++i) {
        SCOPED_TRACE("hunk " + std::to_string(i));
        // Where git's own apply refuses its own hunk, nothing is written.
        const bool applies = t.git_result({"apply", "-R"}, patch.one(i)).success();
        const std::string by_git = t.read("f.c");
        t.write("f.c", m.work);
        auto done = written(r.discard_hunk("f.c", f->unstaged_hunks[i]));
        EXPECT_EQ(done.has_value(), applies) << (done ? "" : done.error());
        EXPECT_EQ(t.read("f.c"), by_git);
        t.write("f.c", m.work);
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 4 * 6);
}

// The conversions themselves, against git's: what git add --renormalize
// takes in (the index left out of the decision, as git apply leaves it) and
// what git checkout writes out, for texts that make git's rules choose.
TEST(LineEndings, ConversionsAreGitsOwn) {
  const std::string texts[] = {
      "a\nb\n",
      "a\r\nb\r\n",
      "a\r\nb\n",
      "a\r\r\nb\n",
      "a\rb\n",
      "a\r\nb",
      std::string("a\0\r\nb\n", 6),
      "\x01\x02\x03\r\n",
      "a\nb\x1a",
      "",
  };
  const EolSetup setups[] = {
      {"nothing set", "", "", ""},
      {"core.autocrlf=input", "core.autocrlf", "input", ""},
      {"core.autocrlf=true", "core.autocrlf", "true", ""},
      {"eol=crlf", "", "", "*.c eol=crlf\n"},
      {"eol=lf", "", "", "*.c eol=lf\n"},
      {"text", "", "", "*.c text\n"},
      {"text with core.eol=crlf", "core.eol", "crlf", "*.c text\n"},
      {"text=auto", "", "", "*.c text=auto\n"},
      {"text=auto eol=crlf", "", "", "*.c text=auto eol=crlf\n"},
      {"-text under core.autocrlf=true", "core.autocrlf", "true", "*.c -text\n"},
      {"crlf=input", "", "", "*.c crlf=input\n"},
  };
  for (const EolSetup& setup : setups) {
    SCOPED_TRACE(setup.name);
    TempRepo t;
    t.write("seed", "s\n").commit("seed");
    set_up(t, setup);
    auto handle = repo::open_repository(t.path());
    ASSERT_TRUE(handle);
    const repo::CrlfAction action = repo::crlf_action_of(handle->get(), "f0.c");
    // Every text at once, one file each: in, then out again.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      names.push_back("f" + std::to_string(i) + ".c");
      t.write(names.back(), texts[i]);
    }
    t.git({"add", "."});
    t.git({"add", "--renormalize", "."});
    std::vector<std::string> hash{"hash-object", "-w", "--no-filters"};
    hash.insert(hash.end(), names.begin(), names.end());
    const auto ids = testing_support::lines_of(t.git(hash));
    ASSERT_EQ(ids.size(), names.size());
    std::string index_info;
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(testing::PrintToString(texts[i]));
      EXPECT_EQ(repo::crlf_to_git(texts[i], action), t.git({"cat-file", "blob", ":" + names[i]})) << "in";
      index_info += "100644 " + ids[i] + "\t" + names[i] + "\n";
      t.remove(names[i]);
    }
    t.git({"update-index", "--index-info"}, index_info);
    t.git({"checkout", "--", "."});
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(testing::PrintToString(texts[i]));
      EXPECT_EQ(repo::crlf_to_worktree(texts[i], action), t.read(names[i])) << "out";
    }
  }
}

// git keeps a copy's CRLFs under a guessed conversion only when the index's
// copy holds a CRLF and does not look binary; the library keeps them when it
// holds any CR. The lists, s and S go by git's rule: the hunks are git
// diff's, and S stores what git add stores.
TEST(LineEndings, AnIndexCopyWithALoneCrIsNoReasonToKeepCrlf) {
  const std::pair<const char*, std::string> index_copies[] = {
      {"a lone CR", "a\rb\nline 2\nline 3\n"},
      {"CR CR LF", "a\r\r\nline 2\nline 3\n"},
      {"a CR and no line feed after it", "line 1\nline 2\nline 3\r"},
  };
  const EolSetup setups[] = {
      {"core.autocrlf=input", "core.autocrlf", "input", ""},
      {"core.autocrlf=true", "core.autocrlf", "true", ""},
      {"text=auto", "", "", "* text=auto\n"},
  };
  for (const EolSetup& setup : setups) {
    for (const auto& [name, index_copy] : index_copies) {
      SCOPED_TRACE(std::string(setup.name) + ", " + name);
      TempRepo ours, theirs;
      for (TempRepo* t : {&ours, &theirs}) {
        t->write("f.c", index_copy).commit("before the setting");
        set_up(*t, setup);
        t->write("f.c", "a\r\nline 2\r\nline 3\r\nline 4\r\n");
      }
      Repo r = open_repo(ours.path());
      auto status = testing_support::status_read_whole(r, false);
      ASSERT_TRUE(status);
      const WorktreeFile* f = find_file(status->unstaged, "f.c");
      ASSERT_TRUE(f != nullptr);
      EXPECT_EQ(model_lines(f->unstaged_hunks), git_lines(theirs.git({"diff", "--", "f.c"})));
      ASSERT_TRUE(r.stage_file("f.c"));
      theirs.git({"add", "f.c"});
      EXPECT_EQ(ours.git({"ls-files", "-s"}), theirs.git({"ls-files", "-s"}));
      EXPECT_EQ(ours.git({"status", "--porcelain"}), theirs.git({"status", "--porcelain"}));
    }
  }
}

// ---- The index entries the hunk operations write ----

// Stages the file hunk by hunk, unstages a hunk, then the whole file, in two
// identical repositories: ours through the library calls, the other through
// git apply --cached and git restore --staged. The entries written must be
// git's, so that neither tool takes the converted copy as changed without
// reading it.
TEST(LineEndings, EntriesWrittenByHunkOperationsAreThoseGitWrites) {
  std::vector<Conversion> all(std::begin(kEolConversions), std::end(kEolConversions));
  all.push_back(kIdent);
  const std::string path = "f.txt";
  const EditedFile file{path, "$Id$\n" + numbered(1, 12, "line "), [](const std::string& s) {
                          return replace(replace(s, "line 2", "two"), "line 11", "eleven");
                        }};
  for (const auto& conversion : all) {
    SCOPED_TRACE(conversion.name);
    TempRepo ours, theirs;
    build(ours, conversion, {file});
    build(theirs, conversion, {file});
    Repo r = open_repo(ours.path());

    // Two hunks staged one at a time, reloading in between as the view does.
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE("stage " + std::to_string(step));
      auto status = testing_support::status_read_whole(r, false);
      ASSERT_TRUE(status);
      const WorktreeFile* f = find_file(status->unstaged, path);
      ASSERT_TRUE(f != nullptr);
      ASSERT_EQ(f->unstaged_hunks.size(), 2u - step);
      ASSERT_TRUE(written(r.stage_hunk(path, f->unstaged_hunks[0])));
      theirs.git({"apply", "--cached"}, split_patch(theirs.git({"diff", "--", path})).one(0));
      EXPECT_EQ(ours.index_listing(path), theirs.index_listing(path));

      // The copy is looked at again: what is left unstaged has its hunk.
      auto after = testing_support::status_read_whole(r, false);
      ASSERT_TRUE(after);
      const WorktreeFile* left = find_file(after->unstaged, path);
      const Lines want = git_lines(ours.git({"diff", "--", path}));
      EXPECT_EQ(left ? model_lines(left->unstaged_hunks) : Lines{}, want);
      EXPECT_EQ(left != nullptr, !want.empty());
    }
    EXPECT_EQ(ours.git({"status", "--porcelain", "--", path}), "M  f.txt\n");

    auto status = testing_support::status_read_whole(r, false);
    ASSERT_TRUE(status);
    const WorktreeFile* staged = find_file(status->staged, path);
    ASSERT_TRUE(staged && staged->staged_hunks.size() == 2);
    ASSERT_TRUE(written(r.unstage_hunk(path, staged->staged_hunks[0], false)));
    theirs.git({"apply", "--cached", "-R"}, split_patch(theirs.git({"diff", "--cached", "--", path})).one(0));
    EXPECT_EQ(ours.index_listing(path), theirs.index_listing(path));
    auto unstaged_again = testing_support::status_read_whole(r, false);
    ASSERT_TRUE(unstaged_again);
    const WorktreeFile* back = find_file(unstaged_again->unstaged, path);
    ASSERT_TRUE(back != nullptr);
    EXPECT_EQ(model_lines(back->unstaged_hunks), git_lines(ours.git({"diff", "--", path})));
    EXPECT_EQ(ours.git({"status", "--porcelain", "--", path}), "MM f.txt\n");

    ASSERT_TRUE(r.unstage_file(path, false));
    theirs.git({"restore", "--staged", "--", path});
    EXPECT_EQ(ours.index_listing(path), theirs.index_listing(path));
    auto restored = testing_support::status_read_whole(r, false);
    ASSERT_TRUE(restored);
    EXPECT_EQ(find_file(restored->staged, path), nullptr);
    const WorktreeFile* whole = find_file(restored->unstaged, path);
    ASSERT_TRUE(whole != nullptr);
    EXPECT_EQ(model_lines(whole->unstaged_hunks), git_lines(ours.git({"diff", "--", path})));
    EXPECT_EQ(ours.git({"status", "--porcelain", "--", path}), " M f.txt\n");
  }
}

}  // namespace

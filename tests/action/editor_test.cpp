#include "action/editor.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "commit_view_fixture.hpp"
#include "support/env_guard.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_repo.hpp"
#include "tui/memory_backend.hpp"

namespace {

// EDITOR, then VISUAL; without either, what git would start for the
// repository (GIT_EDITOR, then core.editor), then vi.
TEST(Editor, ChoiceFallsFromEditorToVisualToGitsEditorToVi) {
  testing_support::TempRepo t;
  const auto opened = repo::Repo::open(t.path(), 2000);
  ASSERT_TRUE(opened);
  struct Case {
    std::optional<std::string> editor, visual, git_editor, core_editor, term;
    std::string want;
  };
  const std::nullopt_t unset = std::nullopt;
  const Case cases[] = {
      {"nano", "code", "ged", "core ed", unset, "nano"},
      {unset, "code", "ged", "core ed", unset, "code"},
      {"", "code", unset, unset, unset, "code"},               // empty: as if unset
      {"bad\xFF", "code", unset, unset, unset, "code"},        // not UTF-8: as if unset
      {"emacs -nw", unset, unset, unset, unset, "emacs -nw"},  // as written: the words are split when it runs
      {unset, unset, unset, "core ed --wait", unset, "core ed --wait"},
      {"", "", unset, "core ed", unset, "core ed"},
      {unset, "", "ged -x", "core ed", unset, "ged -x"},
      {unset, unset, unset, unset, unset, "vi"},
      {"", "", "", unset, unset, "vi"},
      {unset, unset, unset, unset, "dumb", "vi"},  // git names none on a dumb terminal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.editor.value_or("-") << " " << c.visual.value_or("-") << " "
                                    << c.git_editor.value_or("-") << " " << c.core_editor.value_or("-"));
    if (c.core_editor)
      t.git({"config", "core.editor", *c.core_editor});
    else
      (void)t.git_result({"config", "--unset", "core.editor"});
    testing_support::EnvGuard env{{"EDITOR", c.editor},
                                  {"VISUAL", c.visual},
                                  {"GIT_EDITOR", c.git_editor},
                                  {"TERM", c.term.value_or("xterm")},
                                  {"GIT_CONFIG_GLOBAL", "/dev/null"},
                                  {"GIT_CONFIG_NOSYSTEM", "1"}};
    EXPECT_EQ(action::editor_program(*opened), c.want);
  }
}

// With neither EDITOR nor VISUAL, o and c start the editor core.editor
// names, and c commits what it wrote.
TEST(Editor, OAndCStartTheEditorOfCoreEditor) {
  app_testing::ViewRun r;
  r.t.write("a.txt", "a\n").commit("base");
  r.t.write("a.txt", "b\n").git({"add", "a.txt"});
  testing_support::TempDir bin;
  const std::string editor = bin.path() + "/core editor";
  testing_support::write_file(editor,
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/args\"\n"
                              "case \"$2\" in *.md) printf 'From core.editor\\n' > \"$2\";; esac\n");
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  r.t.git({"config", "core.editor", "'" + editor + "' --from-config"});
  testing_support::EnvGuard env{{"EDITOR", std::nullopt},
                                {"VISUAL", ""},
                                {"GIT_EDITOR", std::nullopt},
                                {"GIT_CONFIG_GLOBAL", "/dev/null"},
                                {"GIT_CONFIG_NOSYSTEM", "1"},
                                {"GIT_AUTHOR_NAME", "A"},
                                {"GIT_AUTHOR_EMAIL", "a@example.com"},
                                {"GIT_COMMITTER_NAME", "C"},
                                {"GIT_COMMITTER_EMAIL", "c@example.com"}};
  // Never the real vi: the test would wait on it.
  testing_support::FakePrograms programs(testing_support::FakePrograms::BeforeSystem);
  programs.add("vi", "echo \"$@\" >> \"$LOG\"");
  r.open();
  r.press("o");
  EXPECT_EQ(testing_support::read_file(bin.path() + "/args"), "--from-config\n" + r.t.path() + "/a.txt\n");
  r.press("c");
  EXPECT_EQ(r.message(), "committed successfully");
  EXPECT_EQ(r.t.git({"log", "-1", "--format=%B"}), "From core.editor\n\n");
  EXPECT_FALSE(programs.ran("vi"));
}

TEST(Editor, NeovimIsTheFileStemNvim) {
  const std::pair<const char*, bool> cases[] = {
      {"nvim", true},
      {"/opt/x/nvim", true},
      {"nvim.appimage", true},
      {"/usr/bin/nvim.exe", true},
      {"nvim-qt", false},
      {"gnvim", false},
      {"vim", false},
      {"nvim.tar.gz", false},
      {".nvim", false},
      {"", false},
      // The first word names the program.
      {"nvim --clean", true},
      {" /opt/x/nvim -u NONE", true},
      {"code --wait", false},
      {"vim -c nvim", false},
  };
  for (const auto& [editor, want] : cases) EXPECT_EQ(action::is_neovim(editor), want) << editor;
}

TEST(Editor, HandsTheTerminalOverAndTakesItBack) {
  testing_support::TempDir dir;
  const std::string marker = dir.path() + "/ran";
  tui::MemoryBackend backend({40, 10});
  tui::Terminal terminal(backend);
  auto ran = action::run_with_terminal(terminal, {"sh", "-c", "touch \"$0\"; exit 3", marker});
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(ran->exit_code, 3);
  EXPECT_TRUE(std::ifstream(marker).good());
  EXPECT_EQ(backend.suspends(), 1);
  EXPECT_EQ(backend.resumes(), 1);

  auto missing = action::run_with_terminal(terminal, {"/nonexistent/editor"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(backend.resumes(), 2);  // the terminal comes back whatever happened
}

// The editor as git starts it: the shell splits the editor's words, and the
// file, whatever its name, arrives as one argument no shell has read.
TEST(Editor, CommandSplitsTheEditorsWordsButNeverTheFile) {
  testing_support::TempDir dir;
  const std::string script = dir.path() + "/ed it";
  testing_support::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const std::string plain = dir.path() + "/plain";
  testing_support::write_file(plain, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  ASSERT_EQ(::chmod(plain.c_str(), 0755), 0);
  const std::string file = dir.path() + "/it's a \"$HOME\" `x` *.md";
  struct Case {
    std::string editor;
    std::string want;  // the arguments the program got, one a line
  };
  const Case cases[] = {
      {plain, file + "\n"},
      {plain + " --wait", "--wait\n" + file + "\n"},
      {plain + " -c 'set tw=72' +1", "-c\nset tw=72\n+1\n" + file + "\n"},
      {"'" + script + "' --wait", "--wait\n" + file + "\n"},  // a path with a blank, quoted as in a shell
      {"EXTRA=1 " + plain, file + "\n"},
  };
  tui::MemoryBackend backend({40, 10});
  tui::Terminal terminal(backend);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editor);
    std::remove((dir.path() + "/args").c_str());
    auto ran = action::run_with_terminal(terminal, action::editor_command(c.editor, {file}));
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(ran->success());
    EXPECT_EQ(testing_support::read_file(dir.path() + "/args"), c.want);
  }
  // ":" is the shell's no-op, as git takes it: the file is left as it was.
  testing_support::write_file(file, "kept\n");
  auto nothing = action::run_with_terminal(terminal, action::editor_command(":", {file}));
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_TRUE(nothing->success());
  EXPECT_EQ(testing_support::read_file(file), "kept\n");
  // A plain name is run directly, so a missing one is a failure to start.
  EXPECT_EQ(action::editor_command("vi", {"f"}), (std::vector<std::string>{"vi", "f"}));
  EXPECT_EQ(action::editor_command("code --wait", {"f", "-c", "x"}),
            (std::vector<std::string>{"sh", "-c", "code --wait \"$@\"", "code --wait", "f", "-c", "x"}));
}

}  // namespace

/*
 * Tests the Neovim aids written for the commit message: a fixture writes a message file, the aids
 * script and a Lua probe into a temporary directory, and run_neovim starts a headless Neovim that
 * loads the aids through luafile_command and then runs the probe. The probe writes one line per
 * finding into the file named by PROBE_REPORT, and each test compares those lines with the report
 * it expects. Other tests check luafile_command against Neovim's own fnameescape() and load the
 * aids from a directory whose name ex treats specially. Every test that needs Neovim skips itself
 * when `nvim --version` does not succeed.
 */
#include "action/commit_aids.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "action/commit_message.hpp"
#include "support/temp_repo.hpp"
#include "support/text.hpp"
#include "utils/process.hpp"
#include "utils/temp_file.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::lines_of;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Any failure to start the program, or a failing exit status, counts as no Neovim and makes the
// callers skip.
bool have_neovim() {
  auto ran = utils::run_process({"nvim", "--version"});
  return ran && ran->success();
}

// Headless Neovim without the user's configuration, swap or shada; every
// -c command in turn, then quit. A hang must not stall the suite.
utils::ProcessResult run_neovim(const std::string& file, const std::vector<std::string>& commands,
                                const std::vector<std::pair<std::string, std::string>>& env) {
  // The --cmd option sets colorcolumn before the file loads, so the aids have a column to clear;
  // the expected report shows colorcolumn empty after loading.
  std::vector<std::string> argv{
      "timeout", "60", "nvim", "--headless", "-n", "--clean", "--cmd", "set colorcolumn=80", file};
  for (const auto& c : commands) argv.insert(argv.end(), {"-c", c});
  argv.insert(argv.end(), {"-c", "qa!"});
  utils::ProcessOptions options;
  options.set_env = env;
  // Whatever Neovim keeps between runs stays beside the file.
  const std::string keep = fs::path(file).parent_path() / "nvim-home";
  // All four XDG directories point at one directory beside the file, so nothing the run reads or
  // writes depends on the user's home.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    options.set_env.emplace_back(name, keep);
  options.set_env.emplace_back("NVIM_LOG_FILE", keep + "/log");
  auto ran = utils::run_process(argv, options);
  // When the process cannot be started, the expectation fails with its error and a default result
  // is returned, so the callers still reach their own checks.
  EXPECT_TRUE(ran) << (ran ? "" : ran.error());
  return ran ? *ran : utils::ProcessResult{};
}

// Reports what the aids did to the buffer, then drives it: overflow
// matches, guides, wrapping rules and Enter in both modes.
constexpr std::string_view kProbe = R"lua(local out = {}
local buf = vim.api.nvim_get_current_buf()
local ns = vim.api.nvim_get_namespaces()["gitcommit_guide"]
local CR = vim.api.nvim_replace_termcodes("<CR>", true, false, true)
local function report(key, value) table.insert(out, key .. ": " .. value) end
local function marks()
  if ns == nil then return "no namespace" end
  local got = {}
  for _, m in ipairs(vim.api.nvim_buf_get_extmarks(buf, ns, 0, -1, { details = true })) do
    local d = m[4]
    table.insert(got, string.format("%d@%d %s/%s/%s", m[2], d.virt_text_win_col or -1,
      vim.inspect(d.virt_text[1][1]), d.virt_text[1][2], d.hl_mode))
  end
  return table.concat(got, " ")
end
local function set(lines, row, col)
  vim.api.nvim_buf_set_lines(buf, 0, -1, false, lines)
  vim.api.nvim_win_set_cursor(0, { row or 1, col or 0 })
  vim.api.nvim_exec_autocmds("TextChanged", { buffer = buf })
  vim.api.nvim_exec_autocmds("CursorMoved", { buffer = buf })
end
local function rules()
  local fo = vim.bo.formatoptions
  local function has(f) return fo:find(f, 1, true) and f or "-" end
  return string.format("tw=%d %s%s%s", vim.bo.textwidth, has("t"), has("a"), has("w"))
end
local function state()
  local c = vim.api.nvim_win_get_cursor(0)
  return vim.inspect(vim.api.nvim_buf_get_lines(buf, 0, 6, false)) .. string.format(" at %d,%d", c[1], c[2])
end

report("loaded", tostring(vim.b.commit_aids_done))
report("colorcolumn", vim.inspect(vim.wo.colorcolumn))
local gui = vim.api.nvim_get_hl_by_name("GitCommitOverLimit", true)
local cterm = vim.api.nvim_get_hl_by_name("GitCommitOverLimit", false)
report("hl gui", string.format("#%06x on #%06x bold=%s", gui.foreground, gui.background, tostring(gui.bold)))
report("hl cterm", string.format("%d on %d bold=%s", cterm.foreground, cterm.background, tostring(cterm.bold)))
local patterns = {}
for _, m in ipairs(vim.fn.getmatches()) do
  report("match", m.group .. " " .. m.pattern)
  table.insert(patterns, m.pattern)
end
report("guides at load", marks())
report("rules at load", rules())
local autocmds = {}
for _, a in ipairs(vim.api.nvim_get_autocmds({ group = "GitCommitAids" })) do
  table.insert(autocmds, a.event .. (a.buflocal and a.buffer == buf and "(buffer)" or "(global)"))
end
table.sort(autocmds)
report("autocmds", table.concat(autocmds, " "))
for _, mode in ipairs({ "n", "i" }) do
  local m = vim.fn.maparg("<CR>", mode, false, true)
  report("enter " .. mode, string.format("%s buffer=%s", vim.inspect(m.desc), tostring(m.buffer)))
end

-- Overflow: where each match starts and ends.
local function where(lines)
  set(lines)
  local got = {}
  for _, p in ipairs(patterns) do
    vim.api.nvim_win_set_cursor(0, { 1, 0 })
    local s = vim.fn.searchpos(p, "cnW")
    local e = vim.fn.searchpos(p, "cneW")
    table.insert(got, string.format("%d,%d-%d,%d", s[1], s[2], e[1], e[2]))
  end
  return table.concat(got, " ") .. " | guides " .. marks()
end
report("long", where({ ("a"):rep(60), "not a comment", ("b"):rep(72), ("c"):rep(80), "# " .. ("d"):rep(80) }))
report("comment 2", where({ ("a"):rep(50), "# note", "short" }))
report("wide", where({ ("\195\169"):rep(50), "", ("\230\188\162"):rep(36), ("\230\188\162"):rep(37) }))

-- Wrapping rules follow the cursor.
set({ "Subject", "", "Body", "more" }, 3)
report("rules body", rules())
vim.api.nvim_win_set_cursor(0, { 2, 0 })
vim.api.nvim_exec_autocmds("CursorMovedI", { buffer = buf })
report("rules line 2", rules())
set({ "Subject", "Body at once", "more" }, 3)
report("rules body without blank", rules())
vim.api.nvim_win_set_cursor(0, { 1, 0 })
vim.api.nvim_exec_autocmds("CursorMoved", { buffer = buf })
report("rules subject", rules())

-- Enter on the subject.
-- The untouched file with a subject typed on its first line.
local fresh = { "Subject", "" }
for _, line in ipairs(vim.fn.readfile(vim.fn.expand("%"))) do
  if line:sub(1, 1) == "#" then table.insert(fresh, line) end
end
local cases = {
  { "fresh", fresh },
  { "body next", { "Subject", "Body text" } },
  { "alone", { "Subject" } },
  { "amend", { "Old", "", "Old body", "", "# c" } },
}
for _, c in ipairs(cases) do
  set(c[2])
  vim.api.nvim_feedkeys(CR, "x", false)
  report("normal enter " .. c[1], state() .. " | guides " .. marks())
  set(c[2])
  vim.api.nvim_feedkeys("A" .. CR, "x", false)
  vim.wait(5000, function() return vim.api.nvim_win_get_cursor(0)[1] == 3 end)
  report("insert enter " .. c[1], state())
end
set({ "S", "", "abcdef", "next" }, 3, 3)
vim.api.nvim_feedkeys(CR, "x", false)
report("normal enter body", state())
set({ "S", "", "abcdef", "next" }, 3, 3)
vim.api.nvim_feedkeys("i" .. CR, "x", false)
report("insert enter body", state())

vim.fn.writefile(out, vim.env.PROBE_REPORT)
)lua";

const std::vector<std::string> kExpectedReport = {
    "loaded: true",
    "colorcolumn: \"\"",
    "hl gui: #ffffff on #c0392b bold=true",
    "hl cterm: 15 on 9 bold=true",
    R"(match: GitCommitOverLimit \%1l\%>50v.\+)",
    R"(match: GitCommitOverLimit \%2l^[^#].*)",
    R"(match: GitCommitOverLimit \%>2l\%>72v.\+)",
    "guides at load: 0@50 \" \"/ColorColumn/combine 2@72 \" \"/ColorColumn/combine",
    "rules at load: tw=0 ---",
    "autocmds: CursorMoved(buffer) CursorMovedI(buffer) TextChanged(buffer) TextChangedI(buffer)",
    "enter n: \"gitcommit: Enter on subject jumps to body\" buffer=1",
    "enter i: \"gitcommit: Enter on subject jumps to body\" buffer=1",
    // Past column 50 on line 1, all of a line 2 that is not a comment, past
    // column 72 below; a line at its limit keeps its guide.
    "long: 1,51-1,60 2,1-2,13 4,73-4,80 | guides 2@72 \" \"/ColorColumn/combine",
    "comment 2: 0,0-0,0 0,0-0,0 0,0-0,0 | guides 0@50 \" \"/ColorColumn/combine 2@72 \" "
    "\"/ColorColumn/combine",
    // Display columns, not bytes.
    "wide: 0,0-0,0 0,0-0,0 4,109-4,109 | guides 0@50 \" \"/ColorColumn/combine 2@72 \" "
    "\"/ColorColumn/combine",
    "rules body: tw=72 taw",
    "rules line 2: tw=0 --w",
    "rules body without blank: tw=72 t--",
    "rules subject: tw=0 ---",
    "normal enter fresh: { \"Subject\", \"\", \"\", \"\", \"# \u2500\u2500 Commit message guidance "
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
    "\u2500"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\""
    ", \"#\" } "
    "at 3,0 | guides 0@50 \" \"/ColorColumn/combine 2@72 \" \"/ColorColumn/combine 3@72 \" "
    "\"/ColorColumn/combine",
    "insert enter fresh: { \"Subject\", \"\", \"\", \"\", \"# \u2500\u2500 Commit message guidance "
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
    "\u2500"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\""
    ", \"#\" } "
    "at 3,0",
    "normal enter body next: { \"Subject\", \"\", \"Body text\" } at 3,0 | guides 0@50 \" "
    "\"/ColorColumn/combine "
    "2@72 \" \"/ColorColumn/combine",
    "insert enter body next: { \"Subject\", \"\", \"Body text\" } at 3,0",
    "normal enter alone: { \"Subject\", \"\", \"\", \"\" } at 3,0 | guides 0@50 \" \"/ColorColumn/combine "
    "2@72 \" \"/ColorColumn/combine 3@72 \" \"/ColorColumn/combine",
    "insert enter alone: { \"Subject\", \"\", \"\", \"\" } at 3,0",
    "normal enter amend: { \"Old\", \"\", \"Old body\", \"\", \"# c\" } at 3,0 | guides 0@50 \" "
    "\"/ColorColumn/combine "
    "2@72 \" \"/ColorColumn/combine 3@72 \" \"/ColorColumn/combine",
    "insert enter amend: { \"Old\", \"\", \"Old body\", \"\", \"# c\" } at 3,0",
    // Elsewhere Enter is a plain Enter.
    "normal enter body: { \"S\", \"\", \"abcdef\", \"next\" } at 4,0",
    "insert enter body: { \"S\", \"\", \"abc\", \"def\", \"next\" } at 4,0",
};

// Each test gets its own directory, which holds the message, the aids script, the probe and the
// report.
struct Aids : testing::Test {
  TempDir dir;
  fs::path message = fs::path(dir.path()) / "message.md";
  fs::path aids = fs::path(dir.path()) / "aids.lua";
  fs::path probe = fs::path(dir.path()) / "probe.lua";
  fs::path report = fs::path(dir.path()) / "report.txt";

  void SetUp() override {
    // Skipping from SetUp also skips the test body, so no test here fails on a machine without
    // Neovim.
    if (!have_neovim()) GTEST_SKIP() << "nvim is not installed";
    // The subject, an empty line and a short body come before the template, which puts the guides
    // the probe sees at load on row 0 (column 50) and row 2 (column 72).
    write_file(message, "Subject\n\nShort body\n" + std::string(action::COMMIT_TEMPLATE));
    write_file(aids, action::commit_aids_script('#'));
    write_file(probe, kProbe);
  }

  // The aids are loaded `loads` times before the probe runs, so one run can show whether a
  // repeated load adds matches, autocommands or guides.
  std::vector<std::string> probe_after(int loads) {
    // The dereference assumes the temporary directory's path has none of the control characters
    // that make luafile_command give nothing.
    std::vector<std::string> commands(static_cast<std::size_t>(loads),
                                      *action::luafile_command(aids.string()));
    commands.push_back("luafile " + probe.string());
    // The old report is removed first, so a run that ends before the probe's writefile is not
    // compared with lines from an earlier run.
    fs::remove(report);
    auto ran = run_neovim(message, commands, {{"PROBE_REPORT", report.string()}});
    EXPECT_TRUE(ran.success()) << ran.out << ran.err;
    return lines_of(read_file(report));
  }
};

TEST_F(Aids, MarkGuideWrapAndJumpToTheBody) { EXPECT_EQ(probe_after(1), kExpectedReport); }

// A second load must leave everything the report lists exactly as after one, including the number
// of autocommands and matches.
TEST_F(Aids, SecondLoadChangesNothing) { EXPECT_EQ(probe_after(2), kExpectedReport); }

// With another comment character the guidance is made of its lines: line
// 2 is marked unless it is one, no guide is drawn on one, and Enter on the
// subject of a fresh file opens the body above the guidance.
constexpr std::string_view kCommentProbe = R"lua(local out = {}
local buf = vim.api.nvim_get_current_buf()
local ns = vim.api.nvim_get_namespaces()["gitcommit_guide"]
local CR = vim.api.nvim_replace_termcodes("<CR>", true, false, true)
local c = vim.env.COMMENT
local function set(lines)
  vim.api.nvim_buf_set_lines(buf, 0, -1, false, lines)
  vim.api.nvim_win_set_cursor(0, { 1, 0 })
  vim.api.nvim_exec_autocmds("TextChanged", { buffer = buf })
end
local pattern = ""
for _, m in ipairs(vim.fn.getmatches()) do
  if m.pattern:find("%2l", 1, true) then pattern = m.pattern end
end
table.insert(out, "line 2: " .. pattern)
set({ "S", c .. " note" })
table.insert(out, "comment on line 2 marked: " .. vim.fn.searchpos(pattern, "cnW")[1])
set({ "S", "text" })
table.insert(out, "text on line 2 marked: " .. vim.fn.searchpos(pattern, "cnW")[1])
set({ "S", "", c .. " guidance", "body" })
local rows = {}
for _, m in ipairs(vim.api.nvim_buf_get_extmarks(buf, ns, 0, -1, {})) do table.insert(rows, m[2]) end
table.insert(out, "guides on rows: " .. table.concat(rows, " "))
local fresh = vim.fn.readfile(vim.fn.expand("%"))
fresh[1] = "Subject"
set(fresh)
vim.api.nvim_feedkeys(CR, "x", false)
local lines = vim.api.nvim_buf_get_lines(buf, 0, 5, false)
local at = vim.api.nvim_win_get_cursor(0)
table.insert(out, string.format("enter: %s|%s|%s|%s then %s at %d,%d", lines[1], lines[2], lines[3], lines[4],
  tostring(lines[5]:sub(1, 1) == c), at[1], at[2]))
vim.fn.writefile(out, vim.env.PROBE_REPORT)
)lua";

TEST_F(Aids, TheCommentCharacterMakesTheGuidance) {
  write_file(probe, kCommentProbe);
  // Each case pairs the comment character with the way it must appear inside the collection of the
  // line-2 pattern: ';' as it is, while ']' and '^' are escaped with a backslash.
  const std::pair<char, std::string> cases[] = {{';', ";"}, {']', "\\]"}, {'^', "\\^"}};
  for (const auto& [comment, in_collection] : cases) {
    SCOPED_TRACE(std::string(1, comment));
    write_file(message, "\n\n" + action::commit_template(comment));
    write_file(aids, action::commit_aids_script(comment));
    fs::remove(report);
    auto ran = run_neovim(message, {*action::luafile_command(aids.string()), "luafile " + probe.string()},
                          {{"PROBE_REPORT", report.string()}, {"COMMENT", std::string(1, comment)}});
    EXPECT_TRUE(ran.success()) << ran.out << ran.err;
    EXPECT_EQ(lines_of(read_file(report)), (std::vector<std::string>{
                                               "line 2: \\%2l^[^" + in_collection + "].*",
                                               "comment on line 2 marked: 0",
                                               "text on line 2 marked: 2",
                                               "guides on rows: 0 3",
                                               "enter: Subject||| then true at 3,0",
                                           }));
  }
}

TEST(AidsCommand, EscapesLikeFnameescapeOrGivesUp) {
  const std::vector<std::string> paths = {
      "/tmp/tarnwick_commit_aidsAb12Cd.lua",
      "/tmp/my dir/x.lua",
      "/tmp/a%b#c|d'e\"f\\g/x.lua",
      "/tmp/$HOME`date`[a]{b}*?!<x>~/x.lua",
      "/tmp/tab\there/x.lua",
      "+cmd",
      "-",
  };
  // These paths are checked before the Neovim skip, so they also run where Neovim is missing; a
  // line break in one of them would also split the list file used below.
  for (const char* bad : {"/tmp/line\nbreak/x.lua", "/tmp/cr\rx.lua", "/tmp/esc\x1b.lua", "/tmp/del\x7f.lua"})
    EXPECT_EQ(action::luafile_command(bad), std::nullopt) << testing::PrintToString(bad);
  if (!have_neovim()) GTEST_SKIP() << "nvim is not installed";

  // Neovim's own fnameescape() is the oracle.
  TempDir dir;
  // The list file is both the file Neovim opens and the one readfile() reads, and the map writes
  // one 'luafile ' command per path, in order, to the output file.
  const fs::path list = fs::path(dir.path()) / "paths.txt", out = fs::path(dir.path()) / "escaped.txt";
  std::string joined;
  for (const auto& p : paths) joined += p + "\n";
  write_file(list, joined);
  auto ran = run_neovim(list.string(),
                        {"call writefile(map(readfile('" + list.string() +
                         "'), {_, p -> 'luafile ' . fnameescape(p)}), '" + out.string() + "')"},
                        {});
  ASSERT_TRUE(ran.success()) << ran.err;
  const auto want = lines_of(read_file(out));
  // Checking the size first keeps want[i] in range, since a path that readfile splits would shift
  // every later line.
  ASSERT_EQ(want.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(action::luafile_command(paths[i]), want[i]) << paths[i];
}

TEST(AidsCommand, LoadsFromATemporaryDirectoryWithExsSpecialCharacters) {
  if (!have_neovim()) GTEST_SKIP() << "nvim is not installed";
  TempDir dir;
  // The directory name holds a space, a tab and many characters special to ex or the shell, but no
  // line break, so luafile_command still returns a command for it.
  const fs::path odd = fs::path(dir.path()) / "a b%c#d|e'f\\g$h`i[j]{k}*l?m!n<o>p~q\"r\ts";
  fs::create_directories(odd);
  // The aids file is created in that directory with a name that starts with the prefix and ends
  // with the suffix, so its full path carries every odd character.
  auto file = utils::PrivateTempFile::create(odd.string(), "tarnwick_commit_aids", ".lua",
                                             action::commit_aids_script('#'));
  ASSERT_TRUE(file) << file.error();
  const auto command = action::luafile_command(file->path());
  ASSERT_TRUE(command);
  const fs::path message = fs::path(dir.path()) / "m.md", report = fs::path(dir.path()) / "r.txt";
  write_file(message, "Subject\n");
  // The second command writes the buffer's commit_aids_done. If the aids never ran, get() falls
  // back to the string 'missing', and the report would not read v:true.
  auto ran = run_neovim(message.string(),
                        {*command, "call writefile([string(get(b:, 'commit_aids_done', 'missing'))], '" +
                                       report.string() + "')"},
                        {});
  ASSERT_TRUE(ran.success()) << ran.err;
  // string() turns a true boolean into "v:true", which is why the expected line is not "1" or
  // "true".
  EXPECT_EQ(lines_of(read_file(report)), std::vector<std::string>{"v:true"});
}

}  // namespace

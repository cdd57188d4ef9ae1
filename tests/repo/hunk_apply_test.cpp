/*
 * Tests for apply_hunk_to_content and reverse_hunk. The helper hunk() turns compact L rows into a
 * Hunk. Each case then applies that hunk to a text and checks either the exact result or the
 * location error. The cases cover how the hunk's old side is found in the text: its line numbers
 * choose among equal copies, and when the numbers are stale the nearest match wins. They also
 * cover how the two missing-newline flags set the final line feed. The second test reverses an
 * applied hunk and checks that it puts the original text back.
 */
#include "repo/hunk_apply.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using repo::apply_hunk_to_content;
using repo::DiffLine;
using repo::Hunk;
using repo::reverse_hunk;

// One hunk line as a diff writes it: origin, text, old and new numbers
// (0: none).
struct L {
  char origin;
  std::string text;
  std::uint32_t old_no = 0;
  std::uint32_t new_no = 0;
};

Hunk hunk(std::vector<L> lines, bool old_missing = false, bool new_missing = false) {
  Hunk h;
  for (auto& l : lines) {
    DiffLine d;
    d.origin = l.origin;
    d.content = l.text;
    // Zero means "no number": the DiffLine field is set only for a nonzero value and is otherwise
    // left at its default, so a '-' row carries only an old number and a '+' row only a new one.
    if (l.old_no) d.old_lineno = l.old_no;
    if (l.new_no) d.new_lineno = l.new_no;
    h.lines.push_back(std::move(d));
  }
  // old_missing says the old side's last line has no LF, and new_missing says the same of the new
  // side; in "last line gains its LF" (true, false), "a\nb\nc" becomes "a\nb\nc\n".
  h.old_missing_newline = old_missing;
  h.new_missing_newline = new_missing;
  return h;
}

// The exact message a failed placement must carry; expect_result compares against it, so any other
// error fails the test.
constexpr const char* kNotFound = "could not find hunk location in file";

// The text wanted, or the location error when none is.
void expect_result(const std::expected<std::string, std::string>& got,
                   const std::optional<std::string>& want) {
  if (want) {
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, *want);
  } else {
    // With no text wanted, the call must fail, and fail with the location message in particular.
    ASSERT_FALSE(got) << *got;
    EXPECT_EQ(got.error(), kNotFound);
  }
}

struct ApplyCase {
  const char* name;
  std::string content;
  Hunk hunk;
  std::optional<std::string> want;  // absent: the location error
};

TEST(ApplyHunk, PlacesTheHunkAndKeepsTheFinalLineFeedState) {
  const ApplyCase cases[] = {
      {"replace in the middle", "a\nb\nc\n",
       hunk({{' ', "a", 1, 1}, {'-', "b", 2}, {'+', "x", 0, 2}, {' ', "c", 3, 3}}), "a\nx\nc\n"},
      {"last line changed, still without LF", "a\nb\nc", hunk({{'-', "c", 3}, {'+', "d", 0, 3}}, true, true),
       "a\nb\nd"},
      {"last line gains its LF", "a\nb\nc", hunk({{'-', "c", 3}, {'+', "c", 0, 3}}, true, false),
       "a\nb\nc\n"},
      {"last line loses its LF", "a\nb\nc\n", hunk({{'-', "c", 3}, {'+', "c", 0, 3}}, false, true),
       "a\nb\nc"},
      {"change far from the end keeps the missing LF", "a\nb\nc", hunk({{'-', "a", 1}, {'+', "z", 0, 1}}),
       "z\nb\nc"},
      {"every line removed", "a\n", hunk({{'-', "a", 1}}), ""},
      {"every line removed, no LF", "a", hunk({{'-', "a", 1}}, true), ""},
      {"link target", "t", hunk({{'-', "t", 1}, {'+', "u", 0, 1}}, true, true), "u"},
      {"new file", "", hunk({{'+', "a", 0, 1}, {'+', "b", 0, 2}}), "a\nb\n"},
      {"new file without LF", "", hunk({{'+', "a", 0, 1}}, false, true), "a"},
      {"one empty line", "", hunk({{'+', "", 0, 1}}), "\n"},
      {"no lines at all", "", hunk({}), ""},
      // Added lines with nothing to anchor them never go into a text.
      {"empty old side, non-empty text", "a\n", hunk({{'+', "z", 0, 1}}), std::nullopt},
      {"removing from nothing", "", hunk({{'-', "a", 1}}), std::nullopt},
      {"old side longer than the text", "a\n", hunk({{' ', "a", 1, 1}, {'-', "b", 2}}), std::nullopt},
      {"old side not in the text", "a\nb\n", hunk({{'-', "q", 1}}), std::nullopt},
      // Repeated context goes where the numbers say, not to the first copy.
      {"second of two equal places", "x\na\nx\na\n",
       hunk({{' ', "x", 3, 3}, {'-', "a", 4}, {'+', "b", 0, 4}}), "x\na\nx\nb\n"},
      {"first of two equal places", "x\na\nx\na\n", hunk({{' ', "x", 1, 1}, {'-', "a", 2}, {'+', "b", 0, 2}}),
       "x\nb\nx\na\n"},
      // Numbers that went stale: the nearest place that matches.
      {"stale numbers, nearest copy", "x\na\np\nq\nr\ns\nx\na\nt\n",
       hunk({{' ', "x", 9, 9}, {'-', "a", 10}, {'+', "b", 0, 10}}), "x\na\np\nq\nr\ns\nx\nb\nt\n"},
      {"stale numbers, equally near: the earlier", "x\nq\nx\n", hunk({{' ', "x", 2, 2}, {'+', "k", 0, 3}}),
       "x\nk\nq\nx\n"},
      // An old side without a final LF stands only at the end.
      {"no-LF old side must be the end", "c\nx\nc", hunk({{'-', "c", 1}, {'+', "d", 0, 1}}, true, true),
       "c\nx\nd"},
      {"a LF old side is not the unterminated end", "c\nx\nc", hunk({{'-', "c", 3}, {'+', "d", 0, 3}}),
       "d\nx\nc"},
      {"CRLF lines keep their CR", "a\r\nb\r\nc\r\n",
       hunk({{' ', "a\r", 1, 1}, {'-', "b\r", 2}, {'+', "x\r", 0, 2}, {' ', "c\r", 3, 3}}),
       "a\r\nx\r\nc\r\n"},
      {"a line without its CR is another line", "a\r\nb\r\n", hunk({{'-', "b", 2}}), std::nullopt},
      {"bytes outside the hunk untouched", "caf\xe9\nb\nc\n",
       hunk({{' ', "b", 2, 2}, {'-', "c", 3}, {'+', "d", 0, 3}}), "caf\xe9\nb\nd\n"},
      {"a replaced byte matches nothing", "caf\xe9\nb\n", hunk({{'-', "caf\xEF\xBF\xBD", 1}}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = apply_hunk_to_content(c.content, c.hunk);
    expect_result(got, c.want);
  }
}

TEST(ApplyHunk, ReversedHunkPutsTheOldSideBack) {
  const std::string before = "a\nb\nc";
  // The old side "a","b","c" ends without an LF (old_missing) and the new side "a","B" ends with
  // one, so applying the hunk to "a\nb\nc" gives "a\nB\n".
  const Hunk h = hunk({{' ', "a", 1, 1}, {'-', "b", 2}, {'-', "c", 3}, {'+', "B", 0, 2}}, true, false);
  auto after = apply_hunk_to_content(before, h);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, "a\nB\n");

  // Reversing keeps each line's order and content, swaps old and new numbers and the two
  // missing-newline flags, and swaps '+' with '-'; reversing twice must give h back unchanged.
  const Hunk r = reverse_hunk(h);
  ASSERT_EQ(r.lines.size(), h.lines.size());
  EXPECT_TRUE(r.new_missing_newline);
  EXPECT_FALSE(r.old_missing_newline);
  for (std::size_t i = 0; i < h.lines.size(); ++i) {
    EXPECT_EQ(r.lines[i].content, h.lines[i].content);
    EXPECT_EQ(r.lines[i].old_lineno, h.lines[i].new_lineno);
    EXPECT_EQ(r.lines[i].new_lineno, h.lines[i].old_lineno);
    EXPECT_EQ(r.lines[i].origin, h.lines[i].origin == ' ' ? ' ' : h.lines[i].origin == '+' ? '-' : '+');
  }
  EXPECT_EQ(reverse_hunk(r), h);
  // Applying the reversed hunk has to restore the unterminated "c" because r's new side is flagged
  // as missing its newline.
  auto back = apply_hunk_to_content(*after, r);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, before);
}

}  // namespace

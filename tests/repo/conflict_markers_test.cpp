/*
 * Tests for splitting text into lines with byte offsets and for finding git conflict blocks, using
 * hand-written texts and files that git itself leaves after failed merges. split_file_lines yields
 * each line's text with its begin and end offsets. scan_conflict_blocks gives, per block, its
 * first and last line, the byte ranges of the whole block and of each side, an ambiguity flag and
 * the parsed section, while parse_conflict_sections gives only the sections. Both take a marker
 * size, which the git-backed test reads from the file's attributes through conflict_marker_size.
 * take_side rebuilds a file from the byte ranges alone, so it can be compared with what git
 * merge-file writes.
 */
#include "repo/conflict_markers.hpp"

#include <gtest/gtest.h>

#include "repo/file_lines.hpp"
#include "repo/git_handle.hpp"
#include "support/temp_repo.hpp"

namespace {

using repo::ConflictSection;
using repo::parse_conflict_sections;
using repo::scan_conflict_blocks;
using testing_support::TempRepo;

using Lines = std::vector<std::string>;

// The offsets must chain: each line begins where the previous one ended, and the last ends at the
// text's size. So ending bytes, CRs included, fall inside some line's range, but only a CR
// directly before a LF is dropped from the text: "a\r\r\nb\r" keeps one CR on each line.
TEST(FileLines, EndingsAreDroppedAndAFinalLineFeedStartsNoLine) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // Each case pairs a text with the line texts expected from it; offsets are checked by the loop
  // rather than listed.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\nb\r", {"a\r", "b\r"}},  // one CR before the LF only; none without a LF
      {"a\n\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    Lines got;
    std::size_t pos = 0;
    for (const auto& line : repo::split_file_lines(c.text)) {
      got.emplace_back(line.text);
      EXPECT_EQ(line.begin, pos);
      pos = line.end;
    }
    EXPECT_EQ(got, c.lines);
    // For the empty text no line is yielded, so pos stays 0, which equals the size.
    EXPECT_EQ(pos, c.text.size());
  }
}

// Runs of exactly marker_size characters followed by nothing or a space are markers, and anything
// else is text. Blocks without a closer leave no section.
TEST(ConflictMarkers, HandWrittenBlocks) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<ConflictSection> sections;
    // Seven unless a case names another size. The size-10 cases show that seven-character runs are
    // then plain text.
    std::size_t marker_size = 7;
  };
  const Case cases[] = {
      {"plain block", "x\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> topic\ny\n", {{{"a"}, {"b"}}}},
      {"bare markers", "<<<<<<<\na\n=======\nb\n>>>>>>>\n", {{{"a"}, {"b"}}}},
      {"six '<' is text", "<<<<<< HEAD\na\n=======\nb\n>>>>>>> topic\n", {}},
      {"run glued to text is no marker", "<<<<<<<HEAD\na\n=======\nb\n>>>>>>> t\n", {}},
      {"stray closers and separators outside",
       "=======\n>>>>>>> t\n<<<<<<< H\na\n=======\nb\n>>>>>>> t\n=======\n",
       {{{"a"}, {"b"}}}},
      {"unclosed block", "<<<<<<< H\na\n=======\nb\n", {}},
      {"second block unclosed",
       "<<<<<<< H\na\n=======\nb\n>>>>>>> t\n<<<<<<< H\nc\n=======\n",
       {{{"a"}, {"b"}}}},
      {"opening line inside a block starts afresh",
       "<<<<<<< H\na\n<<<<<<< H\nb\n=======\nc\n>>>>>>> t\n",
       {{{"b"}, {"c"}}}},
      {"underline is text",
       "<<<<<<< H\nTitle\n=========\na\n=======\nb\n>>>>>>> t\n",
       {{{"Title", "=========", "a"}, {"b"}}}},
      {"separator with a trailing word", "<<<<<<< H\na\n======= x\nb\n>>>>>>> t\n", {{{"a"}, {"b"}}}},
      {"longer closer is text", "<<<<<<< H\na\n=======\n>>>>>>>> b\n>>>>>>> t\n", {{{"a"}, {">>>>>>>> b"}}}},
      {"base section dropped",
       "<<<<<<< H\na\nb\n||||||| base\nc\n=======\nd\n>>>>>>> t\n",
       {{{"a", "b"}, {"d"}}}},
      {"base marker on the theirs side is text",
       "<<<<<<< H\na\n=======\n||||||| x\nd\n>>>>>>> t\n",
       {{{"a"}, {"||||||| x", "d"}}}},
      {"inner markers of a recursive merge stay in the base",
       "<<<<<<< H\na\n||||||| merged common ancestors\n<<<<<<<<< Temporary merge branch 1\np\n=========\nq\n"
       ">>>>>>>>> Temporary merge branch 2\n=======\nb\n>>>>>>> t\n",
       {{{"a"}, {"b"}}}},
      {"a wider marker size makes the usual markers text",
       "<<<<<<<<<< H\na\n=======\n<<<<<<< not a marker\n==========\nb\n>>>>>>> no\n>>>>>>>>>> t\n",
       {{{"a", "=======", "<<<<<<< not a marker"}, {"b", ">>>>>>> no"}}},
       10},
      {"shorter opening line before a wide block is text",
       "<<<<<<< doc\n<<<<<<<<<< H\na\n==========\nb\n>>>>>>>>>> t\n",
       {{{"a"}, {"b"}}},
       10},
      {"longer runs around a block are text",
       "<<<<<<<<<<<<<<\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\n>>>>>>>>>>>>>>\n",
       {{{"a"}, {"b"}}}},
      {"longer runs are no block of their own", "<<<<<<<<< H\nx\n=========\ny\n>>>>>>>>> t\n", {}},
      {"a longer opening run inside a block is text",
       "<<<<<<< H\n<<<<<<<<< x\na\n=======\nb\n>>>>>>> t\n",
       {{{"<<<<<<<<< x", "a"}, {"b"}}}},
      {"opening line that never closes is text",
       "<<<<<<< a\n<<<<<<<<<< b\nx\n==========\ny\n>>>>>>>>>> c\n<<<<<<< d\n",
       {{{"x"}, {"y"}}},
       10},
      {"second separator belongs to theirs",
       "<<<<<<< H\na\n=======\nb\n=======\nc\n>>>>>>> t\n",
       {{{"a"}, {"b", "=======", "c"}}}},
      {"closer on the ours side", "<<<<<<< H\na\n>>>>>>> t\n", {{{"a"}, {}}}},
      {"empty sides, no final line feed", "<<<<<<< H\n=======\n>>>>>>> t", {{{}, {}}}},
      {"CRLF endings", "<<<<<<< H\r\na\r\n=======\r\nb\r\n>>>>>>> t\r\n", {{{"a"}, {"b"}}}},
      {"two blocks",
       "<<<<<<< H\na\n=======\nb\n>>>>>>> t\nmid\n<<<<<<< H\n=======\nc\n>>>>>>> t\n",
       {{{"a"}, {"b"}}, {{}, {"c"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_conflict_sections(c.text, c.marker_size), c.sections);
  }
}

// Marker lines inside a block that let it be read another way: a side's own
// "=======" (an underline) beside the separator, a base marker in our side,
// an opening line inside the block, a closing line after it. The three-way
// styles' fixed order (base marker, then the separator) settles a separator
// line on our side.
TEST(ConflictMarkers, BlocksThatReadMoreThanOneWay) {
  // Besides the sections, each block reports whether its marker lines allow more than one reading,
  // per the rules in the comment above.
  struct Case {
    const char* name;
    std::string text;
    std::vector<bool> ambiguous;
    std::vector<ConflictSection> sections;
  };
  // Example: "two separators" is ambiguous because either "=======" could split the sides. Its
  // chosen reading takes the first one, so theirs keeps the second as text.
  const Case cases[] = {
      {"plain block", "<<<<<<< H\na\n=======\nb\n>>>>>>> t\n", {false}, {{{"a"}, {"b"}}}},
      {"two separators",
       "<<<<<<< H\na\n=======\nb\n=======\nc\n>>>>>>> t\n",
       {true},
       {{{"a"}, {"b", "=======", "c"}}}},
      {"our underline before the base",
       "<<<<<<< H\nI\n=======\no\n||||||| b\nx\n=======\nt\n>>>>>>> t\n",
       {false},
       {{{"I", "=======", "o"}, {"t"}}}},
      {"their underline after the separator",
       "<<<<<<< H\no\n||||||| b\nx\n=======\nT\n=======\n>>>>>>> t\n",
       {true},
       {{{"o"}, {"T", "======="}}}},
      {"a base marker on our side",
       "<<<<<<< H\no\n|||||||\np\n||||||| b\nx\n=======\nt\n>>>>>>> t\n",
       {true},
       {{{"o"}, {"t"}}}},
      {"a base marker on their side",
       "<<<<<<< H\na\n=======\n||||||| x\nd\n>>>>>>> t\n",
       {false},
       {{{"a"}, {"||||||| x", "d"}}}},
      {"an opening line inside",
       "<<<<<<< H\na\n<<<<<<< H\nb\n=======\nc\n>>>>>>> t\n",
       {true},
       {{{"b"}, {"c"}}}},
      {"a closing line after",
       "<<<<<<< H\na\n=======\nb\n>>>>>>> x\nc\n>>>>>>> t\n",
       {true},
       {{{"a"}, {"b"}}}},
      {"a closing line after the next opening line",
       "<<<<<<< H\na\n=======\nb\n>>>>>>> t\n<<<<<<< H\nc\n=======\nd\n>>>>>>> t\n>>>>>>> u\n",
       {false, true},
       {{{"a"}, {"b"}}, {{"c"}, {"d"}}}},
      {"stray markers before the first block",
       "=======\n>>>>>>> t\n<<<<<<< H\na\n=======\nb\n>>>>>>> t\n",
       {false},
       {{{"a"}, {"b"}}}},
      {"no separator", "<<<<<<< H\na\n>>>>>>> t\n", {false}, {{{"a"}, {}}}},
  };
  // Flags and sections are gathered in block order, so one comparison checks both the count of
  // blocks and each block's values.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> ambiguous;
    std::vector<ConflictSection> sections;
    for (const auto& block : scan_conflict_blocks(c.text)) {
      ambiguous.push_back(block.ambiguous);
      sections.push_back(block.section);
    }
    EXPECT_EQ(ambiguous, c.ambiguous);
    EXPECT_EQ(sections, c.sections);
  }
}

// Opening lines that can never be closed, each followed by a base marker:
// every line is read a bounded number of times, not once per opening line.
TEST(ConflictMarkers, ManyUnclosedBlocksAreText) {
  // A closed block comes first and must still be found after 40000 unclosed openings. Each opening
  // is followed by a base marker, so a scan that reread the rest of the file per opening would
  // take quadratic time.
  std::string text = "<<<<<<< H\na\n=======\nb\n>>>>>>> t\n";
  for (int i = 0; i < 40000; ++i) text += "<<<<<<< x\n|||||||\n";
  EXPECT_EQ(parse_conflict_sections(text), (std::vector<ConflictSection>{{{"a"}, {"b"}}}));
}

// One block holding a great many base markers and separators: its readings
// are counted only as far as it takes to know it is ambiguous.
TEST(ConflictMarkers, ManyMarkerLinesInOneBlockAreAmbiguous) {
  // 40000 base markers then 40000 separators give a huge number of possible splits, yet the block
  // must still be reported once and flagged.
  std::string text = "<<<<<<< H\n";
  for (int i = 0; i < 40000; ++i) text += "|||||||\n";
  for (int i = 0; i < 40000; ++i) text += "=======\n";
  text += ">>>>>>> t\n";
  const auto blocks = scan_conflict_blocks(text);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].ambiguous);
}

// Replaces every block by one side, from the byte ranges alone.
std::string take_side(const std::string& text, bool ours, std::size_t marker_size = 7) {
  // Bytes before each block are copied as they are, then only the chosen side's byte range. pos
  // then jumps past the closing line, so marker lines never reach the output.
  std::string out;
  std::size_t pos = 0;
  for (const auto& b : scan_conflict_blocks(text, marker_size)) {
    out.append(text, pos, b.begin - pos);
    if (ours)
      out.append(text, b.ours_begin, b.ours_end - b.ours_begin);
    else
      out.append(text, b.theirs_begin, b.theirs_end - b.theirs_begin);
    pos = b.end;
  }
  // npos appends everything after the last block, or the whole text when there are no blocks.
  out.append(text, pos, std::string::npos);
  return out;
}

TEST(ConflictMarkers, BlocksReportTheirLinesAndBytes) {
  const std::string text =
      "top\r\n<<<<<<< HEAD\r\na\r\n||||||| base\r\nold\r\n=======\r\nb\r\nc\r\n>>>>>>> t\r\n<<<<<<< open\r\n"
      "kept\r\n<<<<<<< HEAD\r\nd\r\n=======\r\n>>>>>>> t\r\nend";
  const auto blocks = scan_conflict_blocks(text);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].first_line, 1u);
  EXPECT_EQ(blocks[0].last_line, 8u);
  EXPECT_EQ(blocks[1].first_line, 11u);
  EXPECT_EQ(blocks[1].last_line, 14u);
  // The second block's separator sits right before its closer, so theirs is empty.
  EXPECT_EQ(blocks[1].section, (ConflictSection{{"d"}, {}}));
  // Everything outside the blocks, the unclosed opening line included,
  // survives byte for byte.
  EXPECT_EQ(take_side(text, true), "top\r\na\r\n<<<<<<< open\r\nkept\r\nd\r\nend");
  EXPECT_EQ(take_side(text, false), "top\r\nb\r\nc\r\n<<<<<<< open\r\nkept\r\nend");
}

// Real conflicts written by git in each conflict style; `git merge-file`
// with --ours / --theirs is the oracle for taking one side of every block.
class GitConflicts : public testing::TestWithParam<const char*> {};

TEST_P(GitConflicts, SectionsMatchGitsOwnResolution) {
  const std::string style = GetParam();
  TempRepo t;
  std::string base, ours, theirs;
  for (int i = 0; i < 30; ++i) base += "line " + std::to_string(i) + "\n";
  ours = theirs = base;
  auto replace = [](std::string& s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
  };
  // The ten-character underline on our side must stay text under both the 7 and the 12 marker
  // size.
  replace(ours, "line 3\n", "ours 3\nTitle\n==========\n");
  replace(theirs, "line 3\n", "theirs 3\n");
  replace(ours, "line 10\nline 11\n", "ours 10\nline 11\n");
  replace(theirs, "line 10\nline 11\n", "theirs 10\ntheirs 11\nextra\n");
  replace(theirs, "line 20\n", "clean change\n");
  replace(ours, "line 25\nline 26\nline 27\n", "line 25\nsame\nours 27\n");
  replace(theirs, "line 25\nline 26\nline 27\n", "line 25\nsame\ntheirs 27\n");

  // A file given a wider marker may hold git's usual markers as text.
  std::string wide_ours = ours;
  // Ordinary seven-character markers are written into our side of wide.txt. The attribute set
  // below makes git frame its own markers at twelve characters around them.
  replace(wide_ours, "ours 3\n", "ours 3\n<<<<<<< doc\n=======\n>>>>>>> doc\n");

  t.write("f.txt", base)
      .write("wide.txt", base)
      .write(".gitattributes", "wide.txt conflict-marker-size=12\n");
  t.commit("base");
  t.git({"checkout", "-q", "-b", "topic"});
  t.write("f.txt", theirs).write("wide.txt", theirs).commit("theirs");
  t.git({"checkout", "-q", "main"});
  t.write("f.txt", ours).write("wide.txt", wide_ours).commit("ours");
  auto merge = t.git_result({"-c", "merge.conflictStyle=" + style, "merge", "-q", "topic"});
  ASSERT_FALSE(merge.success());

  // The stage files are kept beside the repository, outside its work tree.
  const std::string stages = t.path() + "/../stages/";
  for (const std::string name : {"f.txt", "wide.txt"}) {
    SCOPED_TRACE(name);
    const bool wide = name == "wide.txt";
    const std::string text = t.read(name);
    // The base marker, seven or twelve '|' characters, appears only in the diff3 and zdiff3
    // styles.
    EXPECT_EQ(text.find(wide ? "||||||||||||" : "|||||||") != std::string::npos, style != "merge");
    // The size git wrote the file with, from its attributes.
    auto handle = repo::open_repository(t.path());
    ASSERT_TRUE(handle);
    const std::size_t size = repo::conflict_marker_size(handle->get(), name);
    EXPECT_EQ(size, wide ? 12u : 7u);
    const auto blocks = scan_conflict_blocks(text, size);
    EXPECT_EQ(blocks.size(), 3u) << text;

    // Index stages 1, 2 and 3 hold the base, ours and theirs. merge-file takes the current file
    // first, then the base, then the other, hence the order 2, 1, 3.
    for (const char* stage : {"1", "2", "3"})
      t.write("../stages/" + std::string(stage), t.git({"show", std::string(":") + stage + ":" + name}));
    for (bool take_ours : {true, false}) {
      auto want = t.git_result(
          {"merge-file", "-p", take_ours ? "--ours" : "--theirs", stages + "2", stages + "1", stages + "3"});
      EXPECT_EQ(take_side(text, take_ours, size), want.out) << (take_ours ? "ours" : "theirs");
    }
    const auto sections = parse_conflict_sections(text, size);
    ASSERT_EQ(sections.size(), blocks.size());
    // The expected first block is the same in all three styles. In wide.txt, the embedded
    // seven-character markers stay in ours as text.
    EXPECT_EQ(sections[0].ours,
              wide ? (Lines{"ours 3", "<<<<<<< doc", "=======", ">>>>>>> doc", "Title", "=========="})
                   : (Lines{"ours 3", "Title", "=========="}));
    EXPECT_EQ(sections[0].theirs, (Lines{"theirs 3"}));
  }
}

// The whole test runs once per conflict style.
INSTANTIATE_TEST_SUITE_P(Styles, GitConflicts, testing::Values("merge", "diff3", "zdiff3"));

// A criss-cross merge: the base section holds the inner merge's own,
// longer markers, which must neither close nor split the block.
TEST(ConflictMarkers, RecursiveMergeBaseInTheThreeWayStyle) {
  // A and B both start from base. A2 merges B and settles on "AB", and B merges A and settles on
  // "BA". Merging A2 into B then has two merge bases, and git writes their inner conflict, with
  // nine-character markers, into the base section.
  TempRepo t;
  t.write("f", "a\n").commit("base");
  t.git({"checkout", "-q", "-b", "A"});
  t.write("f", "A1\n").commit("A1");
  t.git({"checkout", "-q", "-b", "B", "main"});
  t.write("f", "B1\n").commit("B1");
  t.git({"checkout", "-q", "-b", "A2", "A"});
  // This merge conflicts, so its result is not checked. The file is then written as "AB" and
  // committed.
  t.git_result({"merge", "-q", "B"});
  t.write("f", "AB\n").commit("AB");
  t.git({"checkout", "-q", "B"});
  t.git_result({"merge", "-q", "A"});
  t.write("f", "BA\n").commit("BA");
  // diff3 style makes git write the base section, which holds the inner merge's markers.
  ASSERT_FALSE(t.git_result({"-c", "merge.conflictStyle=diff3", "merge", "-q", "A2"}).success());
  const std::string text = t.read("f");
  ASSERT_NE(text.find("<<<<<<<<< Temporary merge branch 1"), std::string::npos) << text;
  // B is checked out, so ours is "BA" and theirs is "AB". The inner markers in the base neither
  // close nor split the block.
  EXPECT_EQ(parse_conflict_sections(text), (std::vector<ConflictSection>{{{"BA"}, {"AB"}}}));
}

}  // namespace

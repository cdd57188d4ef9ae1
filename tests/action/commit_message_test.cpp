/*
 * Tests the commit message helpers: the guidance template and its rewrite for another comment
 * character, the file content that puts an earlier message above the guidance, the cleaning of a
 * saved message, and the choice of comment character. Each table test runs every case under
 * SCOPED_TRACE, so a failure names its input. The round trip holds throughout: a file written from
 * the template and saved unchanged cleans to an empty message.
 */
#include "action/commit_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.hpp"

namespace {

using action::clean_commit_message;
using action::COMMIT_TEMPLATE;
using testing_support::lines_of;

// Joins n copies of s; an n of zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(CommitTemplate, SeventeenCommentLinesWithTheirCharacters) {
  ASSERT_TRUE(COMMIT_TEMPLATE.ends_with('\n'));
  const auto lines = lines_of(COMMIT_TEMPLATE);
  // The indices checked below assume this fixed layout of seventeen lines.
  ASSERT_EQ(lines.size(), 17u);
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with('#')) << line;
  const std::string box = "\u2500", dot = "\u00b7", dash = "\u2014", ellipsis = "\u2026";
  // The header is two box characters, the title, then 35 box characters.
  EXPECT_EQ(lines[0], "# " + repeat(box, 2) + " Commit message guidance " + repeat(box, 35));
  EXPECT_EQ(lines[3], "#   " + dot + " 50 characters or fewer");
  EXPECT_EQ(lines[5],
            "#   " + dot + " Imperative mood: \"Add\", \"Fix\", \"Refactor\" " + dash + " not \"Added\"");
  EXPECT_EQ(lines[6],
            "#   " + dot + " Finishes the sentence \"If applied, this commit will " + ellipsis + "\"");
  EXPECT_EQ(lines[12], "#   " + dot + " Explain what changed and why " + dash + " not how");
  EXPECT_EQ(lines[14], "# Lines starting with '#' are ignored. An empty message aborts.");
  // Only the prefix is pinned, so the link itself may change.
  EXPECT_TRUE(lines[15].starts_with("# Guide: https://")) << lines[15];
  EXPECT_EQ(lines[16], "# vim: ft=gitcommit");
}

TEST(CommitTemplate, WrittenInTheCommentCharacter) {
  // With '#' the generated text equals the constant byte for byte.
  EXPECT_EQ(action::commit_template('#'), std::string(COMMIT_TEMPLATE));
  const auto hash = lines_of(COMMIT_TEMPLATE);
  // A space serves as a comment character too, and every line must still start with it.
  for (const char c : {';', '%', ' '}) {
    SCOPED_TRACE(testing::PrintToString(c));
    const std::string text = action::commit_template(c);
    ASSERT_TRUE(text.ends_with('\n'));
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), hash.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_FALSE(lines[i].empty());
      EXPECT_EQ(lines[i][0], c);
      // Nothing else changes but the character the guidance names.
      if (i != 14) {
        EXPECT_EQ(lines[i].substr(1), hash[i].substr(1));
      }
    }
    EXPECT_EQ(lines[14],
              c + std::string(" Lines starting with '") + c + "' are ignored. An empty message aborts.");
  }
}

TEST(CommitMessageFile, PreviousMessageAboveTheGuidance) {
  const std::string t(COMMIT_TEMPLATE);
  // An absent and an empty previous message give the same result: two empty lines for the subject,
  // then the guidance.
  EXPECT_EQ(action::commit_message_file_content(std::nullopt, '#'), "\n\n" + t);
  EXPECT_EQ(action::commit_message_file_content(std::string(), '#'), "\n\n" + t);
  // The message keeps its own final newline, and two more follow before the guidance.
  EXPECT_EQ(action::commit_message_file_content("Fix it\n\nBody\n", '#'), "Fix it\n\nBody\n\n\n" + t);
  EXPECT_EQ(action::commit_message_file_content("Fix it\n", ';'),
            "Fix it\n\n\n" + action::commit_template(';'));
}

TEST(CommitMessage, CleaningTable) {
  const std::string t(COMMIT_TEMPLATE);
  const std::pair<std::string, std::string> cases[] = {
      {"\n\n" + t, ""},  // the untouched file
      {"", ""},
      {"  \n\t\n", ""},
      {"Subject\n\n" + t, "Subject\n"},
      {"#123 fix\nSubject", "Subject\n"},                  // a typed "#" line goes too
      {"Subject\n #123 kept\n", "Subject\n #123 kept\n"},  // a blank first keeps it
      {"Subject  \t\n\nBody line   \n", "Subject\n\nBody line\n"},
      {"\n\n  Subject\n\n\nBody\n\n\n", "Subject\n\n\nBody\n"},  // inner empty lines stay
      {"Subject\r\n\r\nBody\r\n# note\r\n", "Subject\n\nBody\n"},
      {"A\rB\n", "A\rB\n"},  // a carriage return inside a line is text
      {"Wrapped line \ncontinued\n", "Wrapped line\ncontinued\n"},
      {"Subject\u00a0\u3000\n\u2003", "Subject\n"},
      {"Caf\u00e9 \u2014 fix\n", "Caf\u00e9 \u2014 fix\n"},
      {"Old subject\n\nOld body\n\n\n" + t, "Old subject\n\nOld body\n"},  // an amend saved unchanged
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    // The table shows the rules: comment lines go, and so do trailing spaces, tabs and Unicode
    // spaces on each line. Leading and trailing empty lines are removed, CRLF line ends become LF,
    // and a non-empty result ends in exactly one newline.
    EXPECT_EQ(clean_commit_message(text, '#'), want);
  }
}

// Another comment character drops its own lines and keeps '#' ones.
TEST(CommitMessage, CleaningDropsTheLinesOfTheCommentCharacter) {
  const std::string guidance = action::commit_template(';');
  const std::pair<std::string, std::string> cases[] = {
      {"Fix the parser\n\n#123 was the ticket\n; a comment line\n",
       "Fix the parser\n\n#123 was the ticket\n"},
      {"\n\n" + guidance, ""},
      {"Subject\n\n" + guidance, "Subject\n"},
      {";only\n# kept\n", "# kept\n"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    // Only lines starting with ';' are dropped here; '#' lines are ordinary text.
    EXPECT_EQ(clean_commit_message(text, ';'), want);
  }
}

// git commit's choice: one character as set, "auto" by the text the
// message starts from, '#' otherwise.
TEST(CommentChar, ChosenAsGitChoosesIt) {
  struct Case {
    std::optional<std::string> setting;
    std::string text;
    std::optional<char> want;
  };
  // A set character wins even if the text uses it. An empty, multi-character or multi-byte setting
  // falls back to '#'. "auto", in any case, tries '#', ';', '@', '!', '$', '%', '^', '&', '|', ':'
  // in that order and takes the first that begins no line.
  const Case cases[] = {
      {std::nullopt, "#1 first\n", '#'},
      {";", "", ';'},
      {"%", "#1\n", '%'},
      {"", "", '#'},          // git refuses it; the default serves
      {"//", "", '#'},        // more than one character: git 2.39 refuses it too
      {"\xc2\xa7", "", '#'},  // one character of two bytes
      {"auto", "Subject\n\nBody\n", '#'},
      {"AUTO", "Subject with # inside\n", '#'},  // '#' begins no line
      {"auto", "Subject\n#123 the ticket\n", ';'},
      {"auto", "#1\n;2\n@3\n", '!'},
      {"auto", "#1\r;2\n", '@'},  // a carriage return begins a line too
      {"auto", "#1\n;2\n@3\n!4\n$5\n%6\n^7\n&8\n|9\n:10\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.setting) + " " + testing::PrintToString(c.text));
    // The result is nullopt only when every candidate begins some line.
    EXPECT_EQ(action::comment_char_for(c.setting, c.text), c.want);
  }
}

}  // namespace

/*
 * Builds the text the commit editor opens and reduces what the user saved to the message that is
 * stored. commit_template gives the guidance its comment character, and its encoding overload then
 * converts it. commit_message_file_content puts the previous message above that guidance.
 * comment_char_for chooses the character from the setting and the starting text.
 * clean_commit_message drops the lines that begin with it and trims blanks.
 */
#include "action/commit_message.hpp"

#include <algorithm>
#include <string>

#include "repo/message_encoding.hpp"
#include "utils/encoding.hpp"
#include "utils/text.hpp"

namespace action {

// clang-format off
const std::string_view COMMIT_TEMPLATE =
    "# ── Commit message guidance ───────────────────────────────────\n"
    "#\n"
    "# Subject line (line 1)\n"
    "#   · 50 characters or fewer\n"
    "#   · Capitalized, with no period at the end\n"
    "#   · Imperative mood: \"Add\", \"Fix\", \"Refactor\" — not \"Added\"\n"
    "#   · Finishes the sentence \"If applied, this commit will …\"\n"
    "#\n"
    "# Then leave a blank line before the body.\n"
    "#\n"
    "# Body\n"
    "#   · Wrap lines at 72 characters\n"
    "#   · Explain what changed and why — not how\n"
    "#\n"
    "# Lines starting with '#' are ignored. An empty message aborts.\n"
    "# Guide: https://cbea.ms/git-commit/\n"
    "# vim: ft=gitcommit\n";
// clang-format on

namespace {

// git reads "auto" in any case.
bool is_auto(std::string_view value) {
  // Only ASCII letters of `value` are lowered before comparing. Ranges of unequal length never
  // match, so "AUTO" passes and "autos" does not.
  return std::ranges::equal(value, std::string_view("auto"), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

}  // namespace

std::string commit_template(char comment) {
  std::string text(COMMIT_TEMPLATE);
  if (comment == '#') return text;
  // Every template line begins with '#', so replacing the first byte of each line swaps the marker
  // throughout.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i == 0 || text[i - 1] == '\n') text[i] = comment;
  constexpr std::string_view kNamed = "starting with '#'";
  // The match ends in "'#'", so size minus 2 indexes the quoted '#'. With ';' the line then reads
  // "starting with ';'".
  if (const auto at = text.find(kNamed); at != std::string::npos) text[at + kNamed.size() - 2] = comment;
  return text;
}

std::optional<char> comment_char_for(const std::optional<std::string>& setting, std::string_view text) {
  if (!setting) return '#';
  const std::string& value = *setting;
  if (value.size() == 1) {
    const auto byte = static_cast<unsigned char>(value[0]);
    // A line break or a byte of a longer character could begin no line
    // the file keeps apart.
    if (byte < 0x80 && byte != '\n' && byte != '\r' && byte != 0) return value[0];
    return '#';
  }
  if (!is_auto(value)) return '#';
  std::string candidates = "#;@!$%^&|:";
  // A text without any '#' cannot begin a line with it, so the scan below is skipped.
  if (text.find('#') == std::string_view::npos) return '#';
  const auto take = [&](char c) {
    if (const auto at = candidates.find(c); at != std::string::npos) candidates[at] = ' ';
  };
  // The text's first byte begins a line even though no line break precedes it.
  if (!text.empty()) take(text[0]);
  // git counts a line as begun after a carriage return too.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\n' || text[i] == '\r') take(text[i + 1]);
  // Taken candidates are blanked in place, so the first one left wins. Lines starting "#" and ";"
  // give '@'.
  const auto free = candidates.find_first_not_of(' ');
  if (free == std::string::npos) return std::nullopt;
  return candidates[free];
}

std::string commit_template(char comment, const std::string& encoding) {
  std::string text = commit_template(comment);
  if (repo::names_utf8(encoding)) return text;
  // A failed conversion keeps the UTF-8 text.
  return utils::convert_encoding(text, "UTF-8", encoding, true).value_or(std::move(text));
}

std::string commit_message_file_content(const std::optional<std::string>& previous_message, char comment,
                                        const std::string& encoding) {
  std::string content;
  // An empty previous message is treated as none, so the file starts with the two line feeds.
  if (previous_message && !previous_message->empty()) content = *previous_message;
  content += "\n\n";
  content += commit_template(comment, encoding);
  return content;
}

namespace {

// The blanks git's own cleanup trims, byte by byte.
bool git_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_git_blanks_end(std::string_view s) {
  while (!s.empty() && git_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string clean_commit_message(std::string_view text, char comment, bool unicode) {
  const auto trim_end = [&](std::string_view line) {
    return unicode ? utils::trim_unicode_space_end(line) : std::string(trim_git_blanks_end(line));
  };
  std::string kept;
  bool first = true;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no line feed left, this is the last line and the loop ends after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A comment line is dropped with its line feed, so it leaves no blank line behind.
    if (line.starts_with(comment)) continue;
    // Blank lines are kept, and separators go only between kept lines. For example,
    // "Subj\n\nbody\n# x" yields "Subj\n\nbody".
    if (!first) kept += '\n';
    kept += trim_end(line);
    first = false;
  }
  std::string message;
  if (unicode) {
    message = utils::trim_unicode_space(kept);
  } else {
    // Leading and trailing blank lines of the whole go here. Trimming stays byte by byte, so no
    // byte of a multibyte character is taken for a blank.
    std::string_view whole = trim_git_blanks_end(kept);
    while (!whole.empty() && git_blank(whole.front())) whole.remove_prefix(1);
    message = whole;
  }
  // A message left empty gets no line feed and stays empty.
  if (!message.empty()) message += '\n';
  return message;
}

}  // namespace action

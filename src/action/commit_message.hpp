#pragma once
// The commit message file: what the editor opens and what is kept of it.

#include <optional>
#include <string>
#include <string_view>

namespace action {

// The guidance below the message, every line a comment begun by '#'.
extern const std::string_view COMMIT_TEMPLATE;

// The same guidance with its comment lines begun by the character, and
// naming it.
std::string commit_template(char comment);

// The character that begins comment lines, from core.commentChar (absent
// when unset) and the text the message starts from, as git commit chooses
// it: '#' when unset or not one character, that character, or for "auto"
// the first of "#;@!$%^&|:" that begins no line of the text ('#' when the
// text holds none). Absent when "auto" finds every one taken.
std::optional<char> comment_char_for(const std::optional<std::string>& setting, std::string_view text);

// The same in the encoding messages are written in, so that an editor that
// guesses a file's encoding takes the user's text in it: a character the
// encoding lacks becomes its likeness ("—" becomes "--"). Unchanged for
// UTF-8, and for an encoding the system cannot convert to.
std::string commit_template(char comment, const std::string& encoding);

// The previous message (when amending a commit that has one, or the message
// git prepared), two line feeds, then the guidance in the comment
// character and the encoding.
std::string commit_message_file_content(const std::optional<std::string>& previous_message, char comment,
                                        const std::string& encoding = "UTF-8");

// The message as it is stored: comment lines (the character first) dropped,
// trailing white space of every line and white space around the whole
// removed, lines joined by single line feeds, and one line feed at the end,
// as git's own cleanup leaves a message; empty when nothing is left. White
// space is Unicode's in UTF-8 text; in any other encoding only the blanks
// git trims (space, tab, CR, LF), so that no byte of a character is taken
// for one.
std::string clean_commit_message(std::string_view text, char comment, bool unicode = true);

}  // namespace action

#pragma once
// The encoding commit messages are kept in: i18n.commitEncoding, UTF-8
// unless it names another.

#include <string>
#include <string_view>

namespace repo {

// Whether git takes the name for UTF-8 ("UTF-8", "utf8", in any case), so
// that a commit records no encoding of its own.
bool names_utf8(std::string_view encoding);

// A commit's message (or its summary) as the log and the details show it:
// converted from the encoding its header names, as `git log` converts it;
// otherwise as it is when it is UTF-8, else the empty text.
std::string message_as_utf8(const char* message, const char* encoding);

}  // namespace repo

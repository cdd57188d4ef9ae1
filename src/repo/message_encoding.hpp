#pragma once
// The encoding commit messages are kept in: i18n.commitEncoding, UTF-8
// unless it names another.

#include <string_view>

namespace repo {

// Whether git takes the name for UTF-8 ("UTF-8", "utf8", in any case), so
// that a commit records no encoding of its own.
bool names_utf8(std::string_view encoding);

}  // namespace repo

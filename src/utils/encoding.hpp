#pragma once
// Text from one character encoding into another, for messages kept in an
// encoding other than UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace utils {

// The text in the encoding `to` (names as iconv knows them); absent when
// either name is unknown or a character cannot be converted. With
// `transliterate`, a character the target lacks becomes its nearest
// likeness ("—" becomes "--") rather than a failure.
std::optional<std::string> convert_encoding(std::string_view text, const std::string& from,
                                            const std::string& to, bool transliterate = false);

}  // namespace utils

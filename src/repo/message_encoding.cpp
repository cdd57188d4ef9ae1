#include "repo/message_encoding.hpp"

#include <algorithm>

#include "utils/encoding.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

// "utf" in any case, then an optional '-', then the rest.
bool utf_rest(std::string_view& name) {
  if (name.size() < 3 || !std::ranges::equal(name.substr(0, 3), std::string_view("utf"),
                                             [](char a, char b) { return (a | 0x20) == b; }))
    return false;
  name.remove_prefix(3);
  if (name.starts_with('-')) name.remove_prefix(1);
  return true;
}

}  // namespace

bool names_utf8(std::string_view encoding) {
  // As git compares the names: only the UTF prefix and its dash are loose.
  return utf_rest(encoding) && encoding == "8";
}

std::string message_as_utf8(const char* message, const char* encoding) {
  // Plain ASCII reads the same in the encodings messages are kept in, and
  // most of a long history is: only the rest pays for a conversion.
  if (message != nullptr && encoding != nullptr && !names_utf8(encoding) && !utils::is_ascii(message))
    if (auto converted = utils::convert_encoding(message, encoding, "UTF-8")) return std::move(*converted);
  return utils::utf8_or_empty(message);
}

}  // namespace repo

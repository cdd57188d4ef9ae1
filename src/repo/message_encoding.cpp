#include "repo/message_encoding.hpp"

#include <algorithm>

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

}  // namespace repo

/*
 * Converts text between encodings through one iconv descriptor, pushing the input through a fixed
 * buffer round by round and appending each round's output, then flushing the shift state before
 * closing the descriptor.
 */
#include "utils/encoding.hpp"

#include <iconv.h>

#include <cerrno>

namespace utils {

std::optional<std::string> convert_encoding(std::string_view text, const std::string& from,
                                            const std::string& to, bool transliterate) {
  const std::string target = transliterate ? to + "//TRANSLIT" : to;
  iconv_t cd = iconv_open(target.c_str(), from.c_str());
  // iconv_open returns (iconv_t)-1 when either encoding name is unknown.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char buf[4096];
  bool ok = true;
  // The last round, with no input, writes what a stateful encoding needs to end.
  for (bool flushing = false; ok;) {
    char* put = buf;
    std::size_t room = sizeof buf;
    const std::size_t rc =
        flushing ? iconv(cd, nullptr, nullptr, &put, &room) : iconv(cd, &in, &in_left, &put, &room);
    out.append(buf, static_cast<std::size_t>(put - buf));
    if (rc == static_cast<std::size_t>(-1)) {
      // E2BIG means only that the buffer filled; its bytes are already appended, so the next round
      // goes on where the input stopped.
      if (errno == E2BIG) continue;
      ok = false;
    } else if (flushing) {
      break;
    } else if (in_left == 0) {
      flushing = true;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace utils

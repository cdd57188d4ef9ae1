/*
 * Reads a path's stat record into a FileStamp, with both times as whole nanoseconds, and returns
 * the all-zero stamp whenever stat or lstat fails for any reason.
 */
#include "repo/file_stamp.hpp"

#include <sys/stat.h>

namespace repo {
namespace {

// Seconds are widened to 64 bits before scaling, so 2 s and 5 ns give 2'000'000'005.
std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

FileStamp file_stamp(const std::string& path, bool follow_links) {
  struct stat st {};
  if ((follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
  return FileStamp{true,
                   static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint32_t>(st.st_mode),
                   static_cast<std::int64_t>(st.st_size),
                   nanoseconds(st.st_mtim),
                   nanoseconds(st.st_ctim)};
}

}  // namespace repo

#pragma once
// What tells one write of a file from another, as stat gives it: git writes
// a file anew (through a lock file and a rename, or by replacing it), so a
// new write has a new inode and times.

#include <cstdint>
#include <string>

namespace repo {

// A file's identity, kind and times; all zero when it is not there.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The file's stamp; of what a link points at when `follow_links`, else of
// the link itself.
FileStamp file_stamp(const std::string& path, bool follow_links);

}  // namespace repo

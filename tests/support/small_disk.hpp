#pragma once
// A file system of its own, small enough to fill: a tmpfs mounted on a
// temporary directory while this lives. Mounting needs the privilege to;
// where it is refused, mounted() is false and the test skips.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "support/temp_repo.hpp"

namespace testing_support {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t kib) {
    const std::string options = "size=" + std::to_string(kib) + "k";
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    unfill();
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }

  // Takes all the room but `kib` KiB (in the file system's blocks) with a
  // file of its own, or all of it for 0.
  void leave(std::size_t kib) {
    unfill();
    struct statvfs fs {};
    if (::statvfs(path().c_str(), &fs) != 0) return;
    const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    const std::uint64_t keep = static_cast<std::uint64_t>(kib) * 1024;
    if (free <= keep) return;
    const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)::posix_fallocate(fd, 0, static_cast<off_t>(free - keep));
    ::close(fd);
  }
  // The room given back.
  void unfill() { ::unlink(filler().c_str()); }

 private:
  std::string filler() const { return path() + "/filler"; }

  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace testing_support

// slow_fs.so: storage as slow as a network file system's, for the
// benchmarks. Loaded with LD_PRELOAD, it waits SLOW_FS_DELAY_US microseconds
// (default 2000) before every file-system call that names a path under
// SLOW_FS_DIR, and before every call on a file or directory opened there
// (reading a directory's entries counts once, as it opens), in the program
// and in every child it starts (git, its filters).
//
//   LD_PRELOAD=build/bench/bench/slow_fs.so SLOW_FS_DIR=/path/to/tree COMMAND...
//
// Calls on other paths (the program's own files, the terminal) are not
// delayed.

#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char* slow_dir;
static size_t slow_len;
static long delay_us = 2000;
// The descriptors opened under the directory.
static unsigned char slow_fds[65536];

__attribute__((constructor)) static void setup(void) {
  slow_dir = getenv("SLOW_FS_DIR");
  slow_len = slow_dir ? strlen(slow_dir) : 0;
  const char* delay = getenv("SLOW_FS_DELAY_US");
  if (delay) delay_us = atol(delay);
}

static void wait_a_while(void) {
  struct timespec t = {delay_us / 1000000, (delay_us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0) {
  }
}

// Whether the path lies under the directory: absolute paths by their prefix,
// relative ones when the working directory does.
static int under(int dirfd, const char* path) {
  if (slow_len == 0 || path == NULL) return 0;
  if (path[0] == '/') return strncmp(path, slow_dir, slow_len) == 0;
  if (dirfd != AT_FDCWD) return dirfd >= 0 && dirfd < 65536 && slow_fds[dirfd];
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != NULL && strncmp(cwd, slow_dir, slow_len) == 0;
}

static void slow_path(int dirfd, const char* path) {
  if (under(dirfd, path)) wait_a_while();
}

static void slow_fd(int fd) {
  if (fd >= 0 && fd < 65536 && slow_fds[fd]) wait_a_while();
}

static void note_fd(int fd, int slow) {
  if (fd >= 0 && fd < 65536) slow_fds[fd] = (unsigned char)slow;
}

// The function this one stands in front of.
#define REAL(name)                      \
  static __typeof__(&name) real = NULL; \
  if (!real) real = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

int open(const char* path, int flags, ...) {
  REAL(open);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  const int slow = under(AT_FDCWD, path);
  if (slow) wait_a_while();
  const int fd = real(path, flags, mode);
  note_fd(fd, slow);
  return fd;
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  const int slow = under(AT_FDCWD, path);
  if (slow) wait_a_while();
  const int fd = real(path, flags, mode);
  note_fd(fd, slow);
  return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
  REAL(openat);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  const int slow = under(dirfd, path);
  if (slow) wait_a_while();
  const int fd = real(dirfd, path, flags, mode);
  note_fd(fd, slow);
  return fd;
}

int openat64(int dirfd, const char* path, int flags, ...) {
  REAL(openat64);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  const int slow = under(dirfd, path);
  if (slow) wait_a_while();
  const int fd = real(dirfd, path, flags, mode);
  note_fd(fd, slow);
  return fd;
}

int close(int fd) {
  REAL(close);
  slow_fd(fd);
  note_fd(fd, 0);
  return real(fd);
}

ssize_t read(int fd, void* buf, size_t n) {
  REAL(read);
  slow_fd(fd);
  return real(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t at) {
  REAL(pread);
  slow_fd(fd);
  return real(fd, buf, n, at);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
  REAL(pread64);
  slow_fd(fd);
  return real(fd, buf, n, at);
}

ssize_t write(int fd, const void* buf, size_t n) {
  REAL(write);
  slow_fd(fd);
  return real(fd, buf, n);
}

int stat(const char* path, struct stat* st) {
  REAL(stat);
  slow_path(AT_FDCWD, path);
  return real(path, st);
}

int lstat(const char* path, struct stat* st) {
  REAL(lstat);
  slow_path(AT_FDCWD, path);
  return real(path, st);
}

int stat64(const char* path, struct stat64* st) {
  REAL(stat64);
  slow_path(AT_FDCWD, path);
  return real(path, st);
}

int lstat64(const char* path, struct stat64* st) {
  REAL(lstat64);
  slow_path(AT_FDCWD, path);
  return real(path, st);
}

int fstat(int fd, struct stat* st) {
  REAL(fstat);
  slow_fd(fd);
  return real(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  REAL(fstat64);
  slow_fd(fd);
  return real(fd, st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  REAL(fstatat);
  slow_path(dirfd, path);
  return real(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
  REAL(fstatat64);
  slow_path(dirfd, path);
  return real(dirfd, path, st, flags);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st) {
  REAL(statx);
  slow_path(dirfd, path);
  return real(dirfd, path, flags, mask, st);
}

int access(const char* path, int mode) {
  REAL(access);
  slow_path(AT_FDCWD, path);
  return real(path, mode);
}

int faccessat(int dirfd, const char* path, int mode, int flags) {
  REAL(faccessat);
  slow_path(dirfd, path);
  return real(dirfd, path, mode, flags);
}

ssize_t readlink(const char* path, char* buf, size_t n) {
  REAL(readlink);
  slow_path(AT_FDCWD, path);
  return real(path, buf, n);
}

int unlink(const char* path) {
  REAL(unlink);
  slow_path(AT_FDCWD, path);
  return real(path);
}

int rename(const char* from, const char* to) {
  REAL(rename);
  slow_path(AT_FDCWD, from);
  return real(from, to);
}

int mkdir(const char* path, mode_t mode) {
  REAL(mkdir);
  slow_path(AT_FDCWD, path);
  return real(path, mode);
}

DIR* opendir(const char* path) {
  REAL(opendir);
  const int slow = under(AT_FDCWD, path);
  if (slow) wait_a_while();
  DIR* dir = real(path);
  if (dir) note_fd(dirfd(dir), slow);
  return dir;
}

int closedir(DIR* dir) {
  REAL(closedir);
  slow_fd(dirfd(dir));
  note_fd(dirfd(dir), 0);
  return real(dir);
}

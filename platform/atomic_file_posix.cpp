#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/error_text.hpp"

namespace ostrimo::platform {
namespace {

Failure<Error> describe(int error, const std::string& path) { return failure(system_error(error, path)); }

// Opens a new, exclusively created file beside `path`; the kernel applies the umask.
int create_temporary(const std::string& path, std::string& temp_path) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(random() % 1000000);
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int fill_temporary(int fd, const std::string& path, std::string_view content) {
  struct stat old_file {};
  if (::stat(path.c_str(), &old_file) == 0 && ::fchmod(fd, old_file.st_mode & 07777) != 0) return errno;
  // No fsync: a process crash or a full disk is caught by the write and close errors
  // before the rename, and ext4 and btrfs write out a file renamed over another before
  // the rename itself, so a power cut too leaves the old or the new file. An fsync here
  // cost 4-7 ms per save on our disks, more than all the rest of a recorded conversion.
  return write_all(fd, content);
}

// The file a symbolic link at `path` leads to (through chains of links), so that a save
// replaces the linked file and keeps the link instead of putting a file in its place.
std::string final_target(std::string path) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(path, error); ++hops) {
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target.string() : (fs::path(path).parent_path() / target).string();
  }
  return path;
}

// Removes the temporary files that saves of `path` left behind when their process was
// killed before the rename: named as create_temporary names them, by a process that no
// longer runs, and untouched for a minute (a save takes milliseconds; the minute also
// spares a process that only looks gone because it runs in another PID namespace).
void remove_stale_temporaries(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  const std::string prefix = file.filename().string() + ".tmp-";
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const auto now = fs::file_time_type::clock::now();
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    char* digits_end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &digits_end, 10);
    if (pid <= 0 || *digits_end != '-' || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code age_error;
    const auto written = fs::last_write_time(entry->path(), age_error);
    if (!age_error && now - written >= std::chrono::minutes(1)) ::unlink(entry->path().c_str());
  }
}

}  // namespace

Result<void> write_file_atomically(const std::string& given_path, std::string_view content) {
  const std::string path = final_target(given_path);
  std::string temp_path;
  const int fd = create_temporary(path, temp_path);
  if (fd < 0) return describe(errno, given_path);
  int error = fill_temporary(fd, path, content);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp_path.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_path.c_str());
    return describe(error, given_path);
  }
  // The directory is not synced: a crash may then undo the rename, which leaves the
  // old file whole, and it would cost as much again as the file's own sync.
  remove_stale_temporaries(path);
  return {};
}

Result<void> read_file_shared(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return describe(errno, path);
  char buffer[65536];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  if (error != 0) return describe(error, path);
  return {};
}

}  // namespace ostrimo::platform

namespace ostrimo::platform {

Result<void> rename_without_replacing(const std::string& from, const std::string& to) {
  // link() fails when `to` exists, where rename() would replace it.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  const int error = errno;
  if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != EMLINK) return describe(error, to);
  // A file system without hard links (FAT, some network shares): check, then rename.
  struct stat existing;
  if (::lstat(to.c_str(), &existing) == 0) return describe(EEXIST, to);
  if (::rename(from.c_str(), to.c_str()) != 0) return describe(errno, to);
  return {};
}

Result<void> rename_replacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return describe(errno, to);
  return {};
}

}  // namespace ostrimo::platform

/*
 * Runs a test body in a forked child that sees a tiny tmpfs, and brings its text back through a
 * pipe. The child first sets up its namespaces and mount, then writes either the failure or the
 * body's text; its exit status tells the parent which of the two it got. The mount goes away with
 * the child's namespace, so filling the disk belongs inside the body.
 */
#include "testing/small_disk.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ostrimo::testing {
namespace {

// The text must go out in a single write, as the kernel takes an id map in one piece.
bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In the child: the namespaces and the mount; gives the failure's description.
std::string enter_small_disk(const std::filesystem::path& folder, std::size_t bytes) {
  // Read before unshare: in a new user namespace without a map, both calls would give the overflow
  // id instead.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // An unprivileged process may write gid_map only after setgroups is denied.
    write_text("/proc/self/setgroups", "deny");
    // With user 1000 the line is "0 1000 1": id 0 inside stands for 1000 outside, for a single id.
    // Being 0 inside goes with the right to mount.
    if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "cannot map the user into the namespace";
    }
  }
  // Must come before the tmpfs: on a shared mount tree, root's new mount would spread to the
  // outside.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("mount --make-rprivate: ") + std::strerror(errno);
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("mount tmpfs: ") + std::strerror(errno);
  }
  return "";
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::optional<std::string> on_small_disk(const std::filesystem::path& folder, std::size_t bytes,
                                         const std::function<std::string()>& body, std::string& why) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    why = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(report[0]);
    const std::string failure = enter_small_disk(folder, bytes);
    if (!failure.empty()) {
      write_all(report[1], failure);
      ::_exit(3);
    }
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    write_all(report[1], body());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  // Read to the end before waiting: a child with more text than the pipe holds would block in
  // write and never exit. The end comes because the parent has closed its own writing end.
  for (;;) {
    const ssize_t got = ::read(report[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return text;
  why = WIFEXITED(status) && WEXITSTATUS(status) == 3 ? text : "the child ended abnormally: " + text;
  return std::nullopt;
}

bool fill_disk(const std::filesystem::path& folder, const std::string& name) {
  const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string block(65536, 'f');
  // Halves the block from 65536 down to 1 whenever a write falls short, so the smaller writes use
  // up what the larger ones could not.
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  ::close(fd);
  return true;
}

}  // namespace ostrimo::testing
